/*
 * Checks how the phone reads and writes notes: the manifest with its hashes, single reads, and
 * writes guarded by a base hash. The phone names the hash it last saw, and the server writes only
 * if that is still the current text or the request is forced; otherwise it answers with its own
 * version. The text of an open editor counts as current ahead of the file. A successful write also
 * updates the peer's entry in the saved sync state, which several tests check next to the file.
 */
#include "app/state/EditorBuffer.h"
#include "core/index/NoteHash.h"
#include "tests/app/sync/SyncFixture.h"

namespace {

class SyncNotesTest : public SyncFixture {
 protected:
  // The notes are written before make() so that the state finds them when it starts. The token
  // belongs to device "P", the id used for peers below.
  void SetUp() override {
    SyncFixture::SetUp();
    put("Privat.md", "privat\n");
    put("Projekte/Kunde/Kunde.md", "kunde");
    put("Tagesnotizen/2025-03-09.md", "gestern");
    make();
    listen();
    token = pair();
  }

  // The slash in an id is escaped by target(), whereas putNote() carries the id in the JSON body.
  Answer getNote(const QString& id) {
    return send("GET", target("/v1/note", {{"id", id}}), {}, token);
  }
  Answer putNote(const QJsonObject& body) { return send("PUT", "/v1/note", json(body), token); }
  // The query is appended unchanged, so it must bring its own question mark and escaping.
  QJsonObject manifest(const QString& query = {}) {
    const Answer a = send("GET", "/v1/manifest" + query, {}, token);
    EXPECT_EQ(a.status, 200) << a.raw.toStdString();
    return a.json();
  }
  // An id that is not listed gives an empty object, so isEmpty() on the result means "not in the
  // manifest".
  static QJsonObject entry(const QJsonObject& manifest, const QString& id) {
    for (const QJsonValue& v : manifest.value("notes").toArray())
      if (v.toObject().value("id").toString() == id) return v.toObject();
    return {};
  }

  QString token;
};

}  // namespace

TEST_F(SyncNotesTest, TheManifestListsReadableNotesOfTheRequestedKinds) {
  const QJsonObject legacy = manifest();
  EXPECT_EQ(legacy.value("protocol").toInt(), 1);
  EXPECT_EQ(legacy.value("vaultId").toString(), coordinator->state().vaultId);
  EXPECT_EQ(entry(legacy, "page/private").value("hash").toString(), NoteHash::hash("privat\n"));
  // Six letters and the line break.
  EXPECT_EQ(entry(legacy, "page/private").value("size").toInt(), 7);
  EXPECT_FALSE(entry(legacy, "vododi/kunde").isEmpty());
  // The file exists, but daily notes are listed only when their kind is asked for.
  EXPECT_TRUE(entry(legacy, "daily/2025-03-09").isEmpty());
  EXPECT_TRUE(entry(legacy, "page/work").isEmpty());  // no file, so not listed
  // A request without kinds gets none of the newer keys.
  for (const char* key : {"kinds", "dailyFrom", "dailyFormat", "forceWins"})
    EXPECT_FALSE(legacy.contains(key)) << key;

  // Blanks around a kind are ignored and the unknown "nix" is dropped. "page" and "vododi" come
  // along unasked, and the answer has its own order, not that of the request.
  const QJsonObject daily = manifest("?kinds=" + QUrl::toPercentEncoding("daily, sub,nix"));
  EXPECT_EQ(daily.value("kinds").toArray(), QJsonArray({"page", "vododi", "sub", "daily"}));
  // The range starts 29 days before the daily note of 2025-03-09, so that note is inside it.
  EXPECT_EQ(daily.value("dailyFrom").toString(), "2025-02-08");
  EXPECT_TRUE(daily.contains("dailyFormat"));
  EXPECT_EQ(entry(daily, "daily/2025-03-09").value("hash").toString(), NoteHash::hash("gestern"));

  // An open editor's unsaved text is what the phone sees.
  auto buffer = std::make_shared<EditorBuffer>(vault.path("Privat.md"), "ungespeichert");
  state->registerEditorBuffer(buffer);
  EXPECT_EQ(entry(manifest(), "page/private").value("hash").toString(),
            NoteHash::hash("ungespeichert"));
}

