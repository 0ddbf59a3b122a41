#include "platform/SyncServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/MdnsAnnouncer.h"

Q_LOGGING_CATEGORY(lcSyncServer, "tamblix.sync.server")

namespace {

std::atomic<int> g_runningThreads{0};

constexpr qsizetype kReadChunk = 65536;
// After the answer, what the peer still sends is read and dropped until it closes, so
// that closing with unread bytes cannot reset the connection before it read the answer.
constexpr int kLingerMs = 2000;

// A listening socket of our own: QTcpServer goes on accepting a whole burst of
// connections even after pauseAccepting(), which would break the session cap.
class Listener {
 public:
  ~Listener() {
    delete m_notifier;
    if (m_fd >= 0) ::close(m_fd);
  }

  // Dual-stack where IPv6 exists, else IPv4 only. False with `error` set on failure.
  bool listen(quint16 port, QString* error) {
    m_fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1, zero = 0;
    int rc = -1;
    if (m_fd >= 0) {
      ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_addr = in6addr_any;
      a.sin6_port = htons(port);
      rc = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      if (rc != 0 && errno != EADDRINUSE) {
        ::close(m_fd);
        m_fd = -1;
      }
    }
    if (m_fd < 0) {
      m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (m_fd < 0) return fail(error);
      ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_ANY);
      a.sin_port = htons(port);
      rc = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0 || ::listen(m_fd, 256) != 0) return fail(error);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { drain(); });
    return true;
  }

  quint16 port() const { return m_port; }
  void setAccepting(bool on) {
    if (m_notifier) m_notifier->setEnabled(on);
  }
  // Asked before each accept whether there is room; then called with the descriptor.
  std::function<bool()> hasRoom;
  std::function<void(int)> onDescriptor;

 private:
  bool fail(QString* error) {
    *error = QString::fromLocal8Bit(strerror(errno));
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    return false;
  }

  void drain() {
    for (;;) {
      if (!hasRoom()) {
        setAccepting(false);  // the rest wait in the backlog
        return;
      }
      const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;  // nothing more waiting (or a failed handshake: try again later)
      onDescriptor(fd);
    }
  }

  int m_fd = -1;
  quint16 m_port = 0;
  QSocketNotifier* m_notifier = nullptr;
};

class Worker;

}  // namespace

struct SyncServer::Shared {
  QMutex mutex;
  SyncServer* owner = nullptr;  // nulled when the server object goes
  Worker* worker = nullptr;     // nulled when the thread's worker goes
  std::atomic<int> open{0};
  std::atomic<int> peak{0};
};

namespace {

// The peer's address as 16 bytes (IPv4 as IPv4-mapped IPv6), so that both forms of one host
// count as one; empty when it cannot be had.
QByteArray peerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  if (peer.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&peer);
    return QByteArray(reinterpret_cast<const char*>(&a->sin6_addr), 16);
  }
  if (peer.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&peer);
    QByteArray mapped(10, '\0');
    mapped.append("\xff\xff", 2);
    mapped.append(reinterpret_cast<const char*>(&a->sin_addr), 4);
    return mapped;
  }
  return {};
}

// One accepted connection; lives on the server thread.
class Session : public QObject {
 public:
  enum class Phase { receiving, answering, sending, lingering, finished };
  quint64 id = 0;  // in the order of acceptance: a lower id is an older connection
  int fd = -1;
  QByteArray address;
  Phase phase = Phase::receiving;
  bool headComplete = false;  // the blank line after the head has arrived
  bool peerEnded = false;
  QByteArray buffer;
  QByteArray out;
  qsizetype sent = 0;
  QSocketNotifier* reader = nullptr;
  QSocketNotifier* writer = nullptr;
  QTimer deadline;
  QTimer headDeadline;
  QTimer linger;
  // Still receiving its request head: the kind of connection the caps close first.
  bool incomplete() const { return phase == Phase::receiving && !headComplete; }
};

