/*
 * Checks the phone's access to the tools in the vault. It may list them and read their files up to
 * a size limit, but write only JSON files directly in the data folder of an existing tool. Writes
 * are guarded by the hash of the version the phone saw, as with notes. Many cases try to leave the
 * tool's folder by path or by link, and they check both the refusal and that no file changed.
 */
#include <QDir>
#include <QFile>

#include "core/tools/ToolSync.h"
#include "tests/app/sync/SyncFixture.h"

namespace {

class SyncToolsTest : public SyncFixture {
 protected:
  void SetUp() override {
    SyncFixture::SetUp();
    // The tool has no data folder at first; the tests below create it by a write or put a link in
    // its place.
    vault.write("Werkzeuge/rechner/tool.json",
                QByteArray(R"({"name":"Rechner","entry":"index.html"})"));
    vault.write("Werkzeuge/rechner/index.html", QByteArray("<p>Rechner</p>"));
    make();
    listen();
    token = pair();
  }
  Answer getFile(const QString& slug, const QString& path) {
    return send("GET", target("/v1/tool/file", {{"slug", slug}, {"path", path}}), {}, token);
  }
  // Without a base the parameter is left out altogether, which is how the phone says that it knows
  // no earlier version.
  Answer putFile(const QString& slug, const QString& path, const QByteArray& body,
                 const std::optional<QString>& base = std::nullopt) {
    QList<std::pair<QString, QString>> query{{"slug", slug}, {"path", path}};
    if (base) query.append({"base", *base});
    return send("PUT", target("/v1/tool/file", query), body, token);
  }

  QString token;
};

// The one refusal for writes, whether the path or the tool is at fault.
const QString kOnlyData = QStringLiteral("Nur data/*.json eines vorhandenen Werkzeugs");

}  // namespace

TEST_F(SyncToolsTest, ThePhoneListsAndReadsAnyFileOfATool) {
  const Answer list = send("GET", "/v1/tools", {}, token);
  EXPECT_EQ(list.status, 200);
  const QJsonArray tools = list.json().value("tools").toArray();
  ASSERT_EQ(tools.size(), 1);
  EXPECT_EQ(tools[0].toObject().value("slug").toString(), "rechner");
  EXPECT_EQ(send("GET", "/v1/tools").status, 401);

  const Answer entry = getFile("rechner", "index.html");
  EXPECT_EQ(entry.status, 200);
  EXPECT_EQ(entry.body, "<p>Rechner</p>");
  // HTML too is sent as plain bytes, whatever the file's type.
  EXPECT_TRUE(entry.raw.contains("Content-Type: application/octet-stream"));

  struct Case {
    QString target;
    int status;
    QString error;
  };
  // The targets are written out by hand so that dots and slashes arrive unescaped; %5C is a
  // backslash. An unknown tool counts as a bad path, and only a proper path to a file that is not
  // there gives 404.
  for (const Case& c :
       QList<Case>{{"/v1/tool/file?slug=rechner", 400, "Ungültiger Pfad"},
                   {"/v1/tool/file?path=index.html", 400, "Ungültiger Pfad"},
                   {"/v1/tool/file?slug=weg&path=index.html", 400, "Ungültiger Pfad"},
                   {"/v1/tool/file?slug=rechner&path=../../Privat.md", 400, "Ungültiger Pfad"},
                   {"/v1/tool/file?slug=rechner&path=/etc/passwd", 400, "Ungültiger Pfad"},
                   {"/v1/tool/file?slug=rechner&path=.versteckt", 400, "Ungültiger Pfad"},
                   {"/v1/tool/file?slug=rechner&path=a%5Cb", 400, "Ungültiger Pfad"},
                   {"/v1/tool/file?slug=rechner&path=fehlt.js", 404, "Datei existiert nicht"}}) {
    const Answer a = send("GET", c.target, {}, token);
    EXPECT_EQ(a.status, c.status) << c.target.toStdString();
    EXPECT_EQ(a.error(), c.error) << c.target.toStdString();
  }

  // The limit itself is still allowed and one byte more is not. The blanks are no JSON, but
  // reading does not check the content.
  vault.write("Werkzeuge/rechner/data/genau.json", QByteArray(ToolSync::maxFileBytes, ' '));
  vault.write("Werkzeuge/rechner/data/gross.json", QByteArray(ToolSync::maxFileBytes + 1, ' '));
  EXPECT_EQ(getFile("rechner", "data/genau.json").body.size(), ToolSync::maxFileBytes);
  const Answer large = getFile("rechner", "data/gross.json");
  EXPECT_EQ(large.status, 413);
  EXPECT_EQ(large.error(), "Datei zu groß");
}