// A write goes through when the base fits what is there, meaning the current hash for an existing
// note and no base for a missing one, or when it is forced. Anything else is a conflict that
// changes nothing.
TEST_F(SyncNotesTest, PutFollowsTheBaseHashDecisionTable) {
  const QString oldText = "alt\n", newText = "neu vom Handy\n";
  struct Case {
    const char* name;
    bool exists;
    std::optional<QString> base;  // "current" stands for the note's hash
    // An unset base or force leaves its key out of the request, which is not the same as sending
    // an empty or false value.
    std::optional<bool> force;
    int status;
  };
  const QList<Case> cases{
      {"exists, no base", true, std::nullopt, std::nullopt, 409},
      {"exists, current base", true, "current", std::nullopt, 200},
      {"exists, other base", true, "x", false, 409},
      {"exists, other base, forced", true, "x", true, 200},
      {"missing, no base", false, std::nullopt, std::nullopt, 200},
      {"missing, a base", false, "x", std::nullopt, 409},
      {"missing, a base, forced", false, "x", true, 200},
  };
  const QString id = "daily/2025-03-11";
  const QString file = vault.path("Tagesnotizen/2025-03-11.md");
  for (const Case& c : cases) {
    // Each case starts from its own file, so a write from the case before cannot decide this one.
    QFile::remove(file);
    if (c.exists) put("Tagesnotizen/2025-03-11.md", oldText);
    QJsonObject body{{"id", id}, {"text", newText}};
    if (c.base) body.insert("baseHash", *c.base == "current" ? NoteHash::hash(oldText) : *c.base);
    if (c.force) body.insert("force", *c.force);
    const Answer a = putNote(body);
    ASSERT_EQ(a.status, c.status) << c.name << "\n" << a.raw.toStdString();
    if (c.status == 200) {
      EXPECT_EQ(a.json().value("hash").toString(), NoteHash::hash(newText)) << c.name;
      EXPECT_EQ(Files::readText(file), newText) << c.name;
      // The new hash becomes the peer's baseline for this note.
      EXPECT_EQ(coordinator->state().peers["P"].baselines.value(id), NoteHash::hash(newText));
    } else {
      const QJsonObject o = a.json();
      // The refusal carries the current hash and text, so the phone can show both versions. For a
      // missing note both are empty.
      EXPECT_EQ(o.value("hash").toString(), c.exists ? NoteHash::hash(oldText) : "") << c.name;
      EXPECT_EQ(o.value("text").toString(), c.exists ? oldText : "") << c.name;
      // No value means that the refused write did not create the file either.
      EXPECT_EQ(Files::readText(file), c.exists ? std::optional(oldText) : std::nullopt) << c.name;
    }
  }
}

