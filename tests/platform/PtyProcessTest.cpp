#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

#include <signal.h>

#include "platform/LoginShell.h"
#include "platform/PtyProcess.h"

namespace {

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition() && !deadline.hasExpired()) QTest::qWait(10);
  return condition();
}

// A process with everything it printed collected.
struct PtyRun {
  PtyProcess pty;
  QByteArray output;
  std::optional<int> finished;

  explicit PtyRun(const PtyProcess::Spec& spec) {
    QObject::connect(&pty, &PtyProcess::received, [this](const QByteArray& b) { output += b; });
    QObject::connect(&pty, &PtyProcess::finished, [this](int code) { finished = code; });
    EXPECT_TRUE(pty.start(spec));
  }
  static PtyProcess::Spec sh(const QString& script) {
    return {"/bin/sh", {"-c", script}, std::nullopt, {}, 80, 24};
  }
  bool waitFinished() {
    return waitFor([this] { return finished.has_value(); });
  }
  bool waitOutput(const QByteArray& part) {
    return waitFor([&] { return output.contains(part); });
  }
};

// Reaped means gone from the process table; a zombie would still be listed.
bool gone(qint64 pid) { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }

}  // namespace

TEST(PtyProcess, ReportsTheExitStatusOrMinusOneAfterASignal) {
  const QList<std::pair<QString, int>> cases{
      {"exit 0", 0}, {"exit 3", 3}, {"kill -KILL $$", -1}, {"kill -TERM $$", -1}};
  for (const auto& [script, code] : cases) {
    PtyRun run(PtyRun::sh(script));
    ASSERT_TRUE(run.waitFinished()) << script.toStdString();
    EXPECT_EQ(run.finished, code) << script.toStdString();
    EXPECT_EQ(run.pty.exitCode(), code);
    EXPECT_TRUE(gone(run.pty.pid()));
  }
}

TEST(PtyProcess, RunsInTheFolderWithTheGivenEnvironmentAndDeliversTheLastOutput) {
  QTemporaryDir dir;
  PtyProcess::Spec spec = PtyRun::sh("printf '%s|%s|' \"$(pwd)\" \"$TAMBLIX_PROJECT\"; exit 5");
  spec.environment = QStringList{"TAMBLIX_PROJECT=Mein Projekt", "PATH=/usr/bin:/bin"};
  spec.workingDirectory = dir.path();
  PtyRun run(spec);
  ASSERT_TRUE(run.waitFinished());
  EXPECT_EQ(run.output, (dir.path() + "|Mein Projekt|").toUtf8());
  EXPECT_EQ(run.finished, 5);
}

// The exit is often seen before the program's last output has been read: that output still
// comes first, and a background job writing on into the terminal does not hold the exit back.
// The program leads its own session with the terminal as its controlling terminal (job
// control, ^C), and neither our blocked nor our ignored signals reach it (an inherited
// ignored SIGINT could not even be trapped by a shell). A folder that is gone still runs it.
TEST(PtyProcess, TheProgramLeadsItsOwnSessionOnTheTerminalWithDefaultSignals) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ignore, &before);
  sigset_t usr1, mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &mask);
  for (const QString& folder : {QString(), QStringLiteral("/gibt/es/nicht")}) {
    PtyProcess::Spec session = PtyRun::sh(
        "set -- $(cut -d')' -f2 /proc/$$/stat); [ \"$4\" = $$ ] && echo Leiter; "
        ": </dev/tty && echo Terminal");
    session.workingDirectory = folder;
    PtyRun leader(session);
    ASSERT_TRUE(leader.waitFinished());
    EXPECT_EQ(leader.output, "Leiter\r\nTerminal\r\n") << folder.toStdString();

    // grep reads its own state: a shell might change its mask.
    PtyRun masks(
        {"/bin/grep", {"-E", "^Sig(Blk|Ign)", "/proc/self/status"}, std::nullopt, folder, 80, 24});
    ASSERT_TRUE(masks.waitFinished());
    const QList<QByteArray> lines = masks.output.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << masks.output.toStdString();
    for (const QByteArray& line : lines) {
      const quint64 bits = line.mid(7).trimmed().toULongLong(nullptr, 16);
      EXPECT_EQ(bits & ((1ull << (SIGUSR1 - 1)) | (1ull << (SIGUSR2 - 1))), 0u)
          << line.toStdString() << " " << folder.toStdString();
    }
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGUSR2, &before, nullptr);
}

TEST(PtyProcess, TheExitFollowsTheLastOutputButNoBackgroundJobsOutput) {
  PtyRun run(PtyRun::sh("stty raw; head -c 12000 /dev/zero | tr '\\0' x; exit 6"));
  // The child ends while nobody reads: its output waits in the terminal.
  QDeadlineTimer deadline(10000);
  const auto state = [&] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(run.pty.pid()));
    if (!stat.open(QIODevice::ReadOnly)) return QByteArray();
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1);
  };
  while (state() != "Z" && !deadline.hasExpired()) QThread::msleep(10);
  ASSERT_EQ(state(), "Z");
  ASSERT_TRUE(run.waitFinished());
  EXPECT_EQ(run.finished, 6);
  EXPECT_EQ(run.output, QByteArray(12000, 'x'));

  QTemporaryDir dir;
  PtyRun chatty(PtyRun::sh("trap '' HUP; yes & echo $! >" + dir.path() + "/pid; exit 2"));
  const bool finished = chatty.waitFinished();
  QFile pidFile(dir.path() + "/pid");
  if (pidFile.open(QIODevice::ReadOnly))
    ::kill(pid_t(pidFile.readAll().trimmed().toInt()), SIGKILL);
  ASSERT_TRUE(finished);
  EXPECT_EQ(chatty.finished, 2);
}