TEST_F(SyncToolsTest, ADataFileIsWrittenOnlyOverTheVersionThePhoneSaw) {
  const QString file = vault.path("Werkzeuge/rechner/data/store.json");
  // No base is needed for a file that does not exist yet, and the data folder is created along
  // with it.
  const Answer created = putFile("rechner", "data/store.json", R"({"a":1})");
  EXPECT_EQ(created.status, 200);
  EXPECT_EQ(created.body, "{\"hash\":\"" + ToolSync::hash(R"({"a":1})").toUtf8() + "\"}");
  EXPECT_EQ(*Files::read(file), R"({"a":1})");

  // Without the current hash as base: a conflict carrying it, nothing written.
  for (const std::optional<QString>& base :
       {std::optional<QString>(), std::optional<QString>("x")}) {
    const Answer conflict = putFile("rechner", "data/store.json", R"({"a":2})", base);
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(conflict.json().value("hash").toString(), ToolSync::hash(R"({"a":1})"));
  }
  EXPECT_EQ(*Files::read(file), R"({"a":1})");
  // With the current hash the write goes through. A bare number is valid JSON, so no object is
  // required.
  const Answer written = putFile("rechner", "data/store.json", "42", ToolSync::hash(R"({"a":1})"));
  EXPECT_EQ(written.status, 200);
  EXPECT_EQ(written.json().value("hash").toString(), ToolSync::hash("42"));
  EXPECT_EQ(*Files::read(file), "42");

  // Refused are files outside data, deeper folders, other endings, a path that climbs back out,
  // and a name that is nothing but the ending.
  for (const QString path : {"index.html", "data/a/b.json", "data/x.txt", "data/../tool.json",
                              "data/.json", "tool.json"}) {
    EXPECT_EQ(putFile("rechner", path, "{}").error(), kOnlyData) << path.toStdString();
  }
  EXPECT_EQ(putFile("weg", "data/store.json", "{}").error(), kOnlyData);
  // Put in square brackets, "1,2" would be a valid list, but on its own it is no JSON value. A
  // body that is too large gets the same 400 here, not the 413 used for reading.
  for (const QByteArray& body :
       {QByteArray(), QByteArray("kein json"), QByteArray("1,2"), QByteArray("1],[2"),
        QByteArray(ToolSync::maxFileBytes + 1, ' ')}) {
    const Answer bad = putFile("rechner", "data/neu.json", body);
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.error(), "Kein gültiges JSON") << body.left(20).toStdString();
  }
  EXPECT_FALSE(QFile::exists(vault.path("Werkzeuge/rechner/data/neu.json")));
}

TEST_F(SyncToolsTest, ALinkedDataFolderLeadingOutIsRefused) {
  // The path data/store.json looks harmless as text; only following the link shows that it ends
  // outside the vault.
  QTemporaryDir outside;
  Files::writeAtomic(outside.path() + "/store.json", "{\"geheim\":1}");
  ASSERT_TRUE(QFile::link(outside.path(), vault.path("Werkzeuge/rechner/data")));
  EXPECT_EQ(getFile("rechner", "data/store.json").status, 400);
  // The base is the right hash of the outside file, so a conflict cannot be what stops this write.
  EXPECT_EQ(putFile("rechner", "data/store.json", "{}", ToolSync::hash("{\"geheim\":1}")).error(),
            kOnlyData);
  EXPECT_EQ(*Files::read(outside.path() + "/store.json"), "{\"geheim\":1}");
}
