/*
 * Covers the sync state from loading or creating it, through JSON and back, to saving it and tying
 * it to a vault folder. toJson and fromJson are checked as a pair, on the value and on the bytes,
 * while load and save add the file rules on top. The file tests work inside a TempVault, and a
 * FixedClock gives a known date to the names of files put aside. SyncDates::fromReference supplies
 * the moments, in seconds that the JSON holds as plain numbers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/sync/SyncStateStore.h"
#include "tests/support/TestSupport.h"

using testing_support::TempVault;

namespace {

// A version 4 UUID in capitals: the fixed 4 opens the third group.
const QRegularExpression kUuid("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}$");

SyncConflict conflict(const QString& id) {
  return {id, "N", "local", "remote", "lh", "rh", SyncDates::fromReference(10.5)};
}

QJsonObject objectOf(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace

TEST(SyncStateStore, AMissingFileOrEmptyObjectGivesAFreshState) {
  TempVault vault;
  for (const QString& path :
       {vault.path("missing.json"), vault.write("empty.json", QByteArray("{}"))}) {
    const SyncStateStore s = SyncStateStore::load(path);
    EXPECT_TRUE(kUuid.match(s.deviceId).hasMatch()) << s.deviceId.toStdString();
    EXPECT_TRUE(kUuid.match(s.vaultId).hasMatch());
    EXPECT_NE(s.deviceId, s.vaultId);
    EXPECT_EQ(s.deviceName, SyncStateStore::defaultDeviceName());
    EXPECT_EQ(s.vaultRootPath, std::nullopt);
    EXPECT_TRUE(s.peers.isEmpty());
  }
}

TEST(SyncStateStore, PeersTakeDefaultsButWrongTypesRejectTheFile) {
  TempVault vault;
  // Fields left out take defaults, for the peer as well. A lastSyncAt of 0 is a real moment, the
  // start of 2001 in UTC, and not a missing value.
  const SyncStateStore named = SyncStateStore::load(vault.write(
      "a.json", QByteArray(R"({"deviceId":"D","peers":{"P":{"deviceId":"P","lastSyncAt":0}}})")));
  EXPECT_EQ(named.deviceId, "D");
  EXPECT_EQ(named.peers.value("P").deviceName, QString::fromUtf8("Gerät"));
  EXPECT_EQ(named.peers.value("P").lastSyncAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));

  // A single wrong value deep inside, such as the number 1 as a baseline hash, rejects the whole
  // file; so does a peer without its deviceId.
  const QList<QByteArray> rejected{
      R"({"deviceId":"D","peers":{"P":{"deviceName":"x"}}})",
      R"({"deviceId":5})",
      R"({"deviceId":"D","peers":[]})",
      R"({"deviceId":"D","peers":{"P":{"deviceId":"P","conflicts":[{"noteId":"n"}]}}})",
      R"({"deviceId":"D","peers":{"P":{"deviceId":"P","lastSyncAt":"heute"}}})",
      R"({"deviceId":"D","peers":{"P":{"deviceId":"P","baselines":{"a":1}}}})",
      "not json"};
  for (const QByteArray& json : rejected) {
    EXPECT_EQ(SyncStateStore::fromJson(json), std::nullopt) << json.toStdString();
    // fromJson says no with std::nullopt, but load still hands out a state; an id other than D
    // shows that the rejected file's id was not kept.
    EXPECT_NE(SyncStateStore::load(vault.write("r.json", json)).deviceId, "D");
  }
}

TEST(SyncStateStore, WritesCompactlyAndReadsBackTheSameValue) {
  SyncStateStore s{"D", "Büro", "V", std::nullopt, {}};
  SyncPeer bare;
  bare.deviceId = "P";
  s.peers.insert("P", bare);
  const QJsonObject written = objectOf(s.toJson());
  EXPECT_FALSE(written.contains("vaultRootPath"));
  const QJsonObject peer = written.value("peers").toObject().value("P").toObject();
  // Unset optional fields are left out of the JSON, while empty maps and lists are still written.
  EXPECT_FALSE(peer.contains("lastSyncAt") || peer.contains("lastRoundId") ||
               peer.contains("remoteVaultId"));
  EXPECT_TRUE(peer.value("baselines").isObject());
  EXPECT_TRUE(peer.value("conflicts").isArray() && peer.value("forcePush").isArray());
  EXPECT_FALSE(s.toJson().contains('\n'));

  SyncPeer full{"Q",
                "Handy",
                "RV",
                {{"main", "h"}},
                {conflict("main")},
                {"page/work"},
                SyncDates::fromReference(1234.25),
                "round"};
  s.peers.insert("Q", full);
  s.vaultRootPath = "/v";
  EXPECT_EQ(SyncStateStore::fromJson(s.toJson()), s);
  EXPECT_EQ(
      objectOf(s.toJson()).value("peers").toObject().value("Q").toObject().value("lastSyncAt"),
      1234.25);
}

// The state is written by hand: its bytes must stay those files have always held, and every
// kind of character must come back as it went in.
TEST(SyncStateStore, WritesTheBytesOfEarlierFilesForEveryKindOfCharacter) {
  SyncStateStore small{"D", "N", "V", std::nullopt, {}};
  small.peers.insert("P", SyncPeer{"P",
                                   "Tab\there \"Ä\"",
                                   std::nullopt,
                                   {{"a\\b", "h"}},
                                   {},
                                   {"x"},
                                   SyncDates::fromReference(0.5),
                                   std::nullopt});
  // Keys stand in alphabetical order and Ä as its raw UTF-8 bytes C3 84. Those bytes need an
  // ordinary literal between the raw ones, since a raw literal would keep \xc3 as four characters.
  EXPECT_EQ(small.toJson(),
            QByteArray(R"({"deviceId":"D","deviceName":"N","peers":{"P":{"baselines":{"a\\b":"h"},)"
                       R"("conflicts":[],"deviceId":"P","deviceName":"Tab\there \")"
                       "\xc3\x84"
                       R"(\"","forcePush":["x"],"lastSyncAt":0.5}},"vaultId":"V"})"));

  // Every control character, quote and backslash, multi-byte text, a pair of surrogates, lone
  // surrogates, and keys of every length of UTF-8.
  QString every;
  // Starts at NUL, so a writer that treats text as zero-terminated would cut the string at once.
  for (char16_t u = 0; u < 0x80; ++u) every += QChar(u);
  every += QString::fromUtf8("ä é ß € \u2028 \uffff \U0001F600");
  // UTF-8 has no form for half a surrogate pair; written out without an escape, these would not
  // come back as they were.
  const QString loneHigh = QString(QChar(0xD83D)) + "x";
  const QString loneLow = QString(QChar(0xDE00));
  SyncStateStore s{every, "Ä/\"\\", "V\n", every, {}};
  SyncPeer peer{every, loneHigh, loneLow, {}, {}, {every, loneLow}, {}, every};
  // Keys need the same escaping as values, hence the quote, the control character and the mix of
  // one to four UTF-8 bytes per character.
  for (const QString& key : {QString("Zebra"), QString::fromUtf8("Äpfel"),
                             QString::fromUtf8("a\u0308"), QString::fromUtf8("\U0001F600"),
                             QString::fromUtf8("\u00ff"), QString("a\"b"), QString("\x01"), every})
    peer.baselines.insert(key, key + "#");
  // Fractions such as .125 and .5 are exact both in binary and in whole milliseconds, so the dates
  // can be compared for equality. The negative value lies before the reference date.
  peer.conflicts = {SyncConflict{every, loneHigh, "line\r\nnext\t\b\f", "", "lh", every,
                                 SyncDates::fromReference(-1234567.125)}};
  // Needs ten digits: a six-digit format would shorten it to 7.88918e+08 and move the date.
  peer.lastSyncAt = SyncDates::fromReference(788918400.5);
  s.peers.insert(every, peer);
  s.peers.insert("Q", SyncPeer{"Q", "q", {}, {}, {}, {}, {}, {}});

  const QByteArray written = s.toJson();
  EXPECT_EQ(SyncStateStore::fromJson(written), s);
  QJsonParseError error;
  const QJsonDocument parsed = QJsonDocument::fromJson(written, &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  // Qt's compact writer, given the parsed document, must produce the same bytes, which checks key
  // order, escapes and number format in one go.
  EXPECT_EQ(parsed.toJson(QJsonDocument::Compact), written);
}

TEST(SyncStateStore, FileLocationFollowsTheEnvironment) {
  QProcessEnvironment env;
  // By default the file sits beside the state file; the variable, when set, gives the full path
  // and the state file's folder no longer matters.
  EXPECT_EQ(SyncStateStore::fileLocation("/a/b/state.json", env), "/a/b/sync-state.json");
  env.insert("VELLASTRO_SYNCSTATE", "/x/y.json");
  EXPECT_EQ(SyncStateStore::fileLocation("/a/b/state.json", env), "/x/y.json");
}

TEST(SyncStateStore, SavingCreatesFoldersAndKeepsAnUnreadableFileAside) {
  TempVault vault;
  const testing_support::FixedClock clock(testing_support::local(2026, 4, 5));
  SyncStateStore s{"D", "N", "V", std::nullopt, {}};
  const QString deep = vault.path("new/folder/sync-state.json");
  s.save(deep, clock.clock());
  EXPECT_EQ(SyncStateStore::load(deep), s);

  const QString path = vault.write("sync-state.json", QByteArray("{broken"));
  // A copy put aside earlier on the same day must survive, so the new one has to move on to the
  // suffix -2.
  vault.write("sync-state.json.corrupt-2026-04-05", QByteArray("earlier"));
  s.save(path, clock.clock());
  EXPECT_EQ(SyncStateStore::load(path), s);
  EXPECT_EQ(vault.read("sync-state.json.corrupt-2026-04-05"), "earlier");
  EXPECT_EQ(vault.read("sync-state.json.corrupt-2026-04-05-2"), "{broken");

  // A readable, valid file is simply replaced.
  s.deviceName = "M";
  s.save(path, clock.clock());
  EXPECT_FALSE(vault.exists("sync-state.json.corrupt-2026-04-05-3"));
  EXPECT_EQ(SyncStateStore::load(path).deviceName, "M");
}

// Our own last save is not read again, but a file someone else wrote over it right after is.
TEST(SyncStateStore, AFileChangedOutsideAfterOurSaveIsStillKeptAside) {
  TempVault vault;
  const testing_support::FixedClock clock(testing_support::local(2026, 4, 5));
  SyncStateStore s{"D", "N", "V", std::nullopt, {}};
  const QString path = vault.path("sync-state.json");
  s.save(path, clock.clock());
  // Path, state and clock are the same for both saves, so only the file itself can tell that
  // something came between.
  vault.write("sync-state.json", QByteArray("{broken"));
  s.save(path, clock.clock());
  EXPECT_EQ(vault.read("sync-state.json.corrupt-2026-04-05"), "{broken");
  EXPECT_EQ(SyncStateStore::load(path), s);
}

TEST(SyncStateStore, AFailedSaveLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempVault vault;
  const QString path = vault.write("ro/sync-state.json", QByteArray(R"({"deviceId":"OLD"})"));
  // Without write permission on the folder no file in it can be created or renamed, so a save by
  // way of a temporary fails before it touches the old one.
  QFile::setPermissions(vault.path("ro"), QFile::ReadOwner | QFile::ExeOwner);
  SyncStateStore{"D", "N", "V", std::nullopt, {}}.save(path);
  QFile::setPermissions(vault.path("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(vault.read("ro/sync-state.json"), R"({"deviceId":"OLD"})");
}

TEST(SyncStateStore, VaultIdentityFollowsTheResolvedRoot) {
  TempVault vault;
  vault.mkdir("vault");
  vault.mkdir("other");
  QFile::link(vault.path("vault"), vault.path("link"));
  SyncStateStore s{"D", "N", "V", std::nullopt, {}};
  SyncPeer peer{"P",
                "Handy",
                "RV",
                {{"main", "h"}},
                {conflict("main")},
                {"main"},
                SyncDates::fromReference(5),
                "r1"};
  s.peers.insert("P", peer);

  // The state has no root yet, so the first call only records the resolved path, keeps the id V
  // and returns false.
  EXPECT_FALSE(s.syncVaultIdentity(vault.path("vault")));
  EXPECT_EQ(s.vaultRootPath, QDir(vault.path("vault")).canonicalPath());
  // A link and a path with .. resolve to the recorded folder, so neither counts as a change.
  EXPECT_FALSE(s.syncVaultIdentity(vault.path("link")));
  EXPECT_FALSE(s.syncVaultIdentity(vault.path("other/../vault")));
  EXPECT_EQ(s.vaultId, "V");

  // A different folder gives a new vaultId. Baselines and remoteVaultId go, since hashes agreed
  // for the old folder say nothing about this one; conflicts, forcePush and the data of the last
  // round stay.
  EXPECT_TRUE(s.syncVaultIdentity(vault.path("other")));
  EXPECT_NE(s.vaultId, "V");
  EXPECT_TRUE(kUuid.match(s.vaultId).hasMatch());
  const SyncPeer& after = s.peers["P"];
  EXPECT_TRUE(after.baselines.isEmpty());
  EXPECT_EQ(after.remoteVaultId, std::nullopt);
  EXPECT_EQ(after.conflicts, peer.conflicts);
  EXPECT_EQ(after.forcePush, peer.forcePush);
  EXPECT_EQ(after.lastSyncAt, peer.lastSyncAt);
  EXPECT_EQ(after.lastRoundId, peer.lastRoundId);
  EXPECT_EQ(s.deviceId, "D");
}

TEST(SyncStateStore, CountsConflictsAndNamesTheDevice) {
  SyncStateStore s{"D", "N", "V", std::nullopt, {}};
  EXPECT_EQ(s.openConflictCount(), 0);
  s.peers.insert("A", SyncPeer{"A", "a", {}, {}, {conflict("x"), conflict("y")}, {}, {}, {}});
  s.peers.insert("B", SyncPeer{"B", "b", {}, {}, {conflict("z")}, {}, {}, {}});
  EXPECT_EQ(s.openConflictCount(), 3);

  EXPECT_EQ(SyncStateStore::deviceNameFromHost(QByteArray("studio.local")), "studio");
  EXPECT_EQ(SyncStateStore::deviceNameFromHost(QByteArray(".local")), "Mac");
  // The text .local goes wherever it stands, not just at the end, so a.localb becomes ab. If
  // nothing is left, or there is no host name, the name is Mac.
  EXPECT_EQ(SyncStateStore::deviceNameFromHost(QByteArray("a.localb")), "ab");
  EXPECT_EQ(SyncStateStore::deviceNameFromHost(QByteArray("")), "Mac");
  EXPECT_EQ(SyncStateStore::deviceNameFromHost(std::nullopt), "Mac");
  EXPECT_EQ(conflictResolutionFromRaw("theirs"), ConflictResolution::theirs);
  EXPECT_EQ(conflictResolutionFromRaw("Mine"), std::nullopt);
  EXPECT_EQ(toRaw(ConflictResolution::both), "both");
}
