/*
 * Drives a SyncCoordinator over real sockets, from its creation through pairing tokens, routing
 * and unpairing to switching off and moving the vault. A test first fills the in-memory secret
 * store, then calls make() and then listen(), which starts the server and gives the port for raw
 * HTTP requests. Tokens are read at the start and kept in memory, so what the store holds and what
 * the coordinator accepts can differ; several tests look at just that gap.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/sync/SyncCoordinator.h"
#include "app/sync/SyncKeychain.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "platform/MdnsAnnouncer.h"
#include "platform/SyncServer.h"
#include "tests/app/state/AppStateFixture.h"
#include "tests/support/RawClient.h"

using testing_support::bodyOf;
using testing_support::statusOf;
using Kind = SyncCoordinator::Status::Kind;

namespace {

// Stands in the store for P; requests carrying 64 times "b" are the unknown token.
const QString kToken = QString(64, 'a');

// Leaves out the Authorization header when no token is given, which is how the tests ask without
// being paired.
QByteArray get(const QString& path, const QString& token = {}) {
  QByteArray r = "GET " + path.toUtf8() + " HTTP/1.1\r\n";
  if (!token.isEmpty()) r += "Authorization: Bearer " + token.toUtf8() + "\r\n";
  return r + "\r\n";
}

// Header name and scheme are in lower case here, unlike in get(). As unpairing succeeds with them,
// the tests also show that the server takes either spelling.
QByteArray post(const QString& path, const QString& token = {}) {
  QByteArray r = "POST " + path.toUtf8() + " HTTP/1.1\r\nContent-Length: 0\r\n";
  if (!token.isEmpty()) r += "authorization: bearer " + token.toUtf8() + "\r\n";
  return r + "\r\n";
}

class SyncCoordinatorTest : public AppStateFixture {
 protected:
  // The bus address leads nowhere, so the announcer finds no daemon whatever runs on the machine.
  // Port 0 lets the system pick a free port, which keeps parallel runs apart.
  void SetUp() override {
    AppStateFixture::SetUp();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tamblix-test-bus");
    settings->setSyncPort(0);
    start();
  }
  // The coordinator goes first because it works on the state of the base fixture. Its server
  // threads may still be ending after that, so the base is torn down only when none is left.
  void TearDown() override {
    coordinator.reset();
    QTRY_COMPARE_WITH_TIMEOUT(SyncServer::runningThreads(), 0, 30000);
    AppStateFixture::TearDown();
  }

  SyncCoordinator& make(QProcessEnvironment environment = {}) {
    SyncCoordinator::Options o;
    o.settings = settings.get();
    o.tokenStore = &tokens;
    o.environment = environment;
    coordinator = std::make_unique<SyncCoordinator>(*state, o);
    return *coordinator;
  }

  // Pairs a phone the way the pairing endpoint leaves it: a peer and a stored token.
  void pairedPhone(const QString& id = "P") {
    // The store holds one JSON object for all devices, with peer ids as keys and tokens as values.
    // Tests that look at the peer's entry in the state insert it themselves.
    tokens.write(SyncKeychain::account, "{\"" + id + "\":\"" + kToken + "\"}");
  }

  // Waits until the status says listening, since only then is the port known; the configured one
  // is 0.
  quint16 listen() {
    coordinator->start();
    EXPECT_TRUE(waitUntil([&] { return coordinator->status().kind == Kind::listening; }, 10000))
        << coordinator->status().text.toStdString();
    return coordinator->status().port;
  }

  QString stateFile() const { return aux.path() + "/support/sync-state.json"; }

  // Declared before the coordinator, which keeps a pointer to it, so that it is destroyed after
  // it.
  MemorySecretStore tokens;
  std::unique_ptr<SyncCoordinator> coordinator;
};

}  // namespace

TEST_F(SyncCoordinatorTest, CreationWritesAFreshStateForTheVaultAndStaysOff) {
  SyncCoordinator& c = make();
  EXPECT_EQ(c.status(), SyncCoordinator::Status::off());
  const auto saved = SyncStateStore::fromJson(*Files::read(stateFile()));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->vaultRootPath, LibraryMigration::canonical(vault.root()));
  EXPECT_EQ(*saved, c.state());
  // No value means the tokens have not been read; an empty map would mean they were read and none
  // exist.
  EXPECT_EQ(c.tokens(), std::nullopt);
}

TEST_F(SyncCoordinatorTest, HelloAnswersWithoutATokenAndRoutingRefusesTheRest) {
  pairedPhone();
  make();
  const quint16 port = listen();

  // The query does not take part in the routing, so "?x=1" still reaches hello.
  const QByteArray hello = testing_support::exchange(port, get("/v1/hello?x=1"));
  EXPECT_EQ(statusOf(hello), 200);
  const QJsonObject o = QJsonDocument::fromJson(bodyOf(hello)).object();
  EXPECT_EQ(o.value("protocol").toInt(), 1);
  EXPECT_EQ(o.value("deviceId").toString(), coordinator->state().deviceId);
  EXPECT_EQ(o.value("deviceName").toString(), coordinator->state().deviceName);
  EXPECT_EQ(o.value("vaultId").toString(), coordinator->state().vaultId);

  struct Case {
    QByteArray request;
    int status;
    QString message;
  };
  // An unknown endpoint gives 404 with or without a token; 401 is kept for paths that exist.
  // Method, case and a trailing slash all count, so POST to hello, "/V1/hello" and "/v1/hello/"
  // are unknown.
  const QList<Case> cases{
      {post("/v1/unpair"), 401, "Nicht gekoppelt"},
      {post("/v1/unpair", QString(64, 'b')), 401, "Nicht gekoppelt"},
      {get("/v1/nothing", kToken), 404, "Unbekannter Endpunkt"},
      {get("/v1/nothing"), 404, "Unbekannter Endpunkt"},
      {post("/v1/hello"), 404, "Unbekannter Endpunkt"},
      {get("/v1/unpair", kToken), 404, "Unbekannter Endpunkt"},
      {get("/v1/hello/"), 404, "Unbekannter Endpunkt"},
      {get("/V1/hello"), 404, "Unbekannter Endpunkt"},
  };
  for (const Case& c : cases) {
    const QByteArray answer = testing_support::exchange(port, c.request);
    EXPECT_EQ(statusOf(answer), c.status) << c.request.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(bodyOf(answer)).object().value("error").toString(),
              c.message);
  }
}

TEST_F(SyncCoordinatorTest, APhoneUnpairsItselfAndIsRefusedAfterwards) {
  // A second device is stored as well, to show that unpairing P rewrites the entry without losing
  // Q.
  tokens.write(SyncKeychain::account,
               "{\"P\":\"" + kToken + "\",\"Q\":\"" + QString(64, 'c') + "\"}");
  SyncCoordinator& c = make();
  c.changeState([](SyncStateStore& s) {
    s.peers.insert("P", SyncPeer{"P", "Handy", {}, {}, {}, {}, {}, {}});
  });
  const quint16 port = listen();

  const QByteArray answer = testing_support::exchange(port, post("/v1/unpair", kToken));
  EXPECT_EQ(statusOf(answer), 200);
  EXPECT_EQ(bodyOf(answer), "{}");
  EXPECT_FALSE(c.state().peers.contains("P"));
  EXPECT_EQ(c.message(), QString::fromUtf8("Gerät entkoppelt."));
  EXPECT_EQ(tokens.items().value(SyncKeychain::account), "{\"Q\":\"" + QString(64, 'c') + "\"}");
  EXPECT_FALSE(SyncStateStore::load(stateFile()).peers.contains("P"));
  // The same token again now gets a 401, as it was dropped with the unpairing.
  EXPECT_EQ(statusOf(testing_support::exchange(port, post("/v1/unpair", kToken))), 401);
}

TEST_F(SyncCoordinatorTest, AnUnreadableKeychainRefusesEveryTokenUntilAStartReadsIt) {
  pairedPhone();
  tokens.setAvailable(false);
  SyncCoordinator& c = make();
  quint16 port = listen();
  QTRY_COMPARE(c.message(), SyncCoordinator::keychainUnreachableMessage);
  EXPECT_EQ(c.tokens(), std::nullopt);
  // The token is the right one, but it could not be read, so it is refused like an unknown one.
  EXPECT_EQ(statusOf(testing_support::exchange(port, post("/v1/unpair", kToken))), 401);

  tokens.setAvailable(true);
  c.start();  // already listening: only the tokens are read again
  QTRY_VERIFY(c.tokens().has_value());
  EXPECT_EQ(c.status().port, port);
  EXPECT_EQ(statusOf(testing_support::exchange(port, post("/v1/unpair", kToken))), 200);
}

TEST_F(SyncCoordinatorTest, AFailedKeychainWriteOnUnpairIsToldAndTheTokenIsRefused) {
  pairedPhone();
  SyncCoordinator& c = make();
  const quint16 port = listen();
  QTRY_VERIFY(c.tokens().has_value());
  // The writes fail only after the tokens were read. The phone still gets its 200 and the token is
  // refused from then on, although the store could not be updated; the message tells the user.
  tokens.setFailWrites(true);
  EXPECT_EQ(statusOf(testing_support::exchange(port, post("/v1/unpair", kToken))), 200);
  EXPECT_TRUE(c.message()->contains(QString::fromUtf8("Schlüsselbund nicht erreichbar")));
  EXPECT_EQ(statusOf(testing_support::exchange(port, post("/v1/unpair", kToken))), 401);
}

TEST_F(SyncCoordinatorTest, SwitchingOffAndOnKeepsTheTokensAndDropsTheListener) {
  pairedPhone();
  SyncCoordinator& c = make();
  const quint16 first = listen();
  QTRY_COMPARE(c.announcement(), MdnsAnnouncer::noDaemonNote);
  // A second start while listening must not open another port.
  c.start();
  EXPECT_EQ(c.status().port, first);

  c.stop();
  EXPECT_EQ(c.status(), SyncCoordinator::Status::off());
  EXPECT_EQ(c.announcement(), std::nullopt);
  // Tried repeatedly, because the port may close a little after stop() returns.
  QTRY_VERIFY_WITH_TIMEOUT(!testing_support::RawClient().connectTo(first), 10000);

  tokens.setAvailable(false);  // a second start must not need the keychain
  const quint16 second = listen();
  EXPECT_EQ(statusOf(testing_support::exchange(second, post("/v1/unpair", kToken))), 200);
}

TEST_F(SyncCoordinatorTest, StopWhileAnAnswerIsUnderWayStillSendsIt) {
  pairedPhone();
  SyncCoordinator& c = make();
  c.changeState([](SyncStateStore& s) {
    s.peers.insert("P", SyncPeer{"P", "Handy", {}, {}, {}, {}, {}, {}});
  });
  const quint16 port = listen();
  QTRY_VERIFY(c.tokens().has_value());
  testing_support::RawClient client;
  ASSERT_TRUE(client.connectTo(port));
  client.send(post("/v1/unpair", kToken));
  // The peer goes at once; the answer waits for the keychain's worker.
  QTRY_VERIFY_WITH_TIMEOUT(!c.state().peers.contains("P"), 10000);
  c.stop();
  const QByteArray answer = client.readUntilClosed(20000);
  EXPECT_EQ(statusOf(answer), 200);
  EXPECT_EQ(bodyOf(answer), "{}");
}

TEST_F(SyncCoordinatorTest, AMovedVaultRenewsTheVaultIdentity) {
  SyncCoordinator& c = make();
  const QString vaultId = c.state().vaultId;
  // Nothing has moved yet, so this call must neither renew the id nor show a message.
  c.storageChanged();
  EXPECT_EQ(c.message(), std::nullopt);
  EXPECT_EQ(c.state().vaultId, vaultId);

  const QString moved = vault.mkdir("Umzug");
  useFolders(moved);
  state->applyStorageSettings();
  c.storageChanged();
  // The new id is also saved at once, so it holds after a restart.
  EXPECT_NE(c.state().vaultId, vaultId);
  EXPECT_EQ(c.message(),
            QString::fromUtf8("Speicherort gewechselt — beim nächsten Sync wird neu abgeglichen."));
  EXPECT_EQ(SyncStateStore::load(stateFile()).vaultId, c.state().vaultId);
}

TEST_F(SyncCoordinatorTest, ScreenshotModeNeverTouchesTheKeychain) {
  pairedPhone();
  QProcessEnvironment env;
  env.insert("VELLASTRO_SHOTS", aux.path() + "/shots");
  SyncCoordinator& c = make(env);
  EXPECT_EQ(c.keychain(), nullptr);
  // Here the tokens are an empty map and not missing: they count as read, and nobody is paired.
  EXPECT_EQ(c.tokens(), (QHash<QString, QString>{}));
  // Counted after pairedPhone() has written, so only writes by the coordinator would raise it.
  const int writes = tokens.writeCount();
  const quint16 port = listen();
  EXPECT_EQ(statusOf(testing_support::exchange(port, post("/v1/unpair", kToken))), 401);
  c.unpair("P");
  EXPECT_EQ(tokens.writeCount(), writes);
  EXPECT_EQ(c.message(), QString::fromUtf8("Gerät entkoppelt."));
}
