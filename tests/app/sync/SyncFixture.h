/*
 * Runs a real coordinator with its server on the loopback address and speaks to it over raw HTTP,
 * so that tests see what a phone would see. A test writes its files, calls make() and then
 * listen(), which fills in the port that send() needs. The token store, settings and clock belong
 * to the fixture, so a test can change them under a running coordinator.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "app/sync/SyncCoordinator.h"
#include "app/sync/SyncKeychain.h"
#include "platform/SyncServer.h"
#include "tests/app/state/AppStateFixture.h"
#include "tests/support/RawClient.h"

// A coordinator over a temporary vault whose server listens on 127.0.0.1, and a phone
// speaking to it through the raw client. No Avahi: the system bus is pointed nowhere.
class SyncFixture : public AppStateFixture {
 protected:
  // A body that is no JSON object gives an empty object, so error() is then an empty string rather
  // than a crash.
  struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray raw;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString error() const { return json().value("error").toString(); }
  };

  void SetUp() override {
    AppStateFixture::SetUp();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tamblix-test-bus");
    // Port 0 lets the system choose a free port, which listen() reads back from the status.
    settings->setSyncPort(0);
  }
  void TearDown() override {
    // The coordinator refers to the state and settings, so it goes first, and the server threads
    // must have ended before the base fixture takes those down.
    coordinator.reset();
    QTRY_COMPARE_WITH_TIMEOUT(SyncServer::runningThreads(), 0, 30000);
    AppStateFixture::TearDown();
  }

  // The state (files written before it) and a coordinator on the fixture's clock.
  SyncCoordinator& make(QProcessEnvironment environment = {}) {
    if (!state) start();
    SyncCoordinator::Options o;
    o.settings = settings.get();
    o.tokenStore = &tokens;
    o.environment = environment;
    o.now = clock.clock();
    coordinator = std::make_unique<SyncCoordinator>(*state, o);
    return *coordinator;
  }

  quint16 listen() {
    coordinator->start();
    // Starting is asynchronous: the port is read only once the server listens, and tokens() has no
    // value until the stored tokens are there.
    EXPECT_TRUE(waitUntil(
        [&] { return coordinator->status().kind == SyncCoordinator::Status::Kind::listening; },
        10000));
    port = coordinator->status().port;
    EXPECT_TRUE(waitUntil([&] { return coordinator->tokens().has_value(); }, 10000));
    return port;
  }

  // Only the values are escaped, so id=page/private becomes ?id=page%2Fprivate.
  static QString target(const QString& path, const QList<std::pair<QString, QString>>& query) {
    QString t = path;
    for (qsizetype i = 0; i < query.size(); ++i) {
      t += (i == 0 ? "?" : "&") + query[i].first + "=" +
           QString::fromLatin1(QUrl::toPercentEncoding(query[i].second));
    }
    return t;
  }

  // The target goes out as given, which lets a test send odd paths. An empty token leaves out the
  // Authorization header.
  Answer send(const QString& method, const QString& target, const QByteArray& body = {},
              const QString& token = {}) {
    QByteArray r = method.toUtf8() + " " + target.toUtf8() + " HTTP/1.1\r\n";
    if (!token.isEmpty()) r += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QByteArray raw = testing_support::exchange(port, r);
    return {testing_support::statusOf(raw), testing_support::bodyOf(raw), raw};
  }
  static QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
  }

  Answer pairAs(const QString& deviceId, const QString& name, const QString& code) {
    return send("POST", "/v1/pair",
                json({{"code", code}, {"deviceId", deviceId}, {"deviceName", name}}));
  }
  // Pairs through the real code flow; the phone's token.
  QString pair(const QString& deviceId = "P", const QString& name = "Handy") {
    // The code comes straight from the coordinator. If pairing fails, the returned token is empty.
    const QString code = coordinator->startPairing();
    const Answer a = pairAs(deviceId, name, code);
    EXPECT_EQ(a.status, 200) << a.raw.toStdString();
    return a.json().value("token").toString();
  }

  QString stateFilePath() const { return aux.path() + "/support/sync-state.json"; }

  // Declared before the coordinator, which keeps a pointer to it, and so destroyed after it.
  MemorySecretStore tokens;
  std::unique_ptr<SyncCoordinator> coordinator;
  quint16 port = 0;
};
