/*
 * Pins down how a note's text becomes a digest and how a manifest of such digests is written to
 * and read from JSON. Line-end style and Unicode composition must not change a digest, while a
 * trailing newline must; hashing a file has to agree with hashing its text, or give no value. The
 * manifest cases start from one valid object and alter copies of it, so each rejection comes from
 * a single change.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/index/NoteHash.h"
#include "core/index/NoteManifest.h"
#include "tests/support/TestSupport.h"

// Digests computed outside the program with sha256sum.
TEST(NoteHash, KnownDigestsAndNormalisation) {
  const QString ab = "7e18f737311b2dc3b2f269dd78396b0351f14fb66efa879f768cb23181883c78";
  EXPECT_EQ(NoteHash::hash("a\nb"), ab);
  EXPECT_EQ(NoteHash::hash("a\r\nb"), ab);
  EXPECT_EQ(NoteHash::hash("a\rb"), ab);
  EXPECT_EQ(NoteHash::hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const QString aUmlaut = "33e6d73fee82904c8d7afb78de1154d1e8dc2a0edb08120e63df5b9385c2d9cc";
  EXPECT_EQ(NoteHash::hash(QString::fromUtf8("\u00e4")), aUmlaut);
  // "a" plus a combining diaeresis must give the digest of the single character U+00E4, so
  // composition has to be unified before the bytes are hashed.
  EXPECT_EQ(NoteHash::hash(QString::fromUtf8("a\u0308")), aUmlaut);
  EXPECT_EQ(NoteHash::hash("A"),
            "559aead08264d5795d3909718cdd05abd49572e84fe55590eef31a88a08fdffd");
  EXPECT_NE(NoteHash::hash("a\nb\n"), ab);
  // CR CR LF is two line ends, and so is LF CR.
  const QString twoLines = "75a11da44c802486bc6f65640aa48a730f0f684c5c07a42ba3cd1735eb3fb070";
  // The first CR stands alone and the CR LF after it counts as one end; turning every CR into LF
  // without pairing would give three.
  EXPECT_EQ(NoteHash::normalize("\r\r\n"), "\n\n");
  EXPECT_EQ(NoteHash::hash("\r\r\n"), twoLines);
  EXPECT_EQ(NoteHash::hash("\n\r"), twoLines);
}

TEST(NoteHash, HashFileReadsUtf8Only) {
  testing_support::TempVault vault;
  const QString crlf = vault.write("a.md", QByteArray("a\r\nb"));
  // The bytes 0xFF and 0xFE never occur in valid UTF-8.
  const QString bad = vault.write("bad.md", QByteArray("\xff\xfe"));
  vault.mkdir("folder.md");
  EXPECT_EQ(NoteHash::hashFile(crlf), NoteHash::hash("a\nb"));
  EXPECT_EQ(NoteHash::hashFile(bad), std::nullopt);
  EXPECT_EQ(NoteHash::hashFile(vault.path("folder.md")), std::nullopt);
  EXPECT_EQ(NoteHash::hashFile(vault.path("missing.md")), std::nullopt);
}

TEST(NoteHash, ConstantTimeEqualsComparesBytes) {
  EXPECT_TRUE(constantTimeEquals(u"", u""));
  EXPECT_TRUE(constantTimeEquals(u"abc", u"abc"));
  EXPECT_FALSE(constantTimeEquals(u"abc", u"abd"));
  EXPECT_FALSE(constantTimeEquals(u"abc", u"abcd"));
  // Unlike the hash, this comparison does not normalise: one code unit against two is unequal,
  // though both display as é.
  EXPECT_FALSE(constantTimeEquals(QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301")));
}

namespace {
QJsonObject parse(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }
}  // namespace

TEST(NoteManifest, JsonLeavesAbsentMembersOutAndDecodesStrictly) {
  NoteManifest m;
  m.vaultId = "v1";
  // Both entries share an id on purpose: byId() must keep the first, "Arbeit". The .25 is exact in
  // binary, so the round trip can be compared with ==.
  m.notes = {{"page/work", "Arbeit", NoteHash::hash("x"), 1, 1700000000.25},
             {"page/work", "Zweite", NoteHash::hash("y"), 1, 0}};
  const QJsonObject json = parse(m.toJsonBytes());
  EXPECT_EQ(json.keys(), QStringList({"notes", "protocol", "vaultId"}));
  EXPECT_EQ(json.value("protocol").toInt(), 1);
  EXPECT_EQ(json.value("notes").toArray().at(0).toObject().keys(),
            QStringList({"displayName", "hash", "id", "mtime", "size"}));
  EXPECT_EQ(NoteManifest::fromJson(json), m);
  EXPECT_EQ(m.byId().value("page/work").displayName, "Arbeit");

  QJsonObject withNull = json;
  // An explicit null for an optional member reads the same as its absence.
  withNull.insert("forceWins", QJsonValue::Null);
  EXPECT_EQ(NoteManifest::fromJson(withNull), m);

  NoteManifest full = m;
  full.forceWins = QStringList{"page/work"};
  full.kinds = QStringList{"page", "vododi", "daily"};
  full.dailyFrom = "2024-02-29";
  full.dailyFormat = "yyyy-MM-dd";
  EXPECT_EQ(NoteManifest::fromJson(parse(full.toJsonBytes())), full);

  QJsonObject renamed = json;
  renamed.insert("proto", renamed.take("protocol"));
  EXPECT_EQ(NoteManifest::fromJson(renamed), std::nullopt);

  QJsonObject noMtime = json;
  // Qt's JSON containers are values, so the changed entry has to be put back into the array and
  // the array into the object.
  QJsonArray notes = noMtime.value("notes").toArray();
  QJsonObject first = notes.at(0).toObject();
  first.remove("mtime");
  notes.replace(0, first);
  noMtime.insert("notes", notes);
  EXPECT_EQ(NoteManifest::fromJson(noMtime), std::nullopt);

  QJsonObject fractionalSize = first;
  // The entry lost its mtime above; restoring it leaves the fractional size as the only reason to
  // refuse.
  fractionalSize.insert("mtime", 0);
  fractionalSize.insert("size", 1.5);
  EXPECT_EQ(NoteEntry::fromJson(fractionalSize), std::nullopt);
}
