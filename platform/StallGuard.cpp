#include "platform/StallGuard.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <csignal>
#include <cxxabi.h>
#include <execinfo.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

Q_LOGGING_CATEGORY(lcStall, "tamblix.stall")

// How often the watching thread asks the main thread for an answer.
constexpr auto kPing = std::chrono::milliseconds(20);
constexpr int kMaxFrames = 48;

// The stack is written by the signal handler on the main thread; only one guard at a
// time takes stacks, which the handler's plain buffer relies on.
void* g_frames[kMaxFrames];
std::atomic<int> g_depth{-1};
std::atomic<bool> g_handlerInstalled{false};

int stackSignal() { return SIGRTMIN + 6; }

void takeStack(int) {
  const int saved = errno;
  g_depth.store(::backtrace(g_frames, kMaxFrames), std::memory_order_release);
  errno = saved;
}

qint64 nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// "binary(mangled+0x1f) [0x…]" becomes the demangled function name where there is one.
QString frameName(const char* symbol) {
  const QString text = QString::fromLocal8Bit(symbol);
  const qsizetype open = text.indexOf(u'('), plus = text.indexOf(u'+', open);
  if (open < 0 || plus <= open + 1) return text;
  const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLocal8Bit();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
  if (status != 0 || !demangled) return QString::fromLocal8Bit(mangled);
  QString out = QString::fromLocal8Bit(demangled);
  std::free(demangled);
  return out;
}

QString stackText(void* const* frames, int depth) {
  QStringList names;
  char** symbols = ::backtrace_symbols(frames, depth);
  if (!symbols) return {};
  // The first frames are the handler and the signal trampoline.
  for (int i = 2; i < depth; ++i) names.append(frameName(symbols[i]));
  std::free(symbols);
  return names.join(u'\n');
}

}  // namespace

// Shared between the main thread and the watching thread.
struct StallGuard::Watch {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  qint64 pendingSinceNs = 0;  // when the unanswered question was sent; 0 when none is
  bool stackTaken = false;
  QString stack;
  std::thread thread;
};

StallGuard::StallGuard(std::chrono::milliseconds limit, Sink sink, QObject* parent)
    : QObject(parent), m_limit(limit), m_sink(std::move(sink)), m_watch(std::make_shared<Watch>()) {
  if (!g_handlerInstalled.exchange(true)) {
    void* warm[1];
    ::backtrace(warm, 1);  // loads the unwinder now, never inside the handler
    struct sigaction action {};
    action.sa_handler = takeStack;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(stackSignal(), &action, nullptr);
  }
  const pthread_t mainThread = ::pthread_self();
  // The thread ends before this object does, and a queued answer dies with it.
  StallGuard* self = this;
  const qint64 limitNs = std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
  m_watch->thread = std::thread([watch = m_watch, self, mainThread, limitNs] {
    std::unique_lock lock(watch->mutex);
    while (!watch->stop) {
      const qint64 now = nowNs();
      if (watch->pendingSinceNs == 0) {
        watch->pendingSinceNs = now;
        watch->stackTaken = false;
        watch->stack.clear();
        const qint64 sent = now;
        QMetaObject::invokeMethod(
            self, [self, sent] { self->answered(sent); }, Qt::QueuedConnection);
      } else if (!watch->stackTaken && now - watch->pendingSinceNs > limitNs) {
        watch->stackTaken = true;
        g_depth.store(-1);
        ::pthread_kill(mainThread, stackSignal());
        for (int i = 0; i < 50 && g_depth.load(std::memory_order_acquire) < 0; ++i)
          watch->wake.wait_for(lock, std::chrono::milliseconds(2));
        const int depth = g_depth.load(std::memory_order_acquire);
        if (depth > 0) watch->stack = stackText(g_frames, depth);
      }
      watch->wake.wait_for(lock, kPing);
    }
  });
}

StallGuard::~StallGuard() {
  {
    std::lock_guard lock(m_watch->mutex);
    m_watch->stop = true;
  }
  m_watch->wake.notify_all();
  m_watch->thread.join();
}

void StallGuard::answered(qint64 sentAtNs) {
  Stall stall;
  {
    std::lock_guard lock(m_watch->mutex);
    if (m_watch->pendingSinceNs != sentAtNs) return;
    m_watch->pendingSinceNs = 0;
    stall.milliseconds = (nowNs() - sentAtNs) / 1'000'000;
    stall.stack = m_watch->stack;
  }
  if (stall.milliseconds <= m_limit.count()) return;
  m_longest = std::max(m_longest, stall.milliseconds);
  if (m_sink)
    m_sink(stall);
  else
    qCWarning(lcStall).noquote() << line(stall);
}

QString StallGuard::line(const Stall& stall) {
  QString stack = stall.stack;
  stack.replace(u'\n', QStringLiteral(" | "));
  return QStringLiteral("stall: %1 ms on the main thread; stack: %2")
      .arg(stall.milliseconds)
      .arg(stack.isEmpty() ? QStringLiteral("(none)") : stack);
}
