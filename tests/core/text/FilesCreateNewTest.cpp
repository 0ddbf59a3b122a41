/*
 * Checks that Files::createNew makes a file together with its missing parent folders, but fails
 * and changes nothing when the name is taken, a link dangles there or a parent is a file.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/text/Files.h"
#include "tests/support/TestSupport.h"

TEST(FilesCreateNew, CreatesWithParentsButNeverReplaces) {
  testing_support::TempVault v;
  const QString p = v.path("a/b/neu.md");
  ASSERT_TRUE(Files::createNew(p, "eins"));
  EXPECT_EQ(v.read("a/b/neu.md"), "eins");

  const auto again = Files::createNew(p, "zwei");
  EXPECT_FALSE(again);
  EXPECT_FALSE(again.error.isEmpty());
  EXPECT_EQ(v.read("a/b/neu.md"), "eins");
}

TEST(FilesCreateNew, RefusesADanglingLinkAndAPathBelowAFile) {
  testing_support::TempVault v;
  ASSERT_TRUE(QFile::link(v.path("nirgends.md"), v.path("link.md")));
  // A plain open for writing would follow the link and create nirgends.md.
  EXPECT_FALSE(Files::createNew(v.path("link.md"), "x"));
  EXPECT_FALSE(v.exists("nirgends.md"));

  v.write("datei", QByteArray("x"));
  EXPECT_FALSE(Files::createNew(v.path("datei/neu.md"), "x"));
  EXPECT_EQ(v.read("datei"), "x");
}