class Worker : public QObject {
 public:
  Worker(SyncServer::Handler handler, int deadlineMs, int headDeadlineMs,
         std::shared_ptr<SyncServer::Shared> shared)
      : m_handler(std::move(handler)),
        m_deadlineMs(deadlineMs),
        m_headDeadlineMs(headDeadlineMs),
        m_shared(std::move(shared)) {}

  ~Worker() override {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->worker = nullptr;
  }

  void startListening(quint16 preferredPort, const QString& serviceName) {
    stopListening(false);
    m_stopping = false;
    auto listener = std::make_unique<Listener>();
    listener->onDescriptor = [this](int fd) { accept(fd); };
    listener->hasRoom = [this] { return hasRoom(); };
    QString error;
    if (!listener->listen(preferredPort, &error)) {
      listener = std::make_unique<Listener>();
      listener->onDescriptor = [this](int fd) { accept(fd); };
      listener->hasRoom = [this] { return hasRoom(); };
      if (preferredPort == 0 || !listener->listen(0, &error)) {
        report({SyncServer::StateChange::Kind::failed, 0, error, std::nullopt});
        return;
      }
    }
    const quint16 port = listener->port();
    m_listener = std::move(listener);
    report({SyncServer::StateChange::Kind::listening, port, {}, std::nullopt});
    m_announcer = std::make_unique<MdnsAnnouncer>(
        serviceName, port, [this](const std::optional<QString>& note) {
          report({SyncServer::StateChange::Kind::announcement, 0, {}, note});
        });
    updateAccepting();
  }

  // `final`: the server object is gone or stopped; the thread ends with the last session.
  void stopListening(bool final) {
    m_announcer.reset();
    m_listener.reset();
    if (final) {
      m_stopping = true;
      quitIfDone();
    }
  }

