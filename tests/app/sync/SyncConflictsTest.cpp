/*
 * Runs commits and conflict resolutions against a vault in which a phone, peer P, is paired. A
 * commit carries a round id, baselines, conflicts and resolved ids, which the coordinator stores
 * in the peer's state and on disk. Resolving a conflict writes the chosen text, drops the note's
 * baseline and lists the id under forceWins in the manifest until a PUT takes it off. Several
 * tests edit the state between these steps, and the order matters: a repeated round id is ignored,
 * and a conflict removes the baseline of its note.
 */
#include <QDir>

#include "app/state/EditorBuffer.h"
#include "core/index/NoteHash.h"
#include "tests/app/sync/SyncFixture.h"

namespace {

class SyncConflictsTest : public SyncFixture {
 protected:
  void SetUp() override {
    SyncFixture::SetUp();
    put("Privat.md", "privat\n");
    put("Projekte/Kunde/Kunde.md", "am Computer");
    make();
    listen();
    token = pair("P", "Handy");
  }

  // Builds a conflict as the phone reports it: the phone is the sender and this computer the
  // receiver. The hashes are computed from the texts, so they match them. The display name is the
  // part after the last slash, so "vododi/kunde" gives "kunde" and "main" stays "main".
  static QJsonObject conflictEntry(const QString& id, const QString& phone, const QString& mac) {
    return {{"id", id},
            {"displayName", id.section('/', -1)},
            {"senderText", phone},
            {"senderHash", NoteHash::hash(phone)},
            {"receiverText", mac},
            {"receiverHash", NoteHash::hash(mac)}};
  }
  // Sends the four keys even when their lists are empty; the test of bad requests below shows that
  // a body without them gets a 400.
  Answer commit(const QString& round, const QJsonArray& notes, const QJsonArray& conflicts,
                const QJsonArray& resolved = {}) {
    return send("POST", "/v1/commit",
                json({{"roundId", round},
                      {"notes", notes},
                      {"conflicts", conflicts},
                      {"resolved", resolved}}),
                token);
  }
  // Reads the list through the manifest, as the phone would, and not from the state. A missing key
  // and an empty array both give an empty list.
  QStringList forceWins() {
    const QJsonObject m = send("GET", "/v1/manifest", {}, token).json();
    if (!m.contains("forceWins")) return {};
    QStringList ids;
    for (const QJsonValue& v : m.value("forceWins").toArray()) ids.append(v.toString());
    return ids;
  }
  // Returns a copy, so a value kept from before a step can be compared with the state after it. If
  // P is not in the map, the result is a default peer.
  SyncPeer peer() const { return coordinator->state().peers.value("P"); }

  // The token pair() returned for P; commit() and forceWins() send it.
  QString token;
};

}  // namespace

