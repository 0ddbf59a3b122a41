#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class QSocketNotifier;
class ChildWatch;

// A program in a pseudo-terminal. The master is read without blocking (at most 32 KiB and
// about 4 ms per wake of the event loop, so that reading and showing them stay a few
// milliseconds) and written through a queue flushed on write-readiness, so a program that
// does not read never blocks the caller. The exit is seen through a pidfd (or, where
// pidfd_open is refused, by polling waitpid), never through a SIGCHLD handler, which would
// fight QProcess.
class PtyProcess : public QObject {
  Q_OBJECT
 public:
  struct Spec {
    QString program;                         // absolute path, also the child's argv[0]
    QStringList args;                        // arguments after argv[0]
    std::optional<QStringList> environment;  // "NAME=value"; none keeps ours
    QString workingDirectory;                // empty keeps ours
    int columns = 80;
    int rows = 24;
  };

  static constexpr std::chrono::milliseconds defaultGrace{2000};
  static constexpr std::chrono::milliseconds quitGrace{300};
  static constexpr qsizetype maxReadPerWake = 32 * 1024;
  static constexpr qint64 maxReadMsPerWake = 4;

  explicit PtyProcess(QObject* parent = nullptr);
  // A child still running is ended as by end() and reaped later.
  ~PtyProcess() override;

  // False when no pseudo-terminal or process could be made. A program that cannot be
  // executed still starts: the child prints a German line into the terminal and exits 127.
  bool start(const Spec& spec);

  qint64 pid() const { return m_pid; }
  // True until finished(): a child already gone whose last output is still being read counts
  // as running.
  bool isRunning() const { return m_pid > 0 && !m_exitCode; }
  // The exit status, -1 after a signal; none while running or before start.
  std::optional<int> exitCode() const { return m_exitCode; }

  // Queues bytes for the program; never blocks.
  void write(const QByteArray& bytes);
  qsizetype pendingWrite() const { return m_out.size(); }
  // Tells the program its new window size (SIGWINCH follows from the kernel).
  void resize(int columns, int rows);

  // Ends the program: SIGHUP to the shell's process group and to the terminal's foreground
  // group, the master closed, SIGKILL to both after `grace`, the child reaped. finished()
  // still follows.
  void end(std::chrono::milliseconds grace = defaultGrace);
  // The same, waiting for the child (at most `grace` before the SIGKILL): for quitting,
  // when no event loop turns any more.
  void endAndWait(std::chrono::milliseconds grace = quitGrace);

  // The command line of the terminal's foreground process group leader ("vim notes.md");
  // empty when there is none or it cannot be read.
  QStringList foregroundCommandLine() const;

 signals:
  void received(const QByteArray& bytes);
  // Once, after the last output was delivered.
  void finished(int exitCode);

 private:
  void readMaster();
  void flush();
  void closeMaster();
  void onChildExited(int code);
  bool hasUnread() const;
  void reportExit();
  void hangUp();

  int m_master = -1;
  qint64 m_pid = -1;
  std::optional<int> m_exitCode;
  // The child's code while its last output is still being read, and how many more reads
  // that may take (a grandchild holding the terminal open could write on for ever).
  std::optional<int> m_pendingExit;
  int m_drainReadsLeft = 0;
  QByteArray m_out;
  QSocketNotifier* m_readNotifier = nullptr;
  QSocketNotifier* m_writeNotifier = nullptr;
  QPointer<ChildWatch> m_watch;
};
