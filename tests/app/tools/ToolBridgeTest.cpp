/*
 * Sends raw JSON requests to a ToolBridge and checks the result, the exact German error text and
 * the files left on disk. The fixture writes one note and makes one tool, bridge() wraps that tool
 * with the wanted permissions, and call() turns the bridge's callback into a plain return value.
 * Most tests go through handle(); the origin test uses the bridge's own call() and collects its
 * replied signals. Error texts are compared literally, so changing a message means changing it
 * here too.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include "app/tools/ToolBridge.h"
#include "app/tools/ToolShell.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

// Keeps what a callback delivered after the callback has returned. A JSON null counts as a present
// result, so an empty result is distinct from a null one.
struct Answer {
  std::optional<JSONValue> result;
  QString error;
};

}  // namespace

// The bridge's handling of every method, without a web view.
class ToolBridgeTest : public AppStateFixture {
 protected:
  // The note is on disk before the state starts, and the index is awaited, so requests can look it
  // up as "Alpha" from the start.
  void SetUp() override {
    AppStateFixture::SetUp();
    put("Projekte/Alpha/Alpha.md", "# Alpha\n→ erstens\n→ zweitens #tag\n");
    AppState& s = start();
    waitForIndex(s);
    tool = *s.createTool("Rechner", "", {}, false, false);
  }
  // Permissions go into a copy, so the fixture's tool stays without them. A second call destroys
  // the earlier bridge, and with it any reference handed out before.
  ToolBridge& bridge(const QSet<ToolPermission>& permissions = {}) {
    Tool t = tool;
    t.manifest.permissions = permissions;
    m_bridge = std::make_unique<ToolBridge>(*state, *defaults, t, false);
    return *m_bridge;
  }
  // Turns the callback into a return value by waiting until it has fired. On a time-out the error
  // reads "keine Antwort", so a missing reply can't pass for an empty error.
  Answer call(ToolBridge& b, const QByteArray& body, int waitMs = 15000) {
    std::optional<Answer> answer;
    b.handle(body, [&](const std::optional<JSONValue>& result, const QString& error) {
      answer = Answer{result, error};
    });
    waitUntil([&] { return answer.has_value(); }, waitMs);
    return answer.value_or(Answer{std::nullopt, "keine Antwort"});
  }
  // Wraps method and params in a request with the fixed id "1". Both are pasted in unescaped, so
  // params must already be valid JSON.
  Answer call(ToolBridge& b, const char* method, const char* params = "{}") {
    return call(b,
                QByteArray(R"({"id":"1","method":")") + method + R"(","params":)" + params + "}");
  }
  // The store keeps each key as <key>.json in this folder, which lets tests compare the disk with
  // the replies.
  QString data(const QString& file) const { return tool.url + "/data/" + file; }
  // Yields an empty array when the file can't be opened, so a missing file and an empty one look
  // the same to the caller.
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  Tool tool;
  std::unique_ptr<ToolBridge> m_bridge;
};

// The requests carry empty params, which would be an error as well. Seeing the permission message
// instead proves which check comes first.
TEST_F(ToolBridgeTest, PermissionIsCheckedBeforeParameters) {
  const struct {
    const char* method;
    const char* raw;
  } cases[] = {{"notes.search", "notes.read"},
               {"notes.list", "notes.read"},
               {"notes.toggle", "notes.write"},
               {"shell.run", "shell"}};
  ToolBridge& b = bridge();
  for (const auto& c : cases)
    EXPECT_EQ(call(b, c.method).error,
              QString("Berechtigung fehlt: ") + c.raw + " in tool.json eintragen");
  // The manifest the view hands over applies to the next call.
  Tool granted = tool;
  // The same empty request now gets past the permission check and fails on its missing search
  // text.
  granted.manifest.permissions = {ToolPermission::notesRead};
  b.setTool(granted);
  EXPECT_EQ(call(b, "notes.search").error, "Parameter fehlt oder falsch: text");
}

// The bodies are an array, a numeric id, a request without a method, and text that isn't JSON.
// They share one error, while a well-formed request with an unknown method gets a message naming
// it.
TEST_F(ToolBridgeTest, RefusesBadBodiesAndUnknownMethods) {
  ToolBridge& b = bridge();
  for (const char* body :
       {"[]", "{\"id\":1,\"method\":\"store.list\"}", "{\"id\":\"1\"}", "kaputt"})
    EXPECT_EQ(call(b, QByteArray(body)).error, "Ungültige Anfrage") << body;
  EXPECT_EQ(call(b, "drucken").error, "Parameter fehlt oder falsch: unbekannte Methode drucken");
}

TEST_F(ToolBridgeTest, StoreKeepsOneJsonValuePerKey) {
  ToolBridge& b = bridge();
  EXPECT_EQ(call(b, "store.list").result, JSONValue::array({}));
  // Reading an unknown key succeeds with null and is no error, so a page can't tell it from a
  // stored null.
  EXPECT_EQ(call(b, "store.get", R"({"key":"nie"})").result, JSONValue());
  // An explicit null is a legal value; leaving "value" out, as further down, is an error.
  EXPECT_EQ(call(b, "store.set", R"({"key":"leer","value":null})").result,
            JSONValue::boolean(true));
  EXPECT_EQ(call(b, "store.get", R"({"key":"leer"})").result, JSONValue());
  EXPECT_EQ(call(b, "store.set", R"({"key":"text","value":"Hallo \"Welt\""})").result,
            JSONValue::boolean(true));
  // The file holds just the value as compact JSON, with no wrapper around it.
  EXPECT_EQ(read(data("text.json")), QByteArray(R"("Hallo \"Welt\"")"));
  EXPECT_EQ(call(b, "store.get", R"({"key":"text"})").result, JSONValue::string("Hallo \"Welt\""));
  EXPECT_EQ(call(b, "store.set", R"({"key":"liste","value":[1,{"a":true}]})").result,
            JSONValue::boolean(true));
  EXPECT_EQ(read(data("liste.json")), QByteArray(R"([1,{"a":true}])"));
  EXPECT_EQ(call(b, "store.set", R"({"key":"x"})").error, "Parameter fehlt oder falsch: value");

  // A file put there by other means is listed even though its name has spaces, which the key rule
  // doesn't allow.
  QFile odd(data("nicht sicher.json"));
  ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
  odd.write("1");
  odd.close();
  // The list is sorted by key: "text" was stored before "liste" but comes after it.
  EXPECT_EQ(call(b, "store.list").result,
            JSONValue::array({JSONValue::string("leer"), JSONValue::string("liste"),
                              JSONValue::string("nicht sicher"), JSONValue::string("text")}));
  // Removing is repeatable: the second call finds no file and still answers true.
  EXPECT_EQ(call(b, "store.remove", R"({"key":"text"})").result, JSONValue::boolean(true));
  EXPECT_EQ(call(b, "store.remove", R"({"key":"text"})").result, JSONValue::boolean(true));
  EXPECT_FALSE(QFile::exists(data("text.json")));

  // Unreadable content is reported as an error and not passed off as null, which would look like
  // an unset key.
  QFile broken(data("kaputt.json"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("{");
  broken.close();
  EXPECT_FALSE(call(b, "store.get", R"({"key":"kaputt"})").error.isEmpty());
}

// A missing key, a non-string key, a dot, a path and an overlong key all give the same message.
// The length limit is tested on both sides: 65 characters are refused, 64 are accepted.
TEST_F(ToolBridgeTest, StoreRefusesUnsafeKeysAndLinksOut) {
  ToolBridge& b = bridge();
  const QString badKey = "Ungültiger Schlüssel (erlaubt: A–Z, a–z, 0–9, _ -, max. 64)";
  const QByteArray long65 = QByteArray(65, 'k');
  for (const QByteArray& params :
       {QByteArray("{}"), QByteArray(R"({"key":"a.b"})"), QByteArray(R"({"key":"../x"})"),
        QByteArray(R"({"key":3})"), "{\"key\":\"" + long65 + "\"}"})
    EXPECT_EQ(call(b, "store.get", params.constData()).error, badKey) << params.constData();
  EXPECT_EQ(
      call(b, "store.set", ("{\"key\":\"" + QByteArray(64, 'k') + "\",\"value\":1}").constData())
          .result,
      JSONValue::boolean(true));

  // A "data" folder that is a link elsewhere is never written through.
  QTemporaryDir outside;
  // The real folder has to move away first, because the link can't be created while its name is
  // taken.
  QDir(tool.url).rename("data", "data-alt");
  ASSERT_TRUE(QFile::link(outside.path(), tool.url + "/data"));
  // The key "a" is valid in itself; the linked folder alone causes the refusal, reported with the
  // key message.
  EXPECT_EQ(call(b, "store.set", R"({"key":"a","value":1})").error, badKey);
  EXPECT_FALSE(QFile::exists(outside.path() + "/a.json"));
}

TEST_F(ToolBridgeTest, ReadsSearchesAndOpensNotes) {
  ToolBridge& b = bridge({ToolPermission::notesRead});
  const Answer list = call(b, "notes.list");
  ASSERT_TRUE(list.result && list.result->asArray());
  // Points into the list answer, so that answer must live as long as this pointer is used.
  const JSONValue::Object* alpha = nullptr;
  for (const JSONValue& n : *list.result->asArray())
    if (*n.asObject()->value("title").asString() == "Alpha") alpha = n.asObject();
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->value("kind"), JSONValue::string("project"));
  EXPECT_TRUE(alpha->value("path").asString()->endsWith("Alpha.md"));

  // The id may be a note's title; no path is needed.
  const Answer byTitle = call(b, "notes.read", R"({"id":"Alpha"})");
  ASSERT_TRUE(byTitle.result) << byTitle.error.toStdString();
  // The file's three lines give four entries, because the text after the last line break counts as
  // an empty line.
  EXPECT_EQ(byTitle.result->asObject()->value("lines"),
            JSONValue::array({JSONValue::string("# Alpha"), JSONValue::string("→ erstens"),
                              JSONValue::string("→ zweitens #tag"), JSONValue::string("")}));
  EXPECT_EQ(call(b, "notes.read", R"({"id":"Gibt es nicht"})").error,
            "Notiz nicht gefunden: Gibt es nicht");
  EXPECT_EQ(call(b, "notes.read").error, "Parameter fehlt oder falsch: id");

  // With both names given, "query" wins over "text": "zweitens" stands at index 2, counted from 0,
  // while "erstens" would have given index 1.
  const Answer hits = call(b, "notes.search", R"({"query":"zweitens","text":"erstens"})");
  ASSERT_TRUE(hits.result);
  ASSERT_EQ(hits.result->asArray()->size(), 1);
  EXPECT_EQ(hits.result->asArray()->first().asObject()->value("lineIndex"), JSONValue::number(2));

  EXPECT_EQ(call(b, "notes.open", R"({"id":"Alpha"})").result, JSONValue::boolean(true));
  EXPECT_NE(state->lastSelection(), "start");
}

// The note as written by the fixture has "→ erstens" at line index 1, which the toggle requests
// below aim at.
TEST_F(ToolBridgeTest, AppendsAndTogglesThroughTheAppRules) {
  ToolBridge& b = bridge({ToolPermission::notesRead, ToolPermission::notesWrite});
  const QString file = vault.path("Projekte/Alpha/Alpha.md");
  // Lines holding nothing but blanks are refused as a whole, and a plain string doesn't pass for a
  // list.
  EXPECT_EQ(call(b, "notes.append", R"({"id":"Alpha","lines":["  ",""]})").error,
            "Parameter fehlt oder falsch: lines leer");
  EXPECT_EQ(call(b, "notes.append", R"({"id":"Alpha","lines":"x"})").error,
            "Parameter fehlt oder falsch: lines");
  EXPECT_EQ(call(b, "notes.append", R"({"id":"Alpha","lines":["- neu","? offen"]})").result,
            JSONValue::boolean(true));
  const QString appended = QString::fromUtf8(read(file));
  // The appended "- neu" arrives as "→ neu", so the text isn't written as sent, whereas "? offen"
  // keeps its mark.
  EXPECT_TRUE(appended.contains("→ neu\n")) << appended.toStdString();
  EXPECT_TRUE(appended.contains("? offen\n")) << appended.toStdString();

  // The caller must state the line it expects; an index alone could hit another line after an
  // edit.
  EXPECT_EQ(call(b, "notes.toggle", R"({"id":"Alpha","lineIndex":1})").error,
            "Parameter fehlt oder falsch: lineIndex/expectedLine");
  // Byte-wise snapshot, showing that the mismatch below leaves the file untouched.
  const QByteArray before = read(file);
  EXPECT_EQ(
      call(b, "notes.toggle", R"({"id":"Alpha","lineIndex":1,"expectedLine":"→ anders"})").error,
      "Zeile hat sich geändert — nicht geschrieben");
  EXPECT_EQ(read(file), before);
  // "expecting" takes precedence over "expectedLine": only the first matches the line, and the
  // toggle still succeeds.
  EXPECT_EQ(call(b, "notes.toggle",
                 R"({"id":"Alpha","lineIndex":1,"expecting":"→ erstens","expectedLine":"x"})")
                .result,
            JSONValue::boolean(true));
  EXPECT_NE(read(file), before);
}

TEST_F(ToolBridgeTest, ShellAsksOnceAndRunsInTheToolFolder) {
  ToolBridge& b = bridge({ToolPermission::shell});
  QWidget window;
  window.show();
  b.setDialogWindow(&window);
  // A refusal is answered before the parameters are looked at.
  std::optional<Answer> refused;
  // Goes to handle() directly because the fixture's call() would block here until the reply, and
  // the reply depends on the key press below.
  b.handle(R"({"id":"1","method":"shell.run","params":{}})",
           [&](const std::optional<JSONValue>& r, const QString& e) {
             refused = Answer{r, e};
           });
  QWidget* box = nullptr;
  // The dialog isn't expected at once, so the wait polls for it and keeps the pointer it finds.
  ASSERT_TRUE(waitUntil([&] { return (box = ToolShellApproval::openDialog(tool.slug)); }));
  QTest::keyClick(box, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
  EXPECT_EQ(refused->error, "Befehle für dieses Werkzeug nicht freigegeben");

  // Approval is stored per slug in the defaults, so the following commands run without a dialog.
  ToolShellApproval::approve(*defaults, tool.slug);
  EXPECT_EQ(call(b, "shell.run", R"({"command":""})").error,
            "Parameter fehlt oder falsch: command");
  // Resolved because pwd prints the real path, which differs from the tool's path if a link lies
  // on the way.
  const QString folder = QDir(tool.url).canonicalPath();
  // "cmd" works in place of "command", and a cwd of "." or an empty one both mean the tool folder.
  for (const char* params :
       {R"({"cmd":"pwd"})", R"({"command":"pwd","cwd":"."})", R"({"command":"pwd","cwd":""})"}) {
    const Answer a = call(b, "shell.run", params);
    ASSERT_TRUE(a.result) << params;
    EXPECT_EQ(a.result->asObject()->value("stdout"), JSONValue::string(folder + "\n")) << params;
  }
  // A relative cwd is resolved against the tool folder.
  const Answer sub = call(b, "shell.run", R"({"command":"pwd","cwd":"data"})");
  EXPECT_EQ(sub.result->asObject()->value("stdout"), JSONValue::string(folder + "/data\n"));
  // A time-out below 2 s runs with 1 s.
  const Answer slow = call(b, "shell.run", R"({"command":"sleep 20","timeout":0})");
  // The sleep of 20 s outlasts the 15 s that call() waits, so an answer here can only come from
  // the bridge's own time-out. It arrives as a result with an exit code, not as an error.
  ASSERT_TRUE(slow.result);
  EXPECT_EQ(slow.result->asObject()->value("code"), JSONValue::number(15));
}

TEST_F(ToolBridgeTest, AnswersOnlyItsOriginAndDropsRepliesOfAnOlderLoad) {
  ToolBridge& b = bridge({ToolPermission::shell});
  // Approved ahead, so the command below starts without a dialog.
  ToolShellApproval::approve(*defaults, tool.slug);
  QStringList replies;
  QObject::connect(&b, &ToolBridge::replied, [&](const QString& json) { replies.append(json); });
  b.call(R"({"id":"1","method":"store.list","page":"a"})");
  // With no origin check installed the request is refused. The reply still repeats id and page, so
  // the sender can match it.
  EXPECT_EQ(replies, QStringList{R"({"error":"Ungültige Anfrage","id":"1","page":"a"})"});
  // The check reads this variable by reference, so setting it to false later changes the answer
  // without a new check.
  bool ours = true;
  b.setOriginCheck([&] { return ours; });
  // Still running when page "b" makes its first request, so its reply belongs to an older load by
  // the time it is ready.
  b.call(R"({"id":"2","method":"shell.run","params":{"command":"sleep 1; echo spät"},"page":"a"})");
  b.call(R"({"id":"1","method":"store.list","page":"b"})");  // the page was loaded anew
  ASSERT_TRUE(waitUntil([&] { return b.runningCommands() == 0; }, 20000));
  // Gives a late reply the chance to arrive; without this pause the count below could pass too
  // early.
  QTest::qWait(50);
  // The two replies are the first refusal and page b's list; the output "spät" has been dropped.
  EXPECT_EQ(replies.size(), 2);
  EXPECT_EQ(replies.last(), R"({"id":"1","page":"b","result":[]})");
  // The check is asked again for later requests, so a page that passed once can still be refused.
  ours = false;
  b.call(R"({"id":"2","method":"store.list","page":"b"})");
  EXPECT_TRUE(replies.last().contains("Ungültige Anfrage"));
}

TEST(ToolBridgeScripts, StringLiteralsAndPlaceholders) {
  EXPECT_EQ(ToolBridge::jsString("a\"b\\c\n"), R"("a\"b\\c\n")");
  // An HTML parser ends a script element at "</script>" even inside a string literal. The escaped
  // slash prevents that and means the same to JavaScript.
  EXPECT_EQ(ToolBridge::jsString("</script>"), R"("<\/script>")");
  // The name contains a placeholder itself. It must come out unchanged while the real slug is
  // filled in, so inserted values aren't searched for placeholders again.
  Tool t{"/tmp/x", "Slug", ToolManifest::decode(std::nullopt, "Name %SLUG% \"x\"")};
  const QString script = ToolBridge::bridgeScript(t);
  EXPECT_TRUE(script.contains(R"(name: "Name %SLUG% \"x\"", slug: "Slug", folder: "/tmp/x")"));
  EXPECT_TRUE(ToolBridge::themeScript(true).contains("embedded: true"));
  EXPECT_TRUE(ToolBridge::themeScript(false).contains("embedded: false"));
}