TEST_F(SyncConflictsTest, ACommitRecordsBaselinesAndConflictsOnce) {
  const QJsonArray notes{QJsonObject{{"id", "page/private"}, {"hash", "h1"}},
                         QJsonObject{{"id", "vododi/kunde"}, {"hash", "h2"}}};
  // The id "vododi/kunde" stands both in the notes and in the conflicts. The conflict wins: only
  // "page/private" gets a baseline.
  const Answer a = commit("r1", notes, {conflictEntry("vododi/kunde", "vom Handy", "am Computer")});
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "{\"ok\":true}");
  EXPECT_EQ(peer().baselines, (QMap<QString, QString>{{"page/private", "h1"}}));
  ASSERT_EQ(peer().conflicts.size(), 1);
  const SyncConflict c = peer().conflicts[0];
  EXPECT_EQ(c.localText, "am Computer");
  EXPECT_EQ(c.remoteText, "vom Handy");
  EXPECT_EQ(c.remoteHash, NoteHash::hash("vom Handy"));
  EXPECT_EQ(c.detectedAt, clock.now());
  EXPECT_EQ(peer().lastRoundId, "r1");
  // The state file must already hold what is in memory once the commit has been answered.
  EXPECT_EQ(SyncStateStore::load(stateFilePath()).peers["P"], peer());

  // The same round again changes nothing, not even the time of the last sync.
  const SyncPeer before = peer();
  // Time moves on so that a wrongly updated lastSyncAt would show. The repeated round also asks to
  // resolve the open conflict, which must stay open because "r1" was already handled.
  clock.advanceSecs(120);
  EXPECT_EQ(commit("r1", {}, {}, {"vododi/kunde"}).body, "{\"ok\":true}");
  EXPECT_EQ(peer(), before);

  // A later report of the same note replaces its conflict; "resolved" closes it.
  commit("r2", {}, {conflictEntry("vododi/kunde", "noch mal", "am Computer")});
  ASSERT_EQ(peer().conflicts.size(), 1);
  EXPECT_EQ(peer().conflicts[0].remoteText, "noch mal");
  EXPECT_EQ(peer().conflicts[0].detectedAt, clock.now());
  EXPECT_EQ(peer().lastSyncAt, clock.now());
  // An id without an open conflict, here "unbekannt", is passed over and does not spoil the
  // commit.
  commit("r3", {}, {}, {"vododi/kunde", "unbekannt"});
  EXPECT_TRUE(peer().conflicts.isEmpty());

  struct Case {
    QByteArray body;
    QString token;
    int status;
    QString error;
  };
  // Q is taken out of the state while its token is still sent. The body used with it is complete,
  // so the 401 comes from the missing peer and not from the parsing.
  const QString orphan = pair("Q", "Tablet");
  coordinator->changeState([](SyncStateStore& s) { s.peers.remove("Q"); });
  for (const Case& c : QList<Case>{{"{\"roundId\":1}", token, 400, "Ungültige Anfrage"},
                                   {"{}", token, 400, "Ungültige Anfrage"},
                                   {json({{"roundId", "x"},
                                          {"notes", QJsonArray()},
                                          {"conflicts", QJsonArray()},
                                          {"resolved", QJsonArray()}}),
                                    orphan, 401, "Nicht gekoppelt"}}) {
    const Answer r = send("POST", "/v1/commit", c.body, c.token);
    EXPECT_EQ(r.status, c.status) << c.body.toStdString();
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(SyncConflictsTest, OpenConflictsListTheNewestFirstOverAllPeers) {
  commit("r1", {}, {conflictEntry("page/private", "a", "b")});
  clock.advanceSecs(60);
  const QString tablet = pair("T", "Tablet");
  send("POST", "/v1/commit",
       json({{"roundId", "t1"},
             {"notes", QJsonArray()},
             {"conflicts", QJsonArray{conflictEntry("vododi/kunde", "c", "d")}},
             {"resolved", QJsonArray()}}),
       tablet);
  clock.advanceSecs(60);
  commit("r2", {}, {conflictEntry("main", "e", "f")});
  QStringList order;
  for (const auto& e : coordinator->openConflicts())
    order.append(e.peerName + ":" + e.conflict.noteId);
  // The conflicts were found at 0, 60 and 120 seconds. The tablet's lies between the two of the
  // phone, so a list sorted only within each peer would fail here.
  EXPECT_EQ(order, (QStringList{"Handy:main", "Tablet:vododi/kunde", "Handy:page/private"}));
}

TEST_F(SyncConflictsTest, EachChoiceSettlesTheNoteAndTheMacVersionWinsNext) {
  const QString kunde = vault.path("Projekte/Kunde/Kunde.md");
  // The second note is named after the peer "Handy" and the minute of the conflict, with a dash
  // between hour and minute.
  const QString sibling = vault.path("Projekte/Kunde/Kunde (Konflikt Handy 2025-03-10 09-00).md");
  struct Case {
    ConflictResolution choice;
    QString note;                   // the note's text afterwards
    // Empty when the choice must not create a second note.
    std::optional<QString> second;  // the second note's text
  };
  for (const Case& c : QList<Case>{{ConflictResolution::mine, "am Computer", std::nullopt},
                                   {ConflictResolution::theirs, "vom Handy", std::nullopt},
                                   {ConflictResolution::both, "am Computer", "vom Handy"}}) {
    put("Projekte/Kunde/Kunde.md", "am Computer");
    QFile::remove(sibling);
    // Brings the peer back to its start for each choice. All three cases commit the round "r",
    // which would be ignored as a repeat if lastRoundId stayed. An old forcePush entry would let
    // the forceWins check pass without any work by resolve().
    coordinator->changeState([](SyncStateStore& s) {
      s.peers["P"].lastRoundId.reset();
      s.peers["P"].forcePush.clear();
      s.peers["P"].baselines.insert("vododi/kunde", "alt");
    });
    commit("r", {}, {conflictEntry("vododi/kunde", "vom Handy", "am Computer")});
    // The commit has just removed this baseline because of the conflict. It is put back so that
    // the check below shows that resolve() removes it as well.
    coordinator->changeState(
        [](SyncStateStore& s) { s.peers["P"].baselines.insert("vododi/kunde", "alt"); });
    // Read after the commit, so that the rise checked below belongs to the resolution.
    const qint64 version = state->fileVersion();

    coordinator->resolve("P", "vododi/kunde", c.choice);
    const QString name = toRaw(c.choice);
    EXPECT_EQ(Files::readText(kunde), c.note) << name.toStdString();
    EXPECT_EQ(Files::readText(sibling), c.second) << name.toStdString();
    EXPECT_TRUE(peer().conflicts.isEmpty());
    EXPECT_FALSE(peer().baselines.contains("vododi/kunde"));
    EXPECT_GT(state->fileVersion(), version);
    EXPECT_EQ(coordinator->message(), "Konflikt gelöst — wird beim nächsten Sync übertragen.");
    EXPECT_EQ(forceWins(), QStringList{"vododi/kunde"}) << name.toStdString();
  }
  // A second resolution of the same note does not list it twice; a PUT takes it off.
  commit("r9", {}, {conflictEntry("vododi/kunde", "x", "y")});
  coordinator->resolve("P", "vododi/kunde", ConflictResolution::mine);
  EXPECT_EQ(forceWins(), QStringList{"vododi/kunde"});
  // The base hash fits the file: "both" left "am Computer" in the note itself, and "mine" did not
  // change it. The PUT is therefore accepted, and the phone's copy is level again.
  const Answer put = send("PUT", "/v1/note",
                          json({{"id", "vododi/kunde"},
                                {"text", "angeglichen"},
                                {"baseHash", NoteHash::hash("am Computer")}}),
                          token);
  EXPECT_EQ(put.status, 200);
  EXPECT_EQ(forceWins(), QStringList{});
}

TEST_F(SyncConflictsTest, TheirsReachesAnOpenEditor) {
  // The editor holds "offen" while the file says "am Computer". Choosing "theirs" must change
  // both; if only the file changed, the open buffer would still show the old text.
  auto buffer = std::make_shared<EditorBuffer>(vault.path("Projekte/Kunde/Kunde.md"), "offen");
  state->registerEditorBuffer(buffer);
  commit("r1", {}, {conflictEntry("vododi/kunde", "vom Handy", "offen")});
  coordinator->resolve("P", "vododi/kunde", ConflictResolution::theirs);
  EXPECT_EQ(buffer->text(), "vom Handy");
  EXPECT_EQ(vault.read("Projekte/Kunde/Kunde.md"), "vom Handy");
}

TEST_F(SyncConflictsTest, ASecondNoteNeverReplacesOtherTextAndKeepsItsNameInTheFolder) {
  const NoteRef ref = *coordinator->noteRef("vododi/kunde");
  const QDateTime at = testing_support::local(2026, 3, 5, 14, 7);
  const QString folder = vault.path("Projekte/Kunde/");
  // The device name becomes part of a file name, so the slash and the control character each turn
  // into a dash: "Ha/nd\x01y" gives "Ha-nd-y". With the slash kept, the note would land in another
  // folder.
  const QString first = *coordinator->writeSibling(ref, "eins", "Ha/nd\x01y", at);
  EXPECT_EQ(first, folder + "Kunde (Konflikt Ha-nd-y 2026-03-05 14-07).md");
  // The same minute with other text goes beside it; the same text is found again.
  EXPECT_EQ(*coordinator->writeSibling(ref, "zwei", "Ha/nd\x01y", at),
            folder + "Kunde (Konflikt Ha-nd-y 2026-03-05 14-07) 2.md");
  // Writing "eins" again returns the first path, although a second file of that minute exists by
  // now. Repeating a resolution therefore does not pile up copies.
  EXPECT_EQ(*coordinator->writeSibling(ref, "eins", "Ha/nd\x01y", at), first);
  EXPECT_EQ(vault.read("Projekte/Kunde/Kunde (Konflikt Ha-nd-y 2026-03-05 14-07).md"), "eins");
  // The three files are Kunde.md and the two conflict notes; the repeated write added none.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST_F(SyncConflictsTest, AFailedWriteLeavesTheConflictOpenAndSaysSo) {
  // Fails also for root: the note's path is a folder, and a file name beyond the limit.
  vault.mkdir("Arbeit.md");
  put("Projekte/Kunde/Kunde.md", "am Computer");
  // The device name goes into the second note's name, and 300 characters exceed the 255 that
  // common file systems allow. That makes "both" fail for "vododi/kunde", while "theirs" fails for
  // "page/work" because of the folder.
  coordinator->changeState([](SyncStateStore& s) {
    s.peers["P"].deviceName = QString(300, 'x');
    s.peers["P"].baselines = {{"page/work", "b"}, {"vododi/kunde", "k"}};
  });
  commit("r1", {},
         {conflictEntry("page/work", "a", "b"), conflictEntry("vododi/kunde", "c", "d"),
          conflictEntry("vododi/weg", "e", "f")});
  // The commit removed these baselines along with recording the conflicts. They are set again so
  // that comparing with "before" also shows that a failed resolution leaves baselines alone.
  coordinator->changeState([](SyncStateStore& s) {
    s.peers["P"].baselines = {{"page/work", "b"}, {"vododi/kunde", "k"}};
  });
  const SyncPeer before = peer();
  struct Case {
    QString id;
    ConflictResolution choice;
    QString name;
  };
  for (const Case& c : QList<Case>{{"page/work", ConflictResolution::theirs, "work"},
                                   {"vododi/kunde", ConflictResolution::both, "kunde"}}) {
    coordinator->resolve("P", c.id, c.choice);
    const QString failure =
        "Konflikt nicht gelöst: " + c.name + " konnte nicht geschrieben werden.";
    EXPECT_EQ(coordinator->message(), failure);
    EXPECT_EQ(state->statusMessage(), failure);
    EXPECT_EQ(peer(), before);
  }
  // With "both" only the second note had to be written, so the failure leaves the note itself as
  // it was.
  EXPECT_EQ(vault.read("Projekte/Kunde/Kunde.md"), "am Computer");
  // A note that no longer resolves (its project is gone) keeps its conflict.
  coordinator->resolve("P", "vododi/weg", ConflictResolution::mine);
  // A peer that does not exist changes nothing for P either.
  coordinator->resolve("X", "page/work", ConflictResolution::mine);
  EXPECT_EQ(peer(), before);
}

// A commit sets each baseline by its id's canonical form: an equivalent id stored before is
// replaced (the id is kept as the commit sends it), and a conflict removes the baseline of
// any equivalent id. A change of the peer while the commit is prepared is kept too.
TEST_F(SyncConflictsTest, ACommitSetsBaselinesByTheirCanonicalId) {
  // Both strings show the same "é" but differ as QStrings: one has two code points, the other has
  // U+00E9 alone. A plain map lookup would keep them as two entries.
  const QString decomposed = QString("Notizen/Cafe") + QChar(0x301);  // e + combining acute
  const QString composed = QString("Notizen/Caf") + QChar(0xe9);
  coordinator->changeState([&](SyncStateStore& s) {
    s.peers["P"].baselines = {{decomposed, "alt"}, {"a", "h0"}, {"weg", "h0"}};
  });
  // Calls commit() without going through HTTP, so that the state can be changed after the call and
  // before waiting for the answer. Gives the status, or 0 if no answer comes within ten seconds.
  const auto commitDirectly = [&](const QByteArray& body) {
    HTTPRequest request;
    request.method = "POST";
    request.path = "/v1/commit";
    request.body = body;
    std::optional<HTTPResponse> answer;
    coordinator->commit(request, "P", [&](const HTTPResponse& r) { answer = r; });
    // Changed on this computer while the commit is prepared on its worker.
    coordinator->changeState(
        [](SyncStateStore& s) { s.peers["P"].baselines.insert("lokal", "hl"); });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 10000));
    return answer ? answer->status : 0;
  };
  const QJsonArray notes{QJsonObject{{"id", composed}, {"hash", "h2"}},
                         QJsonObject{{"id", "neu"}, {"hash", "h3"}},
                         QJsonObject{{"id", "a"}, {"hash", "h4"}}};
  EXPECT_EQ(commitDirectly(json({{"roundId", "r1"},
                                 {"notes", notes},
                                 {"conflicts", QJsonArray{conflictEntry("weg", "x", "y")}},
                                 {"resolved", QJsonArray()}})),
            200);
  // The decomposed key is gone in favour of the composed one, "a" has its new hash, and "weg" fell
  // to its conflict. "lokal" was added while the commit was under way; writing back a copy of the
  // state taken earlier would lose it.
  EXPECT_EQ(peer().baselines, (QMap<QString, QString>{
                                  {composed, "h2"}, {"neu", "h3"}, {"a", "h4"}, {"lokal", "hl"}}));
  EXPECT_EQ(SyncStateStore::load(stateFilePath()).peers["P"].baselines, peer().baselines);

  EXPECT_EQ(commitDirectly(json({{"roundId", "r2"},
                                 {"notes", QJsonArray()},
                                 {"conflicts", QJsonArray{conflictEntry(decomposed, "x", "y")}},
                                 {"resolved", QJsonArray()}})),
            200);
  // The conflict named the decomposed id, yet the composed baseline goes. What remains is "neu",
  // "a" and "lokal".
  EXPECT_FALSE(peer().baselines.contains(composed));
  EXPECT_EQ(peer().baselines.size(), 3);
}
