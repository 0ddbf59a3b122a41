/*
 * Checks which files of a tool folder are offered for syncing and which paths may be resolved or
 * written. The disk tests build tools below Werkzeuge in a TempVault and go through files for one
 * tool, list for all of them, or url for a slug with a relative path. The remaining tests pin the
 * path rules and the hash on plain values. The records that list returns are also taken through
 * JSON and back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/tools/ToolSync.h"
#include "tests/support/TestSupport.h"

using testing_support::TempVault;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Keeps the order of the entries, so comparing with a list checks the order too.
QStringList paths(const QList<ToolSync::FileEntry>& files) {
  QStringList out;
  for (const auto& f : files) out.append(f.path);
  return out;
}

Tool toolAt(const TempVault& v, const QString& slug) {
  const auto tool = Tools::tool(v.path(QStringLiteral("Werkzeuge/") + slug));
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so needs a void
  // function. If the tool is missing, the test fails but goes on with an empty Tool.
  EXPECT_TRUE(tool) << slug.toStdString();
  return tool.value_or(Tool{});
}

}  // namespace

TEST(ToolSync, WalkSkipsExcludedHiddenLinkedAndUnsafeNames) {
  TempVault v;
  const QString t = QStringLiteral("Werkzeuge/Uhr/");
  v.write(t + "index.html", QByteArray("<p>"));
  v.write(t + "CLAUDE.md", QByteArray("x"));
  v.write(t + "node_modules/a.js", QByteArray("x"));
  // The folder is skipped at any depth, not just directly below the tool.
  v.write(t + "sub/node_modules/b.js", QByteArray("x"));
  v.write(t + ".git/HEAD", QByteArray("x"));
  v.write(t + ".hidden", QByteArray("x"));
  v.write(t + ".versteckt/drin.txt", QByteArray("x"));
  v.write(t + "bad#name.txt", QByteArray("x"));
  v.write(t + "bad:name.txt", QByteArray("x"));
  v.write(t + QString::fromUtf8("Grüße mit Leerzeichen/Ä b.txt"), QByteArray("ok"));
  v.write(t + "data/clicks.json", QByteArray("3"));
  v.write(t + "Zeta.css", QByteArray(""));
  v.write(QStringLiteral("outside.txt"), QByteArray("secret"));
  // Both links lead out of the tool folder, one to a file and one to a folder. Neither may show up
  // in the listing, nor anything behind them.
  QFile::link(v.path("outside.txt"), v.path(t + "link.txt"));
  QFile::link(v.path(""), v.path(t + "linkdir"));

  const auto files = ToolSync::files(toolAt(v, "Uhr"));
  // The order is by character code, not by language: upper-case G and Z come before d and i.
  EXPECT_EQ(paths(files), (QStringList{QString::fromUtf8("Grüße mit Leerzeichen/Ä b.txt"),
                                       "Zeta.css", "data/clicks.json", "index.html"}));
  EXPECT_EQ(files[1].size, 0);
  // Zeta.css is empty, so this is the SHA-256 of no bytes; an empty file is still listed.
  EXPECT_EQ(files[1].hash, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(files[2].size, 1);
}

TEST(ToolSync, SizeCapsPerFileAndPerTool) {
  TempVault v;
  // The limit per file is inclusive: exactly maxFileBytes is kept, one byte more is left out.
  v.write("Werkzeuge/Gross/index.html", QByteArray(ToolSync::maxFileBytes, 'a'));
  v.write("Werkzeuge/Gross/zu-gross.bin", QByteArray(ToolSync::maxFileBytes + 1, 'b'));
  EXPECT_EQ(paths(ToolSync::files(toolAt(v, "Gross"))), QStringList{"index.html"});

  // Met in name order: a..g are 2, 2, 2, 2, 1.5, 1 and 0.5 MiB; "f" does not fit, and
  // neither does the manifest met last.
  v.write("Werkzeuge/Summe/tool.json", QByteArray("{}"));
  // a to e add up to 9.5 MiB. f would make 10.5 and is skipped, but the walk goes on, and g fills
  // the total to exactly 10. After that not even the two bytes of tool.json fit.
  const qint64 sizes[] = {2 * MiB, 2 * MiB, 2 * MiB, 2 * MiB, 3 * MiB / 2, MiB, MiB / 2};
  const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
  for (int i = 0; i < 7; ++i)
    v.write(QStringLiteral("Werkzeuge/Summe/") + names[i], QByteArray(sizes[i], 'x'));
  const auto files = ToolSync::files(toolAt(v, "Summe"));
  EXPECT_EQ(paths(files), (QStringList{"a", "b", "c", "d", "e", "g"}));
  qint64 total = 0;
  for (const auto& f : files) total += f.size;
  // Reaching the cap exactly is allowed.
  EXPECT_EQ(total, ToolSync::maxToolBytes);
}

TEST(ToolSync, SafeAndWritablePaths) {
  // A safe path is relative and has no empty part, no part starting with a dot, no backslash and
  // no #. Spaces and umlauts are fine. The last two rows pin the longest length, 200 characters.
  const struct {
    QString path;
    bool safe;
  } safe[] = {
      {"index.html", true},
      {"data/clicks.json", true},
      {QString::fromUtf8("Unter Ordner/Grüße ä.txt"), true},
      {"", false},
      {"/etc/passwd", false},
      {"a\\b", false},
      {"a//b", false},
      {"a/", false},
      {"./a", false},
      {"a/../b", false},
      {".env", false},
      {"a/.git/x", false},
      {"a#b", false},
      {QString(200, 'a'), true},
      {QString(201, 'a'), false},
  };
  for (const auto& c : safe)
    EXPECT_EQ(ToolSync::isSafePath(c.path), c.safe) << c.path.toStdString();

  // Writable files lie directly in data and end in .json. The name before that has 1 to 64
  // characters and no dot, so the manifest and the page of a tool cannot be written.
  const struct {
    QString path;
    bool writable;
  } writable[] = {
      {"data/Zaehler_1-a.json", true},
      {"data/.json", false},
      {"data/a.b.json", false},
      {"data/sub/a.json", false},
      {"tool.json", false},
      {"index.html", false},
      {"data/" + QString(64, 'k') + ".json", true},
      {"data/" + QString(65, 'k') + ".json", false},
  };
  for (const auto& c : writable)
    EXPECT_EQ(ToolSync::isWritable(c.path), c.writable) << c.path.toStdString();
}

TEST(ToolSync, HashIsLowerCaseSha256) {
  EXPECT_EQ(ToolSync::hash(QByteArray()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(ToolSync::hash("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ToolSync, UrlResolvesInsideTheToolOnly) {
  TempVault v;
  const VaultConfig config = v.config(StorageLayout::library);
  const QString composed = QString::fromUtf8("Über");
  // The folder on disk has the composed name, while the slug below is asked for with U and a
  // separate diaeresis, as some systems deliver it.
  const QString decomposed = composed.normalized(QString::NormalizationForm_D);
  v.write("Werkzeuge/" + composed + "/index.html", QByteArray("<p>"));
  v.write("geheim.txt", QByteArray("x"));
  QFile::link(v.path(""), v.path("Werkzeuge/" + composed + "/raus"));

  const auto claude = ToolSync::url(decomposed, "CLAUDE.md", config);
  ASSERT_TRUE(claude);
  // endsWith compares unit by unit, so the path has to carry the name as it stands on disk, not as
  // it was asked for. The file need not exist, and CLAUDE.md resolves here although the walk
  // leaves it out.
  EXPECT_TRUE(claude->endsWith(composed + "/CLAUDE.md"));
  // A file that is yet to be written resolves as well.
  EXPECT_TRUE(ToolSync::url(composed, "data/neu.json", config));
  EXPECT_FALSE(ToolSync::url(composed, "../geheim.txt", config));
  // This path has no dots to give it away; it leaves the tool only through the link raus, so links
  // have to be followed before deciding.
  EXPECT_FALSE(ToolSync::url(composed, "raus/geheim.txt", config));
  EXPECT_FALSE(ToolSync::url("Fehlt", "index.html", config));
}

TEST(ToolSync, ListRecordsRoundTripWithAllKeys) {
  TempVault v;
  v.write("Werkzeuge/Rechner/tool.json",
          QByteArray(R"({"name":"Rechner","permissions":["shell","notes.read"]})"));
  v.write("Werkzeuge/Rechner/index.html", QByteArray("<p>"));
  const ToolSync::ToolList list = ToolSync::list(v.config(StorageLayout::library));
  ASSERT_EQ(list.tools.size(), 1);
  const auto& e = list.tools[0];
  EXPECT_EQ(e.kind, "tool");
  // The manifest names shell first; the entry holds the permissions sorted.
  EXPECT_EQ(e.permissions, (QStringList{"notes.read", "shell"}));
  EXPECT_EQ(paths(e.files), (QStringList{"index.html", "tool.json"}));

  const QJsonObject json = list.toJson();
  const QJsonObject tool = json["tools"].toArray()[0].toObject();
  // QJsonObject returns its keys sorted, hence the alphabetical list. description and icon are
  // written although the manifest has neither.
  EXPECT_EQ(tool.keys(), (QStringList{"description", "entry", "files", "icon", "kind", "name",
                                      "permissions", "slug"}));
  EXPECT_EQ(ToolSync::ToolList::fromJson(json), list);
  QJsonObject broken = tool;
  // A record that lacks a key is refused as a whole instead of being filled with a default.
  broken.remove("kind");
  EXPECT_FALSE(ToolSync::ToolEntry::fromJson(broken));
  // A size has to be a whole number of bytes.
  EXPECT_FALSE(ToolSync::FileEntry::fromJson({{"path", "a"}, {"hash", "h"}, {"size", 1.5}}));
}
