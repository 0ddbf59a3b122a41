#include "platform/PtyProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <vector>

Q_LOGGING_CATEGORY(lcPty, "tamblix.pty")

namespace {

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    return int(fd);
  }
#endif
  return -1;
}

void signalGroups(const QList<qint64>& groups, int signal) {
  for (const qint64 g : groups) {
    if (g <= 0) continue;
    if (::kill(pid_t(-g), signal) != 0) ::kill(pid_t(g), signal);
  }
}

}  // namespace

class ChildWatch;

namespace {
// Watches whose process object has gone, kept until their child is reaped (and reachable, so
// that one still waiting when the program ends is not a leak).
QSet<ChildWatch*>& orphans() {
  static auto* set = new QSet<ChildWatch*>;
  return *set;
}
}  // namespace

// Watches one child for its exit and reaps it. Outlives its PtyProcess when the process
// object goes before the child: it then still kills after the grace and reaps, and deletes
// itself.
class ChildWatch : public QObject {
  Q_OBJECT
 public:
  explicit ChildWatch(qint64 pid, QObject* parent) : QObject(parent), m_pid(pid) {
    m_pidfd = openPidfd(pid_t(pid));
    if (m_pidfd >= 0) {
      m_notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
      connect(m_notifier, &QSocketNotifier::activated, this, [this] { poll(); });
    } else {
      // Containers may refuse pidfd_open (ENOSYS, EPERM): poll instead.
      m_pollTimer = new QTimer(this);
      m_pollTimer->setInterval(50);
      connect(m_pollTimer, &QTimer::timeout, this, [this] { poll(); });
      m_pollTimer->start();
    }
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] { killNow(); });
  }
  ~ChildWatch() override {
    if (m_pidfd >= 0) ::close(m_pidfd);
  }

  bool reaped() const { return m_reaped; }

  void setGroups(const QList<qint64>& groups) { m_groups = groups; }
  void killAfter(std::chrono::milliseconds grace) {
    if (!m_reaped) m_killTimer.start(grace);
  }
  void killNow() {
    if (m_reaped) return;
    signalGroups(m_groups, SIGKILL);
    ::kill(pid_t(m_pid), SIGKILL);
  }
  // Left behind by its process object: lives on until the child is reaped.
  void orphan() {
    setParent(nullptr);
    m_orphan = true;
    if (m_reaped)
      deleteLater();
    else
      orphans().insert(this);
  }
  // Reaps without blocking; true once the child is gone.
  bool poll() {
    if (m_reaped) return true;
    int status = 0;
    const pid_t r = ::waitpid(pid_t(m_pid), &status, WNOHANG);
    if (r == 0) return false;
    if (r < 0 && errno == EINTR) return false;
    // ECHILD: someone else reaped it; its code is lost.
    finish(r == pid_t(m_pid) ? exitCodeOf(status) : -1);
    return true;
  }
  // Blocks until the child is reaped.
  void waitBlocking() {
    while (!m_reaped) {
      int status = 0;
      const pid_t r = ::waitpid(pid_t(m_pid), &status, 0);
      if (r < 0 && errno == EINTR) continue;
      finish(r == pid_t(m_pid) ? exitCodeOf(status) : -1);
    }
  }

 signals:
  void exited(int code);

 private:
  void finish(int code) {
    m_reaped = true;
    m_killTimer.stop();
    if (m_notifier) m_notifier->setEnabled(false);
    if (m_pollTimer) m_pollTimer->stop();
    emit exited(code);
    if (m_orphan) {
      orphans().remove(this);
      deleteLater();
    }
  }

  qint64 m_pid;
  int m_pidfd = -1;
  QSocketNotifier* m_notifier = nullptr;
  QTimer* m_pollTimer = nullptr;
  QTimer m_killTimer;
  QList<qint64> m_groups;
  bool m_reaped = false;
  bool m_orphan = false;
};

PtyProcess::PtyProcess(QObject* parent) : QObject(parent) {}

PtyProcess::~PtyProcess() {
  if (m_watch && !m_watch->reaped()) {
    if (m_master >= 0) end();
    disconnect(m_watch.data(), nullptr, this, nullptr);
    m_watch->orphan();
  }
  closeMaster();
}

bool PtyProcess::start(const Spec& spec) {
  if (m_pid > 0) return false;
  // Everything the child needs is made before the fork: after it only async-signal-safe
  // calls are allowed (other threads may hold the allocator's lock).
  const QByteArray program = QFile::encodeName(spec.program);
  std::vector<QByteArray> argStore{program};
  for (const QString& a : spec.args) argStore.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<QByteArray> envStore;
  std::vector<char*> envp;
  if (spec.environment) {
    for (const QString& e : *spec.environment) envStore.push_back(e.toLocal8Bit());
    for (QByteArray& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  const QByteArray dir = QFile::encodeName(spec.workingDirectory);
  const QByteArray notFound =
      QStringLiteral("Die Shell „%1“ wurde nicht gefunden.\r\n").arg(spec.program).toUtf8();
  const QByteArray denied =
      QStringLiteral("Die Shell „%1“ darf nicht ausgeführt werden.\r\n").arg(spec.program).toUtf8();
  const QByteArray failed = QStringLiteral("Die Shell „%1“ konnte nicht gestartet werden.\r\n")
                                .arg(spec.program)
                                .toUtf8();

  winsize size{};
  size.ws_col = static_cast<unsigned short>(qBound(1, spec.columns, 10000));
  size.ws_row = static_cast<unsigned short>(qBound(1, spec.rows, 10000));
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    qCWarning(lcPty) << "forkpty failed:" << strerror(errno);
    return false;
  }
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
    termios t{};
    if (tcgetattr(STDIN_FILENO, &t) == 0) {
      t.c_iflag |= IUTF8;
      tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    if (!dir.isEmpty()) (void)!chdir(dir.constData());
    if (spec.environment)
      execve(program.constData(), argv.data(), envp.data());
    else
      execv(program.constData(), argv.data());
    const QByteArray& message = errno == ENOENT ? notFound : errno == EACCES ? denied : failed;
    (void)!::write(STDOUT_FILENO, message.constData(), size_t(message.size()));
    _exit(127);
  }

  m_pid = pid;
  m_master = master;
  fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
  fcntl(m_master, F_SETFD, FD_CLOEXEC);
  m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
  connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyProcess::readMaster);
  m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
  m_writeNotifier->setEnabled(false);
  connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyProcess::flush);
  m_watch = new ChildWatch(m_pid, this);
  connect(m_watch, &ChildWatch::exited, this, &PtyProcess::onChildExited);
  return true;
}