  void respond(quint64 id, const HTTPResponse& response) {
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end() || it->second->phase != Session::Phase::answering) return;
    send(it->second, response);
  }

 private:
  void report(const SyncServer::StateChange& change) {
    QMutexLocker lock(&m_shared->mutex);
    SyncServer* owner = m_shared->owner;
    if (!owner) return;
    // Delivered on the owner's thread; dropped when the owner is deleted meanwhile.
    QMetaObject::invokeMethod(
        owner,
        [owner, change] {
          if (owner->onStateChange) owner->onStateChange(change);
        },
        Qt::QueuedConnection);
  }

  // The oldest connection (of the address, or of all when it is empty) whose head is still
  // incomplete once what already arrived for it has been read; null when there is none.
  Session* oldestIncomplete(const QByteArray& address) {
    std::vector<Session*> candidates;
    for (const auto& [id, s] : m_sessions)
      if (s->incomplete() && (address.isEmpty() || s->address == address))
        candidates.push_back(s);  // the map runs in id order: oldest first
    for (Session* s : candidates) {
      // A request waiting unread in the socket is not a trickle: read it first.
      readable(s);
      if (s->incomplete()) return s;
    }
    return nullptr;
  }

  // Room for one more connection: below the cap, or a connection the cap may close for it
  // (after reading what already arrived for them).
  bool hasRoom() {
    if (m_stopping || !m_listener) return false;
    if (int(m_sessions.size()) < SyncServer::maxSessions) return true;
    return oldestIncomplete({}) != nullptr;
  }

  void accept(int fd) {
    if (m_stopping || !m_listener) {
      ::close(fd);
      return;
    }
    const QByteArray address = peerAddress(fd);
    if (!address.isEmpty()) {
      const auto fromAddress = std::count_if(m_sessions.begin(), m_sessions.end(),
                                             [&](auto& e) { return e.second->address == address; });
      if (fromAddress >= SyncServer::maxPerAddress) {
        Session* victim = oldestIncomplete(address);
        if (!victim) {
          ::close(fd);
          return;
        }
        finish(victim);
      }
    }
    // hasRoom() found one to close when the cap is reached.
    if (int(m_sessions.size()) >= SyncServer::maxSessions) {
      if (Session* victim = oldestIncomplete({})) finish(victim);
    }
    auto* s = new Session;
    s->setParent(this);
    s->id = ++m_nextId;
    s->fd = fd;
    s->address = address;
    m_sessions.emplace(s->id, s);
    const int open = ++m_shared->open;
    int peak = m_shared->peak.load();
    while (open > peak && !m_shared->peak.compare_exchange_weak(peak, open)) {
    }

    s->reader = new QSocketNotifier(fd, QSocketNotifier::Read, s);
    s->writer = new QSocketNotifier(fd, QSocketNotifier::Write, s);
    s->writer->setEnabled(false);
    connect(s->reader, &QSocketNotifier::activated, s, [this, s] { readable(s); });
    connect(s->writer, &QSocketNotifier::activated, s, [this, s] { flush(s); });
    s->deadline.setSingleShot(true);
    connect(&s->deadline, &QTimer::timeout, s, [this, s] { finish(s); });
    s->deadline.start(m_deadlineMs);
    s->headDeadline.setSingleShot(true);
    connect(&s->headDeadline, &QTimer::timeout, s, [this, s] {
      if (s->incomplete()) finish(s);
    });
    s->headDeadline.start(m_headDeadlineMs);
    s->linger.setSingleShot(true);
    connect(&s->linger, &QTimer::timeout, s, [this, s] { finish(s); });
  }

  void readable(Session* s) {
    if (s->phase != Session::Phase::receiving && s->phase != Session::Phase::lingering) return;
    char chunk[kReadChunk];
    for (;;) {
      const ssize_t n = ::recv(s->fd, chunk, sizeof chunk, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        finish(s);
        return;
      }
      if (n == 0) {
        s->peerEnded = true;
        s->reader->setEnabled(false);
        // Half a request and then the end: nothing to answer. A complete request that
        // came with the end is answered; the end stops reading, never the answer.
        if (s->phase == Session::Phase::receiving || s->phase == Session::Phase::lingering) {
          finish(s);
        }
        return;
      }
      if (s->phase == Session::Phase::lingering) continue;
      s->buffer.append(chunk, n);
      if (!s->headComplete && s->buffer.contains("\r\n\r\n")) {
        s->headComplete = true;
        s->headDeadline.stop();
        updateAccepting();
      }
      const HTTPParseResult result = HTTPWire::parse(s->buffer);
      if (result.kind == HTTPParseResult::Kind::needMore) continue;
      s->reader->setEnabled(false);
      s->buffer.clear();
      if (result.kind == HTTPParseResult::Kind::failure) {
        s->phase = Session::Phase::answering;
        send(s, HTTPResponse::error(result.status, result.message));
        return;
      }
      s->phase = Session::Phase::answering;
      m_handler(result.request, replyFor(s->id));
      return;
    }
  }

  SyncServer::Reply replyFor(quint64 id) {
    std::weak_ptr<SyncServer::Shared> weak = m_shared;
    auto once = std::make_shared<std::atomic<bool>>(false);
    return [weak, id, once](const HTTPResponse& response) {
      if (once->exchange(true)) return;
      const auto shared = weak.lock();
      if (!shared) return;
      QMutexLocker lock(&shared->mutex);
      Worker* worker = shared->worker;
      if (!worker) return;
      QMetaObject::invokeMethod(
          worker, [worker, id, response] { worker->respond(id, response); }, Qt::QueuedConnection);
    };
  }

  void send(Session* s, const HTTPResponse& response) {
    s->phase = Session::Phase::sending;
    s->out = response.serialized();
    s->sent = 0;
    flush(s);
  }

  void flush(Session* s) {
    while (s->sent < s->out.size()) {
      const ssize_t n = ::send(s->fd, s->out.constData() + s->sent, size_t(s->out.size() - s->sent),
                               MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          s->writer->setEnabled(true);
          return;
        }
        finish(s);
        return;
      }
      s->sent += n;
    }
    s->writer->setEnabled(false);
    s->out.clear();
    if (s->peerEnded) {
      finish(s);
      return;
    }
    ::shutdown(s->fd, SHUT_WR);
    s->phase = Session::Phase::lingering;
    s->reader->setEnabled(true);
    s->linger.start(kLingerMs);
  }

  void finish(Session* s) {
    if (s->phase == Session::Phase::finished) return;
    s->phase = Session::Phase::finished;
    s->reader->setEnabled(false);
    s->writer->setEnabled(false);
    s->deadline.stop();
    s->headDeadline.stop();
    s->linger.stop();
    ::close(s->fd);
    m_sessions.erase(s->id);
    --m_shared->open;
    // Not at once: this may run inside one of the session's own handlers.
    s->deleteLater();
    updateAccepting();
    quitIfDone();
  }

  // New connections are taken while there is room, or a connection the cap may close for
  // one; else they wait in the backlog.
  void updateAccepting() {
    if (!m_listener) return;
    m_listener->setAccepting(int(m_sessions.size()) < SyncServer::maxSessions ||
                             std::any_of(m_sessions.begin(), m_sessions.end(),
                                         [](const auto& e) { return e.second->incomplete(); }));
  }

  void quitIfDone() {
    if (m_stopping && m_sessions.empty()) thread()->quit();
  }

  SyncServer::Handler m_handler;
  int m_deadlineMs;
  int m_headDeadlineMs;
  std::shared_ptr<SyncServer::Shared> m_shared;
  std::unique_ptr<Listener> m_listener;
  std::unique_ptr<MdnsAnnouncer> m_announcer;
  std::map<quint64, Session*> m_sessions;
  quint64 m_nextId = 0;
  bool m_stopping = false;
};

