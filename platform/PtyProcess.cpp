#include "platform/PtyProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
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

// Starts the program in a new session whose controlling terminal is the pseudo-terminal at
// the device path `terminal`, without copying our address space: a fork of a big process
// costs tens of milliseconds on the UI thread, and every page we write afterwards faults until
// the child has replaced itself (posix_spawn shares the memory until the exec). -1 when the
// program could not be started this way (it is not there, may not run, the folder is gone, …).
pid_t spawnInTerminal(const char* terminal, const QByteArray& program, char* const* argv,
                      char* const* envp, const QByteArray& dir) {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // A session leader without a terminal that opens one makes it its controlling terminal
  // (glibc starts the session before the file actions).
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  if (!dir.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.constData(), &actions, &attr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return error == 0 ? pid : -1;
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
  // Both ends are opened close-on-exec, so that no program another thread starts meanwhile
  // holds the terminal open (its end would never be seen), and without becoming our own
  // controlling terminal.
  char terminal[128];
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, terminal, sizeof terminal) != 0) {
    qCWarning(lcPty) << "no pseudo-terminal:" << strerror(errno);
    if (master >= 0) ::close(master);
    return false;
  }
  const int slave = ::open(terminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    qCWarning(lcPty) << "no pseudo-terminal:" << strerror(errno);
    ::close(master);
    return false;
  }
  ioctl(slave, TIOCSWINSZ, &size);
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    t.c_iflag |= IUTF8;
    tcsetattr(slave, TCSANOW, &t);
  }
  char** const environment = spec.environment ? envp.data() : environ;
  pid_t pid = spawnInTerminal(terminal, program, argv.data(), environment, dir);
  if (pid < 0) {
    // Only a fork reports a program that cannot run inside the terminal (and runs one whose
    // folder is gone in ours): the rare failure takes the slow path.
    pid = fork();
    if (pid == 0) {
      ::close(master);
      if (login_tty(slave) != 0) _exit(127);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
      if (!dir.isEmpty()) (void)!chdir(dir.constData());
      execve(program.constData(), argv.data(), environment);
      const QByteArray& message = errno == ENOENT ? notFound : errno == EACCES ? denied : failed;
      (void)!::write(STDOUT_FILENO, message.constData(), size_t(message.size()));
      _exit(127);
    }
  }
  ::close(slave);
  if (pid < 0) {
    qCWarning(lcPty) << "fork failed:" << strerror(errno);
    ::close(master);
    return false;
  }

  m_pid = pid;
  m_master = master;
  fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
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
  // Each read takes at most one 4 KiB slice of the terminal's buffer and waits for the kernel
  // to refill it; where reads turn slow (a busy machine) the rest waits for the next wake.
  QElapsedTimer reading;
  reading.start();
  while (got < maxReadPerWake && (got == 0 || reading.elapsed() < maxReadMsPerWake)) {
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
  // first, read on the notifier's later wakes like any output (at most 32 KiB per turn of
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
