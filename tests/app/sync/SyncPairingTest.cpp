/*
 * Checks the pairing of a phone by a six-digit code. startPairing() opens a code for 60 seconds,
 * wrong tries are counted, the fifth closes the code and locks pairing, and the right code yields
 * a token. That token goes to the secret store and the device becomes a peer in the saved state.
 * Time moves only through the fixture's clock, so expiry and lock are tested without waiting.
 */
#include <QRegularExpression>

#include "tests/app/sync/SyncFixture.h"

namespace {

class SyncPairingTest : public SyncFixture {};

// kNone covers a code that is used up, expired or cancelled, and also one dropped by a lock that
// has since ended. kLocked is the answer during the lock; the try that sets it off gets a
// different text.
const QString kWrong = QStringLiteral("Code stimmt nicht");
const QString kNone = QStringLiteral("Kein Kopplungsvorgang aktiv");
const QString kLocked = QStringLiteral("Zu viele Versuche — Code am Mac neu erzeugen.");

}  // namespace

TEST_F(SyncPairingTest, TheRightCodeAfterFourWrongOnesPairsAndStoresEverything) {
  SyncCoordinator& c = make();
  listen();
  const QString code = c.startPairing();
  ASSERT_TRUE(QRegularExpression("^\\d{6}$").match(code).hasMatch()) << code.toStdString();
  EXPECT_EQ(c.pairingCode(), code);
  EXPECT_EQ(c.pairingExpiresAt(), clock.now().addSecs(60));

  // Compared as sent: no trimming, no number reading.
  const QString other = code == "000000" ? "000001" : "000000";
  // For a code 012345 the third try is "12345x": a lenient number reader would take it for 12345.
  // Four wrong tries are the most that leave the code open.
  for (const QString& wrong : {other, " " + code, QString::number(code.toInt()) + "x", code + "0"})
    EXPECT_EQ(pairAs("P", "Handy", wrong).error(), kWrong) << wrong.toStdString();
  EXPECT_EQ(c.failedPairAttempts(), 4);
  // Bodies that are no pairing request are refused and not counted.
  for (const QByteArray& body :
       {QByteArray("kein json"), json({{"code", code}, {"deviceId", "P"}})})
    EXPECT_EQ(send("POST", "/v1/pair", body).error(), "Ungültige Anfrage");
  EXPECT_EQ(c.failedPairAttempts(), 4);

  const Answer paired = pairAs("P", "Handy", code);
  ASSERT_EQ(paired.status, 200) << paired.raw.toStdString();
  const QJsonObject o = paired.json();
  const QString token = o.value("token").toString();
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(token).hasMatch());
  // /v1/hello answers without a token and names the same device and vault as the pairing answer.
  const QJsonObject hello = send("GET", "/v1/hello").json();
  for (const char* key : {"deviceId", "deviceName", "vaultId"})
    EXPECT_EQ(o.value(key), hello.value(key));

  EXPECT_EQ(c.pairingCode(), std::nullopt);
  EXPECT_EQ(c.pairingExpiresAt(), std::nullopt);
  EXPECT_EQ(c.message(), "Handy gekoppelt.");
  EXPECT_EQ(SyncKeychain::decode(tokens.items().value(SyncKeychain::account))->value("P"), token);
  const SyncStateStore saved = SyncStateStore::load(stateFilePath());
  ASSERT_TRUE(saved.peers.contains("P"));
  EXPECT_EQ(saved.peers["P"].deviceName, "Handy");
  EXPECT_EQ(send("GET", "/v1/manifest", {}, token).status, 200);
  // The code is used up.
  EXPECT_EQ(pairAs("Q", "Zweites", code).error(), kNone);
}

// An expired code is treated as if none were open, so a late try does not count towards the lock.
TEST_F(SyncPairingTest, ACodeExpiresAfterSixtySecondsWithoutCounting) {
  SyncCoordinator& c = make();
  listen();
  QString code = c.startPairing();
  clock.advanceSecs(61);
  EXPECT_FALSE(c.pairingIsOpen());
  const Answer late = pairAs("P", "Handy", code);
  EXPECT_EQ(late.status, 403);
  EXPECT_EQ(late.error(), kNone);
  EXPECT_EQ(c.failedPairAttempts(), 0);
  EXPECT_EQ(c.pairingCode(), code);  // stays, but is no longer accepted

  code = c.startPairing();
  // One second before the limit the code still works, while 61 seconds above was too late.
  clock.advanceSecs(59);
  EXPECT_EQ(pairAs("P", "Handy", code).status, 200);

  // Cancelling in the views closes it as well.
  code = c.startPairing();
  c.cancelPairing();
  EXPECT_EQ(pairAs("Q", "Tablet", code).error(), kNone);
}

