/*
 * Checks how captured text is appended to a pad file: line by line, behind a bullet, with missing
 * folders created and failures reported in the result. Each test appends through a temporary
 * vault, compares the returned count or error, then reads the file back to see what reached the
 * disk.
 */
#include <gtest/gtest.h>

#include "core/vault/MainPadWriter.h"
#include "tests/support/TestSupport.h"

TEST(MainPadWriter, FormatsEachLineWithTheBullet) {
  testing_support::TempVault vault;
  const QString pad = vault.write("pad/Main.md", QString("# Main\n→ old"));
  // Nine lines of which one is blank, so the count below is 8. The markers ✓ and ? stay as they
  // are, while > and - give way to the bullet, with or without a space behind them.
  const QString captured =
      "✓ done already\n  ? question\n> quoted\n>tight\n- dashed\nplain\n\n!!x\n- [ ] box";
  EXPECT_EQ(MainPadWriter::append(captured, pad, "•"), (MainPadWriter::Result{8, std::nullopt}));
  // The last line had no line feed: it is ended first, never joined.
  EXPECT_EQ(vault.read("pad/Main.md"),
            "# Main\n→ old\n✓ done already\n? question\n• quoted\n• tight\n• dashed\n"
            "• plain\n• !!x\n• [ ] box\n");
}

TEST(MainPadWriter, MissingPadAndFolderAreCreated) {
  testing_support::TempVault vault;
  const QString pad = vault.path("a/b/Main.md");
  EXPECT_EQ(MainPadWriter::append(" one \n", pad, "→").added, 1);
  EXPECT_EQ(vault.read("a/b/Main.md"), "→ one\n");
  EXPECT_EQ(MainPadWriter::append("two", pad, "→").added, 1);
  EXPECT_EQ(vault.read("a/b/Main.md"), "→ one\n→ two\n");
}

TEST(MainPadWriter, BlankCaptureAndUnreadablePadChangeNothing) {
  testing_support::TempVault vault;
  const QByteArray bytes("\xfe\xff bytes");
  const QString pad = vault.write("Main.md", bytes);
  // The pad cannot be read, yet no error comes back: a capture of blank lines ends before the file
  // matters.
  EXPECT_EQ(MainPadWriter::append("\t \n \n", pad, "→"), (MainPadWriter::Result{}));
  const auto result = MainPadWriter::append("x", pad, "→");
  EXPECT_EQ(result.added, 0);
  EXPECT_EQ(result.error, "Main.md konnte nicht gelesen werden");
  EXPECT_EQ(vault.read("Main.md"), bytes);

  // A file where the folder should be: the write fails and is reported.
  vault.write("blocked", QByteArray("x"));
  const auto blocked = MainPadWriter::append("x", vault.path("blocked/Main.md"), "→");
  ASSERT_TRUE(blocked.error);
  EXPECT_TRUE(blocked.error->startsWith("Main.md konnte nicht gespeichert werden: "));
  EXPECT_EQ(vault.read("blocked"), "x");
}
