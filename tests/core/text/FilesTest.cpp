/*
 * Checks the file helpers against real files in a temporary folder: writing, reading, listing and
 * path joining. The tests that touch the disk build their own TempVault, arrange files through it,
 * call Files and then look at the result or at the disk. Failure comes back as a value: a result
 * with ok and error from a write, an empty optional from a read. A listing of a missing folder is
 * simply empty.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include "core/text/Files.h"
#include "tests/support/TestSupport.h"

TEST(Files, AtomicWriteCreatesParentsAndReplaces) {
  testing_support::TempVault v;
  const QString p = v.path("a/b/c.md");
  ASSERT_TRUE(Files::writeText(p, QString::fromUtf8("Grüße\n")));
  // Read back as raw bytes so that the encoding itself is pinned: ü is C3 BC and ß is C3 9F. The
  // literal is split because the e after \x9f would otherwise be taken as another hex digit.
  EXPECT_EQ(v.read("a/b/c.md"), QByteArray("Gr\xc3\xbc\xc3\x9f"
                                           "e\n"));
  // Folder and file exist by now, so this is the replacing case. The new text is shorter, and
  // bytes left over from the old one would show in the next check.
  ASSERT_TRUE(Files::writeText(p, "neu"));
  EXPECT_EQ(*Files::readText(p), "neu");
  EXPECT_FALSE(Files::writeText(v.path("x/y.md"), "t", /*createParents=*/false));
  // The refused write must not leave a half-made parent folder behind.
  EXPECT_FALSE(v.exists("x"));
}

TEST(Files, FailedWriteIsReportedAndChangesNothing) {
  testing_support::TempVault v;
  // A regular file where a folder is needed: fails for root too, unlike permissions.
  v.write("blocker", QByteArray("alt"));
  // With true the folder cannot be made because a file has its name; with false the write itself
  // has no folder to go to.
  for (bool createParents : {true, false}) {
    const auto r = Files::writeText(v.path("blocker/n.md"), "neu", createParents);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
  }
  EXPECT_EQ(v.read("blocker"), "alt");
  // A folder standing where the file should go is never replaced.
  v.mkdir("d/n.md");
  EXPECT_FALSE(Files::writeText(v.path("d/n.md"), "neu"));
  EXPECT_TRUE(QFileInfo(v.path("d/n.md")).isDir());
}

TEST(Files, ReadTextRejectsMissingAndInvalidUtf8) {
  testing_support::TempVault v;
  EXPECT_FALSE(Files::readText(v.path("none.md")));
  v.write("bad.md", QByteArray("ok \xff\xfe"));
  EXPECT_FALSE(Files::readText(v.path("bad.md")));
  // The same bytes can be read raw, so the refusal above comes from decoding: FF and FE do not
  // occur in UTF-8.
  EXPECT_TRUE(Files::read(v.path("bad.md")));
  v.write("empty.md", QByteArray());
  // An empty file yields a present, empty text; an empty optional would not compare equal here.
  EXPECT_EQ(Files::readText(v.path("empty.md")), QString());
}

TEST(Files, ListingHidesDotEntriesAndDoesNotFollowFolderLinks) {
  testing_support::TempVault v;
  v.write("a.md", QByteArray("x"));
  v.write(".hidden.md", QByteArray("x"));
  v.mkdir("sub");
  v.mkdir(".obsidian");
  QFile::link(v.path("sub"), v.path("link"));
  QFile::link(v.path("missing"), v.path("dangling"));
  auto entries = Files::list(v.root());
  // Sorted here so that the indexes below do not depend on the order the listing comes in.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 4);
  EXPECT_EQ(entries[0].name, "a.md");
  EXPECT_EQ(entries[1].name, "dangling");
  EXPECT_EQ(entries[2].name, "link");
  // The link points to the folder sub but is not reported as a folder, so a walk that descends on
  // isDir stays out of it.
  EXPECT_FALSE(entries[2].isDir);
  EXPECT_TRUE(entries[2].isSymLink);
  EXPECT_TRUE(entries[3].isDir);
  EXPECT_EQ(entries[3].path, v.root() + "/sub");
  EXPECT_TRUE(Files::exists(v.path("link")));
  // exists looks at the target of a link, while list reports the link itself, so a dangling link
  // is listed and yet does not exist.
  EXPECT_FALSE(Files::exists(v.path("dangling")));
  EXPECT_TRUE(Files::list(v.path("nope")).isEmpty());
}

// Names come out as the file system holds them, in UTF-8, whatever their script.
TEST(Files, ListingGivesEveryNameAsWritten) {
  testing_support::TempVault v;
  const QStringList names{"plain.md", QString::fromUtf8("Übersicht.md"),
                          QString::fromUtf8("日本語.md"), QString::fromUtf8("שלום.md"),
                          QString::fromUtf8("emoji 🙂.md")};
  for (const QString& name : names) v.write(name, QByteArray("x"));
  QStringList listed;
  for (const Files::Entry& e : Files::list(v.root())) {
    listed.append(e.name);
    EXPECT_EQ(e.path, v.root() + "/" + e.name);
  }
  listed.sort();
  QStringList expected = names;
  expected.sort();
  EXPECT_EQ(listed, expected);
}

TEST(Files, JoinIsTextual) {
  EXPECT_EQ(Files::join("/a", "b"), "/a/b");
  EXPECT_EQ(Files::join("/a/", "/b"), "/a/b");
  EXPECT_EQ(Files::join("/a", "/b"), "/a/b");
}
