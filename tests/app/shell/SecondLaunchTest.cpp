/*
 * Runs the built program as separate processes and checks that later launches pass their files to
 * the first over a local socket and then end. Each test gets its own temporary folder, and
 * environment variables point the program's runtime folder, settings and vault into it. Since the
 * processes share no memory with the test, results are read from outside: process state, exit
 * code, the socket, and the files the program writes. These change at their own pace, so the tests
 * poll with generous limits.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// The real program started twice (or more) against a private runtime folder, settings file,
// vault and home: later launches hand their files to the first and end.
class SecondLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"run", "home", "vault", "work"}) QDir().mkpath(tmp.path() + "/" + sub);
    // Only the owner may enter, as the XDG rules demand of a runtime folder.
    QFile::setPermissions(tmp.path() + "/run",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env = QProcessEnvironment::systemEnvironment();
    // Without display and session bus variables, and with the offscreen platform below, the
    // program does not depend on a desktop session.
    for (const char* key : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
      env.remove(key);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", tmp.path() + "/run");
    env.insert("HOME", tmp.path() + "/home");
    env.insert("XDG_CONFIG_HOME", tmp.path() + "/home/.config");
    env.insert("XDG_DATA_HOME", tmp.path() + "/home/.local/share");
    env.insert("TAMBLIX_DEFAULTS", defaultsFile());
    env.insert("VELLASTRO_VAULT", tmp.path() + "/vault");
    env.insert("VELLASTRO_STATE", tmp.path() + "/state.json");
    // In a build with AddressSanitizer a leak report would change the exit code, and the tests
    // demand 0.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
  }
  // Waiting after the kill makes sure no program still uses the temporary folder when it is
  // removed.
  void TearDown() override {
    for (auto& p : processes) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(10000);
    }
  }

  QString program() const { return QCoreApplication::applicationDirPath() + "/../tamblix"; }
  QString defaultsFile() const { return tmp.path() + "/defaults.json"; }
  QString socket() const { return tmp.path() + "/run/tamblix.socket"; }

  // The vector holds pointers, so a returned reference stays valid when later launches make it
  // grow. Relative arguments are resolved against the work folder set here.
  QProcess& launch(const QStringList& args = {}) {
    processes.push_back(std::make_unique<QProcess>());
    QProcess& p = *processes.back();
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(tmp.path() + "/work");
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program(), args);
    EXPECT_TRUE(p.waitForStarted(30000));
    return p;
  }
  // Waits with qWait() and not a plain sleep, because process states only update while the event
  // loop runs. The condition is tested once more after the deadline.
  static bool poll(const std::function<bool()>& condition, int ms = 90000) {
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired()) QTest::qWait(50);
    return condition();
  }
  // The running instance listens once its socket answers.
  bool listening() const {
    QLocalSocket s;
    s.connectToServer(socket());
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
  }
  // Listed in the main window, or (in a document window) among the recent files.
  bool opened(const QString& path) const {
    // Searches the raw bytes, reading the file afresh on each call because the program may rewrite
    // it at any time. The recent files list stores encoded URLs, so there "zwei .md" has to be
    // looked up as "zwei%20.md".
    QFile f(defaultsFile());
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(path.toUtf8())) return true;
    QFile recent(tmp.path() + "/home/.local/share/recently-used.xbel");
    return recent.open(QIODevice::ReadOnly) &&
           recent.readAll().contains(QUrl::fromLocalFile(path).toEncoded());
  }
  // A second launch with these arguments: it must end at once, with 0.
  void handOver(const QStringList& args) {
    QProcess& second = launch(args);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
  }

  QTemporaryDir tmp;
  QProcessEnvironment env;
  std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(SecondLaunchTest, PathsGoToTheFirstInstanceWhichSurvivesBadMessages) {
  ASSERT_TRUE(QFile::exists(program()));
  QProcess& first = launch();
  ASSERT_TRUE(poll([&] { return listening(); }));
  // Masks out the bits for other users: they may neither read from the socket nor write to it.
  EXPECT_EQ(QFile::permissions(socket()) & (QFile::ReadOther | QFile::WriteOther), 0);

  // Junk on the socket changes nothing.
  for (const QByteArray& junk : {QByteArray("{\"paths\": 7}"), QByteArray(80 * 1024, '[')}) {
    // Each piece gets its own connection. The first is valid JSON with the wrong type for paths,
    // the second 81920 opening brackets that are never closed.
    QLocalSocket s;
    s.connectToServer(socket());
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write(junk);
    s.waitForBytesWritten(5000);
    s.disconnectFromServer();
  }
  // Covers a relative name, a file URL with an encoded space, and a web address, which must not be
  // opened.
  handOver({"notiz.md", "file://" + tmp.path() + "/work/zwei%20.md", "https://example.org/x.md"});
  EXPECT_TRUE(poll([&] { return opened(tmp.path() + "/work/notiz.md"); }));
  EXPECT_TRUE(poll([&] { return opened(tmp.path() + "/work/zwei .md"); }));
  // Both files of the same hand-over have already arrived, so the address is missing because it
  // was dropped and not because it is late.
  EXPECT_FALSE(opened("example.org"));
  EXPECT_EQ(first.state(), QProcess::Running);

  // SIGTERM quits through the normal quit steps.
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(SecondLaunchTest, AStaleSocketDoesNotStopTheFirstLaunch) {
  {
    const QByteArray path = QFile::encodeName(socket());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    // bind() creates the socket file, and closing the descriptor does not remove it. As nobody
    // listens, the file looks like one left by a crashed instance.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
  }
  QProcess& first = launch();
  // Also stops when the program ends early, so that case is reported by the next check without
  // waiting out the limit.
  ASSERT_TRUE(poll([&] { return listening() || first.state() == QProcess::NotRunning; }));
  EXPECT_EQ(first.state(), QProcess::Running);
  handOver({"/tmp/nach-absturz.md"});
  EXPECT_TRUE(poll([&] { return opened("/tmp/nach-absturz.md"); }));
}

TEST_F(SecondLaunchTest, RacingStartsLeaveOneInstance) {
  QProcess& a = launch({"/tmp/a-start.md"});
  QProcess& b = launch({"/tmp/b-start.md"});
  // One of them hands over and ends; the other keeps running with both files.
  ASSERT_TRUE(
      poll([&] { return a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning; }));
  // Either launch may win, so the roles are assigned afterwards. If both had ended, the last check
  // would fail on the second.
  QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
  QProcess& running = &ended == &a ? b : a;
  EXPECT_EQ(ended.exitCode(), 0);
  EXPECT_TRUE(poll([&] { return opened("/tmp/a-start.md") && opened("/tmp/b-start.md"); }));
  EXPECT_EQ(running.state(), QProcess::Running);
}