TEST(PtyProcess, AProgramThatCannotRunSaysSoInTheTerminalAndExits127) {
  PtyRun run({"/gibt/es/nicht", {"-l"}, std::nullopt, {}, 80, 24});
  ASSERT_TRUE(run.waitFinished());
  EXPECT_EQ(run.finished, 127);
  EXPECT_TRUE(run.output.contains("Die Shell „/gibt/es/nicht“ wurde nicht gefunden."))
      << run.output.toStdString();
}

TEST(PtyProcess, ResizeReachesTheProgram) {
  PtyRun run(PtyRun::sh("read x; stty size; read y"));
  run.pty.resize(133, 41);
  run.pty.write("\n");
  EXPECT_TRUE(run.waitOutput("41 133")) << run.output.toStdString();
  run.pty.write("\n");
  EXPECT_TRUE(run.waitFinished());
}

TEST(PtyProcess, LargeWritesAreQueuedWithoutBlocking) {
  // Written before the terminal is raw, the bytes would meet the line editor, which keeps
  // only one line of 4 KiB: wait until the script says the mode is set.
  PtyRun run(PtyRun::sh("stty raw -echo; echo bereit; head -c 3000000 >/dev/null; echo fertig"));
  ASSERT_TRUE(run.waitOutput("bereit"));
  run.pty.write(QByteArray(3000000, 'x'));  // far beyond the terminal's buffer: must return
  EXPECT_GT(run.pty.pendingWrite(), 0);
  EXPECT_TRUE(run.waitOutput("fertig"));
  EXPECT_EQ(run.pty.pendingWrite(), 0);
  EXPECT_TRUE(run.waitFinished());
}

TEST(PtyProcess, TellsTheForegroundCommandLine) {
  PtyRun run(PtyRun::sh("exec sleep 30"));
  EXPECT_TRUE(waitFor([&] {
    return run.pty.foregroundCommandLine() == QStringList{"sleep", "30"};
  })) << run.pty.foregroundCommandLine().join(' ').toStdString();
  run.pty.end();
  EXPECT_TRUE(run.waitFinished());
}

TEST(PtyProcess, EndingStopsAnInteractiveShellAndAHangUpTrapLeavingNoZombie) {
  if (!QFileInfo::exists("/bin/bash")) GTEST_SKIP() << "no bash";
  PtyRun bash({"/bin/bash", {"--noprofile", "--norc", "-i"}, std::nullopt, {}, 80, 24});
  bash.pty.write("echo be''reit\n");
  ASSERT_TRUE(bash.waitOutput("bereit"));
  bash.pty.end();
  ASSERT_TRUE(bash.waitFinished());
  EXPECT_TRUE(gone(bash.pty.pid()));

  PtyRun stubborn(PtyRun::sh("trap '' HUP TERM; echo bereit; while :; do sleep 1; done"));
  ASSERT_TRUE(stubborn.waitOutput("bereit"));
  stubborn.pty.end(std::chrono::milliseconds(300));
  ASSERT_TRUE(stubborn.waitFinished());
  EXPECT_EQ(stubborn.finished, -1);
  EXPECT_TRUE(gone(stubborn.pty.pid()));
}

TEST(PtyProcess, AProcessObjectDestroyedFirstStillEndsAndReapsItsChild) {
  auto pty = std::make_unique<PtyProcess>();
  QByteArray out;
  QObject::connect(pty.get(), &PtyProcess::received, [&](const QByteArray& b) { out += b; });
  ASSERT_TRUE(pty->start(PtyRun::sh("trap '' HUP; echo bereit; while :; do sleep 1; done")));
  ASSERT_TRUE(waitFor([&] { return out.contains("bereit"); }));
  const qint64 pid = pty->pid();
  pty.reset();
  EXPECT_TRUE(waitFor([&] { return gone(pid); }));
}

TEST(PtyProcess, EndingAtQuitWaitsWithoutAnEventLoop) {
  PtyRun run(PtyRun::sh("trap '' HUP; echo bereit; while :; do sleep 1; done"));
  ASSERT_TRUE(run.waitOutput("bereit"));
  run.pty.endAndWait();
  EXPECT_EQ(run.finished, -1);  // reported synchronously
  EXPECT_TRUE(gone(run.pty.pid()));
}

TEST(LoginShell, ReadsThePasswordDatabaseAndLocales) {
  EXPECT_TRUE(LoginShell::passwordDatabaseShell().startsWith('/'));
  EXPECT_TRUE(LoginShell::localeInstalled("C.UTF-8") || LoginShell::localeInstalled("C"));
  EXPECT_FALSE(LoginShell::localeInstalled("xx_YY.KEIN-ZEICHENSATZ"));
}