TEST_F(SyncNotesTest, GetAndPutUseTheOpenEditorsText) {
  // The buffer's text differs from the file on purpose, which shows which of the two each request
  // uses.
  auto buffer = std::make_shared<EditorBuffer>(vault.path("Privat.md"), "im Editor");
  state->registerEditorBuffer(buffer);
  QString replaced;
  buffer->onExternalReplace = [&](const QString& text) { replaced = text; };

  const QJsonObject got = getNote("page/private").json();
  EXPECT_EQ(got.value("text").toString(), "im Editor");
  EXPECT_EQ(got.value("hash").toString(), NoteHash::hash("im Editor"));
  EXPECT_EQ(got.value("id").toString(), "page/private");

  // The file's hash is stale: the editor's text is the current one.
  EXPECT_EQ(
      putNote({{"id", "page/private"}, {"text", "x"}, {"baseHash", NoteHash::hash("privat\n")}})
          .json()
          .value("text")
          .toString(),
      "im Editor");
  // With the hash of the editor's text as base the write is accepted, and it must reach the
  // buffer, its callback and the file alike.
  const Answer ok = putNote(
      {{"id", "page/private"}, {"text", "vom Handy"}, {"baseHash", NoteHash::hash("im Editor")}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(buffer->text(), "vom Handy");
  EXPECT_EQ(replaced, "vom Handy");
  EXPECT_EQ(vault.read("Privat.md"), "vom Handy");
}

// Both spellings show the same word, one with a single character for the umlaut and one with a
// letter plus combining mark. They count as equal text, so the file keeps its own spelling and the
// file version stays the same.
TEST_F(SyncNotesTest, AnUnchangedTextIsNotWrittenButSettlesTheNote) {
  const QString composed = QString::fromUtf8("K\u00e4se\n");
  const QString decomposed = QString::fromUtf8("Ka\u0308se\n");
  put("Privat.md", composed);
  // Gives the peer an open conflict and a pending forced push for the note, so that there is
  // something to settle. "main" is there to show that other notes are left alone.
  coordinator->changeState([](SyncStateStore& s) {
    s.peers["P"].conflicts.append({"page/private", "Privat", "a", "b", "ha", "hb", {}});
    s.peers["P"].forcePush = {"page/private", "main"};
  });
  const qint64 version = state->fileVersion();
  const Answer a = putNote(
      {{"id", "page/private"}, {"text", decomposed}, {"baseHash", NoteHash::hash(composed)}});
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(vault.read("Privat.md"), composed.toUtf8());
  EXPECT_EQ(state->fileVersion(), version);
  // Read from disk, which shows that the settled state was already saved when the answer arrived.
  const SyncPeer peer = SyncStateStore::load(stateFilePath()).peers["P"];
  EXPECT_EQ(peer.baselines.value("page/private"), NoteHash::hash(composed));
  EXPECT_TRUE(peer.conflicts.isEmpty());
  EXPECT_EQ(peer.forcePush, QStringList{"main"});
}

TEST_F(SyncNotesTest, ANoteFileThatIsNotTextIsNeverReplaced) {
  // The byte 0xff cannot occur in UTF-8, so the file has no readable text.
  vault.write("Privat.md", QByteArray("\xff\xfe bin\xe4r"));
  const Answer got = getNote("page/private");
  EXPECT_EQ(got.status, 404);
  EXPECT_EQ(got.error(), "Notiz existiert nicht");
  // Not even force helps: without readable text there is nothing to offer as a conflict, and
  // overwriting would lose the content.
  for (const QJsonObject& body :
       {QJsonObject{{"id", "page/private"}, {"text", "x"}},
        QJsonObject{{"id", "page/private"}, {"text", "x"}, {"force", true}}}) {
    const Answer a = putNote(body);
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.error(), "Notiz hier nicht lesbar — nicht überschrieben");
  }
  EXPECT_EQ(vault.read("Privat.md"), QByteArray("\xff\xfe bin\xe4r"));
}

TEST_F(SyncNotesTest, BadNoteRequestsGetClearErrors) {
  // An empty token sends no Authorization header at all, while the one of 64 f's has the right
  // form but belongs to no device.
  struct Case {
    QString method, target;
    QByteArray body;
    QString token;
    int status;
    QString error;
  };
  // Ids that try to climb out of the vault or name an absolute path get the same answer as an
  // unknown project. The body with only an id fails because its text is missing.
  const QList<Case> cases{
      {"GET", "/v1/note", {}, token, 400, "id fehlt"},
      {"GET", "/v1/note?id=page/nope", {}, token, 404, "Notiz hier unbekannt"},
      {"GET", "/v1/note?id=page/private", {}, {}, 401, "Nicht gekoppelt"},
      {"GET", "/v1/manifest", {}, QString(64, 'f'), 401, "Nicht gekoppelt"},
      {"PUT", "/v1/note", "{\"id\":\"main\"}", token, 400, "Ungültige Anfrage"},
      {"PUT", "/v1/note", "[1]", token, 400, "Ungültige Anfrage"},
      {"PUT", "/v1/note", json({{"id", "vododi/weg"}, {"text", "x"}}), token, 404,
       "Projekt am Mac unbekannt"},
      {"PUT", "/v1/note", json({{"id", "sub/kunde/../../../x"}, {"text", "x"}}), token, 404,
       "Projekt am Mac unbekannt"},
      {"PUT", "/v1/note", json({{"id", "tpl//etc/passwd"}, {"text", "x"}}), token, 404,
       "Projekt am Mac unbekannt"},
      {"DELETE", "/v1/note", {}, token, 404, "Unbekannter Endpunkt"},
  };
  for (const Case& c : cases) {
    const Answer a = send(c.method, c.target, c.body, c.token);
    EXPECT_EQ(a.status, c.status) << c.target.toStdString() << " " << c.body.toStdString();
    EXPECT_EQ(a.error(), c.error) << c.target.toStdString();
  }
}

TEST_F(SyncNotesTest, APutFromAPhoneWithoutPeerEntryWritesAndChangesNoState) {
  // Access depends on the token, which stays valid when the peer entries are gone. The write must
  // then not create a new entry as a side effect.
  coordinator->changeState([](SyncStateStore& s) { s.peers.clear(); });
  const SyncStateStore before = coordinator->state();
  const Answer a = putNote({{"id", "daily/2025-03-12"}, {"text", "neu"}});
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(vault.read("Tagesnotizen/2025-03-12.md"), "neu");
  EXPECT_EQ(coordinator->state(), before);
}
