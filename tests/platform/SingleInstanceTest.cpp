/*
 * Checks how a second start of the program hands its arguments to the instance already running.
 * Arguments turn into a Message, the message into bytes and back, and a local socket in a private
 * folder carries it from the secondary to the primary, which emits received(). The socket tests
 * keep both instances in one process, so this thread's event loop has to turn before a message can
 * show up in the spy. start() decides the role and comes before send().
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/SingleInstance.h"
#include "tests/support/TestSupport.h"

using Message = SingleInstance::Message;

TEST(SingleInstance, ArgumentsBecomeAbsolutePaths) {
  const struct {
    QStringList args;
    QStringList paths;
    bool capture;
  } cases[] = {
      {{}, {}, false},
      {{"a.md", "../b.md", "/x/c.md"}, {"/w/d/a.md", "/w/b.md", "/x/c.md"}, false},
      {{"file:///tmp/%C3%A4%20x.md"}, {"/tmp/ä x.md"}, false},
      {{"https://example.org/a.md", "mailto:x@y", "--capture"}, {}, true},
      {{"--unknown", "x.md"}, {"/w/d/x.md"}, false},
      {{"C:odd.md"}, {"/w/d/C:odd.md"}, false},
  };
  // Relative names are resolved against /w/d, so ../b.md becomes /w/b.md. A file URL is
  // percent-decoded, other URLs and unknown options are dropped, and C:odd.md counts as a plain
  // file name, not as a URL with a scheme.
  for (const auto& c : cases) {
    const Message m = SingleInstance::fromArguments(c.args, "/w/d");
    EXPECT_EQ(m.paths, c.paths) << c.args.join(' ').toStdString();
    EXPECT_EQ(m.capture, c.capture);
  }
}

TEST(SingleInstance, MessagesRoundTripAndBadOnesAreRefused) {
  const Message m{{"/a/b.md", "/c.txt"}, true, "token-1"};
  EXPECT_EQ(SingleInstance::decode(SingleInstance::encode(m)), m);
  for (const QByteArray& bad :
       {QByteArray(), QByteArray("nonsense"), QByteArray("[1]"), QByteArray(R"({"paths": "x"})"),
        QByteArray(R"({"paths": [1]})"), QByteArray(R"({"paths": [], "capture": "ja"})"),
        QByteArray(R"({"paths": []})") + QByteArray(SingleInstance::maxMessageBytes, ' ')})
    EXPECT_FALSE(SingleInstance::decode(bad)) << bad.left(40).toStdString();
  // Relative paths are left out.
  EXPECT_EQ(SingleInstance::decode(R"({"paths": ["rel.md", "/abs.md"]})")->paths,
            QStringList{"/abs.md"});
  // A long list is cut to the cap, from the end.
  Message big;
  // The paths have 28 to 31 characters each, about 150 KB together before any JSON quoting, which
  // is more than the cap lets through.
  for (int i = 0; i < 5000; ++i)
    big.paths.append("/sehr/langer/pfad/notiz-" + QString::number(i) + ".md");
  const QByteArray bytes = SingleInstance::encode(big);
  EXPECT_LE(bytes.size(), SingleInstance::maxMessageBytes);
  const auto decoded = SingleInstance::decode(bytes);
  ASSERT_TRUE(decoded);
  // Cutting must leave a useful list that still decodes: the first path survives and the loss is
  // at the end.
  EXPECT_GT(decoded->paths.size(), 100);
  EXPECT_EQ(decoded->paths.first(), big.paths.first());
}

TEST(SingleInstance, TheSocketFolderIsOurOwn) {
  QTemporaryDir tmp;
  EXPECT_EQ(SingleInstance::socketFolder({{"XDG_RUNTIME_DIR", "/run/user/7"}}, tmp.path()),
            "/run/user/7");
  const QString own = tmp.path() + "/tamblix-" + QString::number(getuid());
  // Without XDG_RUNTIME_DIR the folder is made below the fallback path, with the user id in its
  // name so that users sharing that path do not collide.
  ASSERT_EQ(SingleInstance::socketFolder({}, tmp.path()), own);
  struct stat st {};
  // lstat looks at the entry itself; stat would follow a link and report on its target.
  ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Opened to others by someone: closed again.
  ::chmod(QFile::encodeName(own).constData(), 0777);
  EXPECT_EQ(SingleInstance::socketFolder({}, tmp.path()), own);
  ::lstat(QFile::encodeName(own).constData(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link planted under the name is never used.
  QTemporaryDir other;
  // The name must be free before a link can take it, and rmdir succeeds because the folder is
  // still empty.
  QDir().rmdir(own);
  ASSERT_TRUE(QFile::link(other.path(), own));
  EXPECT_FALSE(SingleInstance::socketFolder({}, tmp.path()));
}

TEST(SingleInstance, ASecondInstanceHandsItsMessageToTheFirst) {
  QTemporaryDir dir;
  SingleInstance first(dir.path());
  ASSERT_EQ(first.start(), SingleInstance::Role::primary);
  QSignalSpy spy(&first, &SingleInstance::received);
  SingleInstance second(dir.path());
  ASSERT_EQ(second.start(), SingleInstance::Role::secondary);
  const Message m{{"/tmp/a.md"}, false, "tok"};
  ASSERT_TRUE(second.send(m));
  // The signal may already have arrived during send(); waiting then would time out, as no second
  // one follows.
  ASSERT_TRUE(spy.count() == 1 || spy.wait(5000));
  EXPECT_EQ(spy.at(0).at(0).value<Message>(), m);
  // Only the owner may connect.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(first.socketPath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(SingleInstance, AStaleSocketIsReplacedAndBadClientsAreIgnored) {
  QTemporaryDir dir;
  SingleInstance first(dir.path());
  {
    // A socket file nobody listens on, as a crashed instance leaves it.
    const QByteArray path = QFile::encodeName(first.socketPath());
    // bind() creates the socket file and close() leaves it behind, so start() finds a path that
    // exists but refuses connections.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
  }
  ASSERT_EQ(first.start(), SingleInstance::Role::primary);
  QSignalSpy spy(&first, &SingleInstance::received);
  for (const QByteArray& junk : {QByteArray("{kaputt"), QByteArray(70 * 1024, 'x')}) {
    QLocalSocket s;
    s.connectToServer(first.socketPath());
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write(junk);
    s.waitForBytesWritten(5000);
    s.disconnectFromServer();
  }
  // A good message after the junk still arrives, and nothing else did.
  SingleInstance second(dir.path());
  ASSERT_EQ(second.start(), SingleInstance::Role::secondary);
  ASSERT_TRUE(second.send({{"/ok.md"}, false, {}}));
  QDeadlineTimer deadline(5000);
  while (spy.count() < 1 && !deadline.hasExpired()) spy.wait(100);
  // Exactly one signal shows that neither the broken JSON nor the 70 KB of x was passed on as a
  // message.
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<Message>().paths, QStringList{"/ok.md"});
}
