/*
 * Checks how a path becomes one comparable key and whether a path lies inside a folder. canonical
 * cleans the text, follows links in the part that exists and appends the missing rest. isInside
 * and resolveInside must agree with where a path really leads, and HomePath::abbreviate shortens a
 * path for display. Apart from the home test, the cases run on real folders and links in a
 * TempVault.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <future>

#include "core/text/CanonicalPath.h"
#include "tests/support/TestSupport.h"

using LibraryMigration::canonical;

namespace {

// The temporary folder itself may lie behind a link; compare against its real path.
QString realRoot(const testing_support::TempVault& v) { return canonical(v.root()); }

}  // namespace

TEST(CanonicalPath, StandardisesAndKeepsTheMissingTail) {
  testing_support::TempVault v;
  v.mkdir("x");
  v.write("x/a.md", QByteArray("a"));
  const QString r = realRoot(v);
  const struct {
    QString input;
    QString key;
  } cases[] = {
      {v.path("x/./y/../z.md"), r + "/x/z.md"},
      {v.path("x/"), r + "/x"},
      {v.root() + "//x//a.md", r + "/x/a.md"},
      {v.path("no/such/deep.md"), r + "/no/such/deep.md"},
      {v.path("x/a.md/under"), r + "/x/a.md/under"},  // a file is no folder to descend
      {"/", "/"},
      {"/..", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical(c.input), c.key) << c.input.toStdString();
}

TEST(CanonicalPath, ResolvesLinksInTheExistingPartOnly) {
  testing_support::TempVault v;
  v.mkdir("data/v");
  v.write("data/v/a.md", QByteArray("a"));
  ASSERT_TRUE(QFile::link(v.path("data/v"), v.path("v")));
  ASSERT_TRUE(QFile::link(v.path("missing"), v.path("dangling")));
  const QString r = realRoot(v);

  EXPECT_EQ(canonical(v.path("v/a.md")), r + "/data/v/a.md");
  // Both spellings of a file not yet written must meet in one key, or the same note would count as
  // two.
  EXPECT_EQ(canonical(v.path("v/b.md")), canonical(v.path("data/v/b.md")));
  EXPECT_EQ(canonical(v.path("v/new/deep/n.md")), r + "/data/v/new/deep/n.md");
  EXPECT_EQ(canonical(v.path("v")), r + "/data/v");
  // A link that points nowhere is missing: its own name stays in the key.
  EXPECT_EQ(canonical(v.path("dangling/x.md")), r + "/dangling/x.md");

  // The background index build must get the same keys.
  auto other = std::async(std::launch::async, [&] { return canonical(v.path("v/new/n.md")); });
  // launch::async forces a second thread; a deferred call would run inside get() on this one and
  // show nothing.
  EXPECT_EQ(other.get(), canonical(v.path("v/new/n.md")));
}

TEST(CanonicalPath, InsideChecksCannotBeFooledByTextOrLinks) {
  testing_support::TempVault v;
  testing_support::TempVault outside;
  v.mkdir("vault/sub");
  v.mkdir("vault2");
  ASSERT_TRUE(QFile::link(outside.root(), v.path("vault/out")));
  // Writing through a dangling link would create its target outside.
  ASSERT_TRUE(QFile::link(outside.path("new.md"), v.path("vault/dangling.md")));
  ASSERT_TRUE(QFile::link(v.path("vault/loop"), v.path("vault/loop")));
  const QString vault = v.path("vault");

  EXPECT_TRUE(CanonicalPath::isInside(v.path("vault/sub/n.md"), vault));
  EXPECT_TRUE(CanonicalPath::isInside(v.path("vault/new/n.md"), vault));
  // The folder is not inside itself unless the third argument allows it.
  EXPECT_FALSE(CanonicalPath::isInside(vault, vault));
  EXPECT_TRUE(CanonicalPath::isInside(vault + "/", vault, true));
  // vault2 begins with the text of vault, so a bare prefix comparison would let it in.
  EXPECT_FALSE(CanonicalPath::isInside(v.path("vault2/n.md"), vault));
  EXPECT_FALSE(CanonicalPath::isInside(v.path("vault/../n.md"), vault));
  EXPECT_FALSE(CanonicalPath::isInside(v.path("vault/out/n.md"), vault));
  // canonical alone would keep the link's own name and so place it in the vault; the check has to
  // look at where the link points.
  EXPECT_FALSE(CanonicalPath::isInside(v.path("vault/dangling.md"), vault));
  // A link to itself has no real place, so paths through it are refused.
  EXPECT_FALSE(CanonicalPath::isInside(v.path("vault/loop/x"), vault));

  const struct {
    QString relative;
    bool ok;
  } cases[] = {{"sub/n.md", true},     {"new/deep", true}, {"", false},        {"../vault2", false},
               {"sub/../../x", false}, {"/etc", false},    {"out/n.md", false}};
  for (const auto& c : cases) {
    const auto resolved = CanonicalPath::resolveInside(vault, c.relative);
    EXPECT_EQ(resolved.has_value(), c.ok) << c.relative.toStdString();
    if (resolved) {
      // The result keeps the vault's spelling as passed in, not its resolved form.
      EXPECT_EQ(*resolved, vault + "/" + c.relative);
    }
  }
}

TEST(HomePath, AbbreviatesOnlyALeadingHomeFolder) {
  // The match must end at a folder boundary: /home/anna/x stays whole. A home of / or an empty one
  // shortens nothing, or else every absolute path would begin with ~.
  const struct {
    QString path, home, shown;
  } cases[] = {{"/home/ann", "/home/ann", "~"},
               {"/home/ann/notes/a.md", "/home/ann", "~/notes/a.md"},
               {"/home/anna/x", "/home/ann", "/home/anna/x"},
               {"/home/ann/x", "/home/ann/", "~/x"},
               {"/srv/home/ann/x", "/home/ann", "/srv/home/ann/x"},
               {"/x", "/", "/x"},
               {"/x", "", "/x"}};
  for (const auto& c : cases)
    EXPECT_EQ(HomePath::abbreviate(c.path, c.home), c.shown) << c.path.toStdString();
}