void PtyProcess::readMaster() {
  if (m_master < 0) return;
  QByteArray buffer(maxReadPerWake, Qt::Uninitialized);
  qsizetype got = 0;
  while (got < maxReadPerWake) {
    const ssize_t n = ::read(m_master, buffer.data() + got, size_t(maxReadPerWake - got));
    if (n > 0) {
      got += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO: every holder of the terminal's other side has closed it.
    if (n == 0 || errno != EAGAIN) m_readNotifier->setEnabled(false);
    break;
  }
  const QPointer<PtyProcess> self(this);
  if (got > 0) {
    buffer.truncate(got);
    emit received(buffer);
    if (!self) return;
  }
  if (m_pendingExit && (--m_drainReadsLeft <= 0 || !hasUnread())) reportExit();
}

void PtyProcess::write(const QByteArray& bytes) {
  if (m_master < 0 || bytes.isEmpty()) return;
  m_out.append(bytes);
  flush();
}

void PtyProcess::flush() {
  while (m_master >= 0 && !m_out.isEmpty()) {
    const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
    if (n > 0) {
      m_out.remove(0, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) m_out.clear();  // the terminal is gone
    break;
  }
  if (m_writeNotifier) m_writeNotifier->setEnabled(m_master >= 0 && !m_out.isEmpty());
}

void PtyProcess::resize(int columns, int rows) {
  if (m_master < 0) return;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(qBound(1, columns, 10000));
  size.ws_row = static_cast<unsigned short>(qBound(1, rows, 10000));
  ioctl(m_master, TIOCSWINSZ, &size);
}

QStringList PtyProcess::foregroundCommandLine() const {
  if (m_master < 0 || !isRunning()) return {};
  const pid_t group = tcgetpgrp(m_master);
  if (group <= 0) return {};
  QFile file(QStringLiteral("/proc/%1/cmdline").arg(group));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray raw = file.readAll();
  if (raw.endsWith('\0')) raw.chop(1);
  if (raw.isEmpty()) return {};
  QStringList out;
  for (const QByteArray& part : raw.split('\0')) out.append(QString::fromLocal8Bit(part));
  return out;
}

void PtyProcess::hangUp() {
  QList<qint64> groups{m_pid};
  if (m_master >= 0) {
    const pid_t fg = tcgetpgrp(m_master);
    if (fg > 0 && fg != m_pid) groups.append(fg);
  }
  signalGroups(groups, SIGHUP);
  signalGroups(groups, SIGCONT);  // a stopped job must wake to see the hang-up
  closeMaster();
  if (m_watch) m_watch->setGroups(groups);
}

void PtyProcess::end(std::chrono::milliseconds grace) {
  if (m_pendingExit) {
    // The child is gone; only its last output was still being read.
    closeMaster();
    QTimer::singleShot(0, this, [this] {
      if (m_pendingExit) reportExit();
    });
    return;
  }
  if (!isRunning()) {
    closeMaster();
    return;
  }
  hangUp();
  if (m_watch) m_watch->killAfter(grace);
}

void PtyProcess::endAndWait(std::chrono::milliseconds grace) {
  if (m_pendingExit) {
    closeMaster();
    reportExit();
    return;
  }
  if (!isRunning()) {
    closeMaster();
    return;
  }
  hangUp();
  if (!m_watch) return;
  QDeadlineTimer deadline(grace);
  while (!m_watch->poll() && !deadline.hasExpired()) QThread::msleep(10);
  m_watch->killNow();
  m_watch->waitBlocking();
}

void PtyProcess::closeMaster() {
  if (m_master < 0) return;
  delete m_readNotifier;
  delete m_writeNotifier;
  m_readNotifier = nullptr;
  m_writeNotifier = nullptr;
  ::close(m_master);
  m_master = -1;
  m_out.clear();
}

void PtyProcess::onChildExited(int code) {
  // What the program wrote just before it ended is still in the terminal: it is delivered
  // first, read on the notifier's later wakes like any output (at most 64 KiB per turn of
  // the event loop), and the exit reported after the last read.
  m_pendingExit = code;
  m_drainReadsLeft = 64;
  if (!hasUnread()) reportExit();
}

bool PtyProcess::hasUnread() const {
  if (m_master < 0 || !m_readNotifier || !m_readNotifier->isEnabled()) return false;
  pollfd p{m_master, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void PtyProcess::reportExit() {
  const int code = *m_pendingExit;
  m_pendingExit.reset();
  m_exitCode = code;
  emit finished(code);
}

#include "PtyProcess.moc"