TEST_F(SyncPairingTest, TheFifthWrongCodeLocksPairingFiveMinutes) {
  SyncCoordinator& c = make();
  listen();
  const QString code = c.startPairing();
  const QString wrong = code == "123456" ? "654321" : "123456";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pairAs("P", "Handy", wrong).status, 403);
  // The fifth wrong try is answered with 429 and also drops the code, so the right one is useless
  // from here on.
  const Answer fifth = pairAs("P", "Handy", wrong);
  EXPECT_EQ(fifth.status, 429);
  EXPECT_EQ(fifth.error(), "Zu viele Fehlversuche — Kopplung abgebrochen.");
  EXPECT_EQ(c.pairingCode(), std::nullopt);

  const Answer locked = pairAs("P", "Handy", code);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.error(), kLocked);
  // The lock lasts 300 seconds: at 299 it still holds, at 301 it is over. The old code stays
  // dropped, so the answer changes to "no pairing active" and not to success.
  clock.advanceSecs(299);
  EXPECT_EQ(pairAs("P", "Handy", code).error(), kLocked);
  clock.advanceSecs(2);
  EXPECT_EQ(pairAs("P", "Handy", code).error(), kNone);

  // A new code lifts a lock at once and counts from zero.
  const QString fresh = c.startPairing();
  EXPECT_EQ(c.pairingLockedUntil(), std::nullopt);
  // Refused as merely wrong, which shows that the earlier five tries no longer count.
  EXPECT_EQ(pairAs("P", "Handy", fresh == "123456" ? "654321" : "123456").error(), kWrong);
  EXPECT_EQ(pairAs("P", "Handy", fresh).status, 200);
}

TEST_F(SyncPairingTest, PairingAgainReplacesTheTokenAndKeepsThePeersMemory) {
  SyncCoordinator& c = make();
  listen();
  const QString first = pair("P", "Handy");
  // Stands for what earlier syncs left behind. Losing it on a second pairing would make known
  // notes look new.
  c.changeState([](SyncStateStore& s) { s.peers["P"].baselines.insert("main", "h"); });
  const QString second = pair("P", "Neues Handy");
  EXPECT_NE(first, second);
  // A device has one token at a time, so the first stops working as soon as the second is issued.
  EXPECT_EQ(send("GET", "/v1/manifest", {}, first).status, 401);
  EXPECT_EQ(send("GET", "/v1/manifest", {}, second).status, 200);
  EXPECT_EQ(c.state().peers["P"].deviceName, "Neues Handy");
  EXPECT_EQ(c.state().peers["P"].baselines.value("main"), "h");

  pair("Q", "Tablet");
  EXPECT_TRUE(SyncStateStore::load(stateFilePath()).peers["Q"].baselines.isEmpty());
  // Three pairings, but only two devices.
  EXPECT_EQ(SyncKeychain::decode(tokens.items().value(SyncKeychain::account))->size(), 2);
}

TEST_F(SyncPairingTest, AFailedKeychainStoreAddsNoPeerAndLeavesTheCodeOpen) {
  SyncCoordinator& c = make();
  listen();
  const QString code = c.startPairing();
  // The token has to be stored before the peer is added. A peer without a stored token could not
  // get in after a restart, so a failed write must leave no trace in the state or in the tokens
  // held in memory.
  tokens.setFailWrites(true);
  const Answer failed = pairAs("P", "Handy", code);
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.error(), SyncCoordinator::pairingNotStoredMessage);
  EXPECT_EQ(c.message(), SyncCoordinator::pairingNotStoredMessage);
  EXPECT_FALSE(c.state().peers.contains("P"));
  EXPECT_FALSE(c.tokens()->contains("P"));
  EXPECT_TRUE(c.pairingIsOpen());

  // The code was not used up by the failure, so the phone can try again with the same one.
  tokens.setFailWrites(false);
  EXPECT_EQ(pairAs("P", "Handy", code).status, 200);
  EXPECT_TRUE(c.state().peers.contains("P"));
}

TEST_F(SyncPairingTest, InScreenshotModeATokenLivesForTheRunOnly) {
  QProcessEnvironment env;
  // Passed to the coordinator as an option, so the environment of the test process is not touched.
  env.insert("VELLASTRO_SHOTS", aux.path() + "/shots");
  make(env);
  listen();
  // Counted after the start, so that only a write made by the pairing itself could change it.
  const int writes = tokens.writeCount();
  const QString token = pair();
  EXPECT_EQ(send("GET", "/v1/manifest", {}, token).status, 200);
  EXPECT_EQ(tokens.writeCount(), writes);
}