// Runs `call` on the worker's thread, when the worker is still there.
template <class F>
void post(const std::shared_ptr<SyncServer::Shared>& shared, F call) {
  QMutexLocker lock(&shared->mutex);
  Worker* worker = shared->worker;
  if (!worker) return;
  QMetaObject::invokeMethod(
      worker, [worker, call] { call(worker); }, Qt::QueuedConnection);
}

}  // namespace

SyncServer::SyncServer(Handler handler, int deadlineMs, int headDeadlineMs, QObject* parent)
    : QObject(parent),
      m_shared(std::make_shared<Shared>()),
      m_handler(std::move(handler)),
      m_deadlineMs(deadlineMs),
      m_headDeadlineMs(headDeadlineMs) {
  m_shared->owner = this;
}

SyncServer::~SyncServer() {
  stop();
  QMutexLocker lock(&m_shared->mutex);
  m_shared->owner = nullptr;
}

void SyncServer::start(quint16 preferredPort, const QString& serviceName) {
  if (!m_started) {
    m_started = true;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("sync-server"));
    auto* worker = new Worker(m_handler, m_deadlineMs, m_headDeadlineMs, m_shared);
    worker->moveToThread(thread);
    {
      QMutexLocker lock(&m_shared->mutex);
      m_shared->worker = worker;
    }
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(
        thread, &QThread::finished, thread, [] { --g_runningThreads; }, Qt::DirectConnection);
    ++g_runningThreads;
    thread->start();
  }
  post(m_shared,
       [preferredPort, serviceName](Worker* w) { w->startListening(preferredPort, serviceName); });
}

void SyncServer::stop() {
  post(m_shared, [](Worker* w) { w->stopListening(true); });
}

int SyncServer::openSessions() const { return m_shared->open.load(); }
int SyncServer::peakSessions() const { return m_shared->peak.load(); }
int SyncServer::runningThreads() { return g_runningThreads.load(); }
