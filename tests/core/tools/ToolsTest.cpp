/*
 * Pins how tool folders are read, listed, named and generated. A tool is a folder under Werkzeuge
 * with an optional tool.json; decoding that file yields a manifest for any input, and the paths a
 * tool reports are worked out from its folder and manifest. Tests that need files build them in
 * their own TempVault and compare against paths in it, while the manifest, key, scaffold and
 * bridge text tests work purely in memory.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/tools/Tools.h"
#include "tests/support/TestSupport.h"

namespace {

// The library layout is what puts tools under Werkzeuge, the folder the tests below write to and
// expect paths in.
VaultConfig configFor(const testing_support::TempVault& v) {
  return v.config(StorageLayout::library);
}

}  // namespace

TEST(ToolManifest, DecodesTolerantly) {
  // Two kinds of bad input behave differently. A number as kind or an unknown permission is
  // dropped on its own, so " Rechner " and its star survive. A permissions value that is no array
  // discards the whole manifest: the name "A" is lost too and the folder name takes its place. A
  // blank name counts as missing, but a usable one keeps its outer spaces.
  struct Case {
    const char* json;
    QString name, icon, entry, kind;
    QSet<ToolPermission> perms;
  } cases[] = {
      {nullptr, "Ordner", "wrench.and.screwdriver", "index.html", "tool", {}},
      {"not json", "Ordner", "wrench.and.screwdriver", "index.html", "tool", {}},
      {"[1]", "Ordner", "wrench.and.screwdriver", "index.html", "tool", {}},
      {R"({"name":"  ","icon":"","entry":""})",
       "Ordner",
       "wrench.and.screwdriver",
       "index.html",
       "tool",
       {}},
      {R"({"name":" Rechner ","icon":"star","permissions":["shell","shell","x"],"kind":7})",
       " Rechner ",
       "star",
       "index.html",
       "tool",
       {ToolPermission::shell}},
      {R"({"name":"A","permissions":"shell"})",
       "Ordner",
       "wrench.and.screwdriver",
       "index.html",
       "tool",
       {}},
      {R"({"name":3})", "Ordner", "wrench.and.screwdriver", "index.html", "tool", {}},
      {R"({"name":"W","kind":"Widget","entry":"app.html","permissions":[]})",
       "W",
       "wrench.and.screwdriver",
       "app.html",
       "Widget",
       {}},
      {R"({"name":null,"kind":"widget"})",
       "Ordner",
       "wrench.and.screwdriver",
       "index.html",
       "widget",
       {}},
  };
  for (const auto& c : cases) {
    std::optional<QByteArray> bytes;
    // A null json stands for a tool without tool.json, passed as an empty optional; it must give
    // the same defaults as unreadable bytes.
    if (c.json) bytes = QByteArray(c.json);
    const ToolManifest m = ToolManifest::decode(bytes, "Ordner");
    EXPECT_EQ(m.name, c.name) << (c.json ? c.json : "none");
    EXPECT_EQ(m.icon, c.icon) << (c.json ? c.json : "none");
    EXPECT_EQ(m.entry, c.entry) << (c.json ? c.json : "none");
    EXPECT_EQ(m.kind, c.kind) << (c.json ? c.json : "none");
    EXPECT_EQ(m.permissions, c.perms) << (c.json ? c.json : "none");
  }
  // The kind is kept as written and compared exactly, so "Widget" with a capital does not make a
  // widget.
  EXPECT_FALSE(ToolManifest::decode(QByteArray(R"({"kind":"Widget"})"), "x").isWidget());
  EXPECT_TRUE(ToolManifest::decode(QByteArray(R"({"kind":"widget"})"), "x").isWidget());
}

TEST(ToolManifest, EncodesSortedWithoutDefaultKindOrEscapedSlashes) {
  ToolManifest m{
      "Uhr", "clock", "a/b", "index.html", {ToolPermission::shell, ToolPermission::notesRead},
      "tool"};
  const QByteArray json = m.encoded();
  EXPECT_FALSE(json.endsWith('\n'));
  EXPECT_TRUE(json.contains("\"a/b\""));
  EXPECT_FALSE(json.contains("kind"));
  // QJsonObject returns its keys sorted, so this checks which keys exist, not their order in the
  // text. The order of the permissions is checked on the bytes below.
  const QJsonObject o = QJsonDocument::fromJson(json).object();
  EXPECT_EQ(o.keys(), QStringList({"description", "entry", "icon", "name", "permissions"}));
  EXPECT_EQ(json.indexOf("notes.read") < json.indexOf("shell"), true);
  m.kind = "widget";
  // The space after the colon belongs to the indented JSON form; compact output would not match.
  EXPECT_TRUE(m.encoded().contains("\"kind\": \"widget\""));
  EXPECT_EQ(ToolManifest::decode(m.encoded(), "x"), m);
}

TEST(Tools, ListsToolFoldersSortedByName) {
  testing_support::TempVault v;
  v.write("Werkzeuge/zeta/index.html", QByteArray("<p>"));
  v.write("Werkzeuge/b/tool.json", QByteArray("kaputt"));  // still a tool
  v.write("Werkzeuge/a/tool.json", QByteArray(R"({"name":"Zahlen"})"));
  v.mkdir("Werkzeuge/leer");
  v.write("Werkzeuge/.versteckt/index.html", QByteArray("x"));
  v.write("Werkzeuge/datei.txt", QByteArray("x"));
  const QList<Tool> tools = Tools::list(configFor(v));
  // Three of the six entries count: an index.html or a tool.json is enough, even an undecodable
  // one. The empty folder, the hidden folder and the loose file are left out.
  ASSERT_EQ(tools.size(), 3);
  // The order goes by shown name, ignoring case: b, Zahlen, zeta. Sorting by slug would put folder
  // a first, and plain code point order would put the capital Z before b.
  EXPECT_EQ(tools[0].slug, "b");
  EXPECT_EQ(tools[1].name(), "Zahlen");
  EXPECT_EQ(tools[2].slug, "zeta");
  EXPECT_EQ(tools[2].terminalKey(), "tool/zeta");
  EXPECT_EQ(tools[2].entryURL(), v.path("Werkzeuge/zeta/index.html"));
  EXPECT_EQ(tools[2].dataFolder(), v.path("Werkzeuge/zeta/data"));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(Tools::list(v.path("nirgends")).isEmpty());
}

TEST(Tools, EntryOutsideTheToolFolderFallsBackToTheDefault) {
  testing_support::TempVault v;
  v.write("Werkzeuge/t/index.html", QByteArray("<p>"));
  v.write("geheim.txt", QByteArray("x"));
  // The link lies inside the tool folder but its target does not, so comparing path text alone
  // would accept it.
  QFile::link(v.path("geheim.txt"), v.path("Werkzeuge/t/link.html"));
  // The accepted pages are never created, so an entry need not exist to be used; only its location
  // counts. "sub/../../x.html" starts inside the folder but resolves to Werkzeuge/x.html, one
  // level too high.
  const struct {
    const char* entry;
    const char* expected;
  } cases[] = {
      {"seite.html", "Werkzeuge/t/seite.html"},
      {"sub/seite.html", "Werkzeuge/t/sub/seite.html"},
      {"../../geheim.txt", "Werkzeuge/t/index.html"},
      {"sub/../../x.html", "Werkzeuge/t/index.html"},
      {"link.html", "Werkzeuge/t/index.html"},
  };
  for (const auto& c : cases) {
    Tool tool = *Tools::tool(v.path("Werkzeuge/t"));
    tool.manifest.entry = QString::fromUtf8(c.entry);
    EXPECT_EQ(tool.entryURL(), v.path(c.expected)) << c.entry;
  }
  Tool absolute = *Tools::tool(v.path("Werkzeuge/t"));
  // An absolute path is refused as well, although the file exists in the same vault.
  absolute.manifest.entry = v.path("geheim.txt");
  EXPECT_EQ(absolute.entryURL(), v.path("Werkzeuge/t/index.html"));
}

TEST(Tools, NewFolderNamesCountUp) {
  testing_support::TempVault v;
  const VaultConfig config = configFor(v);
  EXPECT_EQ(Tools::newURL("Mein/Tool", config), v.path("Werkzeuge/Mein-Tool"));
  v.mkdir("Werkzeuge/Uhr");
  // A plain file blocks a name just as a folder does, so with "Uhr" and "Uhr 2" taken the next
  // free name is "Uhr 3".
  v.write("Werkzeuge/Uhr 2", QByteArray("Datei"));
  EXPECT_EQ(Tools::newURL(" Uhr ", config), v.path("Werkzeuge/Uhr 3"));
  // Names with nothing usable left, blank or only dots, give no path at all instead of an invented
  // one.
  EXPECT_FALSE(Tools::newURL("   ", config));
  EXPECT_FALSE(Tools::newURL("...", config));
}

TEST(Tools, SafeKeys) {
  EXPECT_FALSE(Tools::isSafeKey(""));
  EXPECT_TRUE(Tools::isSafeKey("a"));
  // A key holds 1 to 64 characters: 64 pass and 65 fail. Letters, digits, underscore and hyphen
  // are accepted; the umlaut below shows that letters outside ASCII are not.
  EXPECT_TRUE(Tools::isSafeKey(QString(64, u'x')));
  EXPECT_FALSE(Tools::isSafeKey(QString(65, u'x')));
  for (const char* bad : {"a.b", "a b", "a/b", "../x"}) EXPECT_FALSE(Tools::isSafeKey(bad)) << bad;
  EXPECT_FALSE(Tools::isSafeKey(QString::fromUtf8("ä")));
  EXPECT_TRUE(Tools::isSafeKey("Clicks_2-b"));
  EXPECT_EQ(ToolPermissions::required("shell.run"), ToolPermission::shell);
  EXPECT_EQ(ToolPermissions::required("notes.toggle"), ToolPermission::notesWrite);
  // An empty result means that the call needs no permission.
  EXPECT_FALSE(ToolPermissions::required("store.get"));
}

TEST(Tools, ScaffoldOfToolAndWidget) {
  const auto tool = Tools::scaffold("A<B & C", "", {ToolPermission::shell}, false);
  ASSERT_EQ(tool.keys(), QStringList({"CLAUDE.md", "index.html", "tool.json"}));
  // The name is escaped for HTML only where it enters the page, and there the ampersand stays as
  // it is. In tool.json and CLAUDE.md it appears unchanged.
  EXPECT_TRUE(tool["index.html"].contains("<title>A&lt;B & C</title>"));
  EXPECT_TRUE(tool["index.html"].endsWith("</html>\n"));
  EXPECT_TRUE(tool["tool.json"].endsWith("}\n"));
  EXPECT_TRUE(tool["tool.json"].contains("A<B & C"));
  EXPECT_FALSE(tool["tool.json"].contains("kind"));
  // The empty description still keeps its place: the four line breaks end the heading, a blank
  // line, the empty description line and another blank line.
  EXPECT_TRUE(tool["CLAUDE.md"].startsWith(
      QString::fromUtf8("# A<B & C — Werkzeug in Tamblix\n\n\n\n## Spielregeln\n")));
  EXPECT_TRUE(tool["CLAUDE.md"].endsWith("(`Error` mit Meldung)."));

  // A name holding a placeholder's text is inserted as written, not filled in again.
  const auto literal = Tools::scaffold("%DESCRIPTION%", "Beschreibung", {}, false);
  // Filling in the name first and then searching the result for the description placeholder would
  // turn this heading into "Beschreibung".
  EXPECT_TRUE(literal["index.html"].contains("<h1>%DESCRIPTION%</h1>"));
  EXPECT_TRUE(literal["index.html"].contains("<p>Beschreibung</p>"));

  const auto widget = Tools::scaffold("Uhr", "egal", {}, true);
  EXPECT_TRUE(widget["tool.json"].contains("\"kind\": \"widget\""));
  EXPECT_TRUE(widget["tool.json"].contains("square.grid.2x2"));
  // A widget's page leaves the description out, unlike the tool page above.
  EXPECT_FALSE(widget["index.html"].contains("egal"));
  EXPECT_TRUE(widget["CLAUDE.md"].endsWith("kommt von Tamblix."));
  EXPECT_TRUE(widget["CLAUDE.md"].contains(QString::fromUtf8("Meldung).\n## Startseiten-Widget")));
}

TEST(ToolBridgeAPI, FixedTexts) {
  // Sizes are in UTF-8 bytes, so an umlaut counts as two. Any edit to the text, even of one
  // character, needs these numbers adjusted; the instructions are a 482-byte introduction followed
  // by the whole markdown, 1765 bytes together.
  EXPECT_EQ(ToolBridgeAPI::markdown().toUtf8().size(), 1283);
  EXPECT_EQ(ToolBridgeAPI::generationInstructions().toUtf8().size(), 482 + 1283);
  EXPECT_TRUE(ToolBridgeAPI::generationInstructions().endsWith(ToolBridgeAPI::markdown()));
}
