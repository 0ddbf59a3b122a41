/*
 * Runs a SyncServer on loopback and talks to it through real sockets, checking answers, deadlines,
 * connection limits and shutdown. The fixture starts the server, collects its state reports and
 * gives the test the port from the first one. A handler gets the request on the server's thread
 * together with a Reply, which it may call at once or keep for later; what such handlers share
 * with the test is therefore guarded by a mutex or passed to the main thread. Clients that stall
 * on purpose show which connection the server gives up first.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <memory>
#include <thread>

#include "platform/MdnsAnnouncer.h"
#include "platform/SyncServer.h"
#include "tests/support/RawClient.h"
#include "tests/support/TestSupport.h"

using testing_support::bodyOf;
using testing_support::RawClient;
using testing_support::statusOf;
using Kind = SyncServer::StateChange::Kind;

namespace {

// Answers every request at once, on the server's thread, with its method and path.
SyncServer::Handler echo() {
  // The body follows the path after a space, so a request without a body is answered with a
  // trailing space, as in "GET /a ".
  return [](const HTTPRequest& request, SyncServer::Reply reply) {
    reply(HTTPResponse::json(
        200,
        (request.method + " " + request.path + " " + QString::fromUtf8(request.body)).toUtf8()));
  };
}

class SyncServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No system bus: the announcement can only fail, whatever runs on this machine.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tamblix-test-bus");
  }
  // The server's threads can outlive the object while an answer is under way, so destroying it is
  // not enough: the count has to fall to zero before the next test starts.
  void TearDown() override {
    server.reset();
    QTRY_COMPARE_WITH_TIMEOUT(SyncServer::runningThreads(), 0, 30000);
  }

  // Starts a server and waits for its port.
  quint16 start(SyncServer::Handler handler, int deadlineMs = SyncServer::defaultDeadlineMs,
                quint16 port = 0, int headDeadlineMs = SyncServer::defaultHeadDeadlineMs) {
    server = std::make_unique<SyncServer>(std::move(handler), deadlineMs, headDeadlineMs);
    // Set before start(), so that the first report cannot be missed.
    server->onStateChange = [this](const SyncServer::StateChange& c) { changes.push_back(c); };
    server->start(port, "Testrechner");
    QDeadlineTimer deadline(10000);
    while (changes.empty() && !deadline.hasExpired()) QTest::qWait(10);
    if (changes.empty()) {
      // The ASSERT macros return without a value and do not compile in a function that returns a
      // port, hence the recorded failure and port 0.
      ADD_FAILURE() << "the server never reported";
      return 0;
    }
    EXPECT_EQ(changes.front().kind, Kind::listening) << changes.front().text.toStdString();
    // This is the port really in use. It differs from the requested one when that was 0 or already
    // taken.
    return changes.front().port;
  }

  std::unique_ptr<SyncServer> server;
  std::vector<SyncServer::StateChange> changes;
};

}  // namespace

TEST_F(SyncServerTest, AnswersRequestsHoweverTheyArrive) {
  const quint16 port = start(echo());
  const QByteArray request = "PUT /v1/note HTTP/1.1\r\nContent-Length: 5\r\n\r\nhallo";

  RawClient bytewise;
  ASSERT_TRUE(bytewise.connectTo(port));
  // One send per byte makes the server put the request together from many small reads, with the
  // head and the body split at arbitrary places.
  for (char c : request) bytewise.send(QByteArray(1, c));
  const QByteArray answer = bytewise.readUntilClosed(20000);
  EXPECT_EQ(bodyOf(answer), "PUT /v1/note hallo");
  EXPECT_TRUE(answer.contains("Connection: close\r\n"));

  RawClient halfClosed;
  ASSERT_TRUE(halfClosed.connectTo(port));
  halfClosed.send(request);
  // Closing the sending side alone must not count as hanging up, since the client still reads.
  halfClosed.endSending();
  EXPECT_EQ(bodyOf(halfClosed.readUntilClosed(20000)), "PUT /v1/note hallo");

  // Two requests in one go: the first is answered and the connection closes, so the second gets no
  // response.
  const QByteArray twice =
      testing_support::exchange(port, "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n");
  EXPECT_EQ(bodyOf(twice), "GET /a ");
  EXPECT_EQ(twice.count("HTTP/1.1 "), 1);

  // Two spaces after GET leave an empty part in the request line, which is refused with 400 before
  // the handler could echo it.
  const QByteArray malformed = testing_support::exchange(port, "GET  /a HTTP/1.1\r\n\r\n");
  EXPECT_EQ(statusOf(malformed), 400);
  EXPECT_EQ(bodyOf(malformed),
            QString::fromUtf8("{\"error\":\"Ungültige Request-Line\"}").toUtf8());
}

TEST_F(SyncServerTest, HalfARequestThenTheEndGetsNoAnswer) {
  const quint16 port = start(echo());
  RawClient client;
  ASSERT_TRUE(client.connectTo(port));
  // Two of the five announced body bytes are sent, so the request can never become complete.
  client.send("PUT /v1/note HTTP/1.1\r\nContent-Length: 5\r\n\r\nha");
  client.endSending();
  bool closed = false;
  // An empty answer alone would not show that the server hung up; the flag does.
  EXPECT_EQ(client.readUntilClosed(20000, &closed), "");
  EXPECT_TRUE(closed);
}

TEST_F(SyncServerTest, TheDeadlineCutsSlowClientsAndSlowHandlers) {
  std::vector<SyncServer::Reply> late;
  std::mutex mutex;
  // This handler keeps the reply and does not answer, so the 300 ms deadline has to end the
  // connection.
  const quint16 port = start(
      [&](const HTTPRequest&, SyncServer::Reply reply) {
        std::lock_guard lock(mutex);
        late.push_back(reply);
      },
      300);
  RawClient slow;
  ASSERT_TRUE(slow.connectTo(port));
  slow.send("GET /v1/hel");
  bool closed = false;
  EXPECT_EQ(slow.readUntilClosed(20000, &closed), "");
  EXPECT_TRUE(closed);

  RawClient waiting;
  ASSERT_TRUE(waiting.connectTo(port));
  waiting.send("GET /v1/hello HTTP/1.1\r\n\r\n");
  EXPECT_EQ(waiting.readUntilClosed(20000, &closed), "");
  EXPECT_TRUE(closed);
  std::lock_guard lock(mutex);
  // The slow client never completed its head, so the handler ran just for the waiting one.
  ASSERT_EQ(late.size(), 1u);
  late.front()(HTTPResponse::json(200, "{}"));  // too late: dropped quietly
}

TEST_F(SyncServerTest, ATakenPortMovesToAFreeOne) {
  // Holds a port that the system picked, so the server's request for the same one must fail.
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
  const quint16 port = start(echo(), SyncServer::defaultDeadlineMs, other.serverPort());
  EXPECT_NE(port, other.serverPort());
  EXPECT_EQ(statusOf(testing_support::exchange(port, "GET / HTTP/1.1\r\n\r\n")), 200);
}

TEST_F(SyncServerTest, WithoutAvahiItListensAndSaysWhyItIsNotVisible) {
  const quint16 port = start(echo());
  QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 2, 10000);
  EXPECT_EQ(changes[1].kind, Kind::announcement);
  EXPECT_EQ(changes[1].note, MdnsAnnouncer::noDaemonNote);
  EXPECT_EQ(statusOf(testing_support::exchange(port, "GET / HTTP/1.1\r\n\r\n")), 200);
}

TEST_F(SyncServerTest, AStoppedServerRefusesButStillSendsTheAnswerUnderWay) {
  std::vector<SyncServer::Reply> pending;
  std::mutex mutex;
  const quint16 port = start([&](const HTTPRequest&, SyncServer::Reply reply) {
    std::lock_guard lock(mutex);
    pending.push_back(reply);
  });
  RawClient client;
  ASSERT_TRUE(client.connectTo(port));
  client.send("GET /v1/hello HTTP/1.1\r\n\r\n");
  // The request has to reach the handler before stop(), otherwise no answer would be under way.
  QTRY_VERIFY_WITH_TIMEOUT(([&] {
                             std::lock_guard lock(mutex);
                             return !pending.empty();
                           }()),
                           10000);
  server->stop();
  server.reset();
  // Each try uses a fresh client, until the port refuses. The kept reply is called after that, so
  // it must work without the SyncServer object.
  QTRY_VERIFY_WITH_TIMEOUT(!RawClient().connectTo(port), 10000);
  {
    std::lock_guard lock(mutex);
    pending.front()(HTTPResponse::json(200, "{\"late\":true}"));
  }
  EXPECT_EQ(bodyOf(client.readUntilClosed(20000)), "{\"late\":true}");
}

// 200 phones at once, eight from each of 25 hosts: each is answered, and never more than 32
// connections are open.
TEST_F(SyncServerTest, ManyClientsAreAllAnsweredWithinTheSessionCap) {
  constexpr int kClients = 200;
  QObject context;
  std::vector<SyncServer::Reply> held;
  int received = 0;
  const quint16 port = start([&](const HTTPRequest&, SyncServer::Reply reply) {
    // Moves the work to the main thread, where context lives, so received and held need no lock.
    // The reply is copied because the handler's parameter is gone by the time this runs.
    QMetaObject::invokeMethod(&context, [&, reply] {
      ++received;
      held.push_back(reply);
      // Answers wait until the cap is full (or no more can come), so it is reached.
      if (int(held.size()) >= SyncServer::maxSessions || received == kClients) {
        // With a cap of 32 the 200 requests go out as six batches of 32, and the last 8 are
        // released when received reaches 200.
        for (auto& r : held) r(HTTPResponse::json(200, "{}"));
        held.clear();
      }
    });
  });

  std::atomic<int> answered{0};
  // The clients block in connect and poll, so they need a thread of their own; the main thread's
  // event loop must stay free to release the answers.
  std::thread phones([&] {
    std::vector<int> fds;
    for (int i = 0; i < kClients; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + quint32(i / SyncServer::maxPerAddress));
      ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const QByteArray r = "GET /v1/hello HTTP/1.1\r\n\r\n";
        ::send(fd, r.constData(), size_t(r.size()), MSG_NOSIGNAL);
        // Switched after connect and send, which may block; from here on recv must return at once,
        // because the loop below tries every open socket, ready or not.
        fcntl(fd, F_SETFL, O_NONBLOCK);
        fds.push_back(fd);
      } else {
        ::close(fd);
      }
    }
    std::vector<QByteArray> got(fds.size());
    std::vector<bool> open(fds.size(), true);
    for (int rounds = 0; rounds < 6000; ++rounds) {
      std::vector<pollfd> p;
      for (size_t i = 0; i < fds.size(); ++i) {
        if (open[i]) p.push_back({fds[i], POLLIN, 0});
      }
      if (p.empty()) break;
      ::poll(p.data(), p.size(), 10);
      for (size_t i = 0; i < fds.size(); ++i) {
        if (!open[i]) continue;
        char chunk[4096];
        const ssize_t n = ::recv(fds[i], chunk, sizeof chunk, 0);
        if (n > 0) {
          // An answer may come in pieces, so they are collected and judged once the server has
          // closed the connection.
          got[i].append(chunk, n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          open[i] = false;
          ::close(fds[i]);
          if (statusOf(got[i]) == 200) ++answered;
        }
      }
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (open[i]) ::close(fds[i]);
    }
  });
  QTRY_VERIFY_WITH_TIMEOUT(received == kClients, 90000);
  // Joining stops this thread's event loop, which is harmless by now: the call that counted
  // request 200 also released the last answers.
  phones.join();
  EXPECT_EQ(answered.load(), kClients);
  EXPECT_EQ(server->peakSessions(), SyncServer::maxSessions);
  QTRY_COMPARE_WITH_TIMEOUT(server->openSessions(), 0, 10000);
}

namespace {

const QByteArray kHello = "GET /v1/hello HTTP/1.1\r\n\r\n";

// Connections from `host` that send the start of a request line and then nothing.
std::vector<std::unique_ptr<RawClient>> trickle(quint16 port, const char* host, int count) {
  // The caller owns the connections and keeps them open by holding the vector.
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < count; ++i) {
    auto client = std::make_unique<RawClient>();
    EXPECT_TRUE(client->connectTo(port, host));
    client->send("GET /v1/hel");
    clients.push_back(std::move(client));
  }
  return clients;
}

}  // namespace

// Hosts that open connections and trickle their request heads cannot keep a phone out: one
// host keeps at most eight, and at the overall cap the oldest trickler makes room.
TEST_F(SyncServerTest, TricklingConnectionsCannotKeepAPhoneOut) {
  const quint16 port = start(echo(), 60000);
  {
    const auto tricklers = trickle(port, "127.0.0.1", 64);
    RawClient phone;
    ASSERT_TRUE(phone.connectTo(port, "127.0.0.2"));
    phone.send(kHello);
    EXPECT_EQ(statusOf(phone.readUntilClosed(20000)), 200);
    EXPECT_FALSE(tricklers.back()->closedByPeer());
    // The host's share, and the phone's connection lingering after its answer.
    EXPECT_LE(server->openSessions(), SyncServer::maxPerAddress + 1);
  }
  // The tricklers closed at the end of the block; the second part needs to start from an empty
  // server for its count to hold.
  QTRY_COMPARE_WITH_TIMEOUT(server->openSessions(), 0, 10000);
  {
    // Eight hosts with eight each: every host within its share, together past the cap.
    std::vector<std::vector<std::unique_ptr<RawClient>>> hosts;
    for (int h = 1; h <= 8; ++h)
      hosts.push_back(trickle(port, ("127.0.0." + QByteArray::number(h)).constData(), 8));
    RawClient phone;
    ASSERT_TRUE(phone.connectTo(port, "127.0.0.9"));
    phone.send(kHello);
    EXPECT_EQ(statusOf(phone.readUntilClosed(20000)), 200);
    // The newest trickler survives, so room was made at the old end.
    EXPECT_FALSE(hosts.back().back()->closedByPeer());
    EXPECT_LE(server->openSessions(), SyncServer::maxSessions);
  }
}

// A phone whose own host already holds eight tricklers is answered; the oldest of them goes.
TEST_F(SyncServerTest, AHostAtItsShareLosesItsOldestTrickler) {
  const quint16 port = start(echo(), 60000);
  const auto tricklers = trickle(port, "127.0.0.3", SyncServer::maxPerAddress);
  // All eight must be counted before the phone connects, so that the phone is the ninth and forces
  // one out.
  QTRY_COMPARE_WITH_TIMEOUT(server->openSessions(), SyncServer::maxPerAddress, 10000);
  RawClient phone;
  ASSERT_TRUE(phone.connectTo(port, "127.0.0.3"));
  phone.send(kHello);
  EXPECT_EQ(statusOf(phone.readUntilClosed(20000)), 200);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tricklers.front()->closedByPeer(); }, 10000));
  for (size_t i = 1; i < tricklers.size(); ++i) EXPECT_FALSE(tricklers[i]->closedByPeer()) << i;
}

// The request head has a deadline of its own; a complete head waits for its body under the
// connection's deadline.
TEST_F(SyncServerTest, AHeadNotCompleteByItsDeadlineIsClosed) {
  const quint16 port = start(echo(), 60000, 0, 300);
  RawClient slowHead, slowBody;
  // Connected before slowHead, so it has been open longer when slowHead is cut after 300 ms. Its
  // survival shows that a complete head ends the short deadline.
  ASSERT_TRUE(slowBody.connectTo(port));
  slowBody.send("PUT /v1/note HTTP/1.1\r\nContent-Length: 5\r\n\r\nha");
  ASSERT_TRUE(slowHead.connectTo(port));
  slowHead.send("GET /v1/hel");
  bool closed = false;
  EXPECT_EQ(slowHead.readUntilClosed(20000, &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_FALSE(slowBody.closedByPeer());
  slowBody.send("llo");
  EXPECT_EQ(bodyOf(slowBody.readUntilClosed(20000)), "PUT /v1/note hallo");
}
