/*
 * Checks how captured text gets into the inbox file: it is split into lines, each becomes a bullet
 * with an optional tag, and the block goes directly below the "## Unsortiert" header. The result
 * carries the number of lines added and an error text. The tests compare whole files byte for
 * byte, so that a failed or empty capture can be seen to change nothing.
 */
#include <gtest/gtest.h>

#include "core/vault/InboxWriter.h"
#include "tests/support/TestSupport.h"

TEST(InboxWriter, BlankCaptureTouchesNothing) {
  testing_support::TempVault vault;
  // These bytes would cause a read error, so a result without one shows that a blank capture
  // returns before the file is read. A no-break space counts as blank too.
  const QString inbox = vault.write("Inbox.md", QByteArray("\xff not utf-8"));
  EXPECT_EQ(InboxWriter::appendToInbox(" \n\t\n\u00a0", std::nullopt, inbox),
            (InboxWriter::Result{0, std::nullopt}));
  EXPECT_EQ(vault.read("Inbox.md"), QByteArray("\xff not utf-8"));
}

TEST(InboxWriter, NewInboxThenNewestCaptureFirst) {
  testing_support::TempVault vault;
  const QString inbox = vault.path("Inbox.md");
  // Lines are trimmed, empty ones dropped, and a leading dash removed so that the bullet is not
  // doubled. An empty tag, as in the second capture, adds no "#".
  EXPECT_EQ(InboxWriter::appendToInbox("  first \n\n- dashed", QString("haus"), inbox).added, 2);
  EXPECT_EQ(vault.read("Inbox.md"), "# 📥 Inbox\n\n## Unsortiert\n- first #haus\n- dashed #haus\n");
  EXPECT_EQ(InboxWriter::appendToInbox("second", QString(""), inbox).added, 1);
  EXPECT_EQ(vault.read("Inbox.md"),
            "# 📥 Inbox\n\n## Unsortiert\n- second\n- first #haus\n- dashed #haus\n");
}

TEST(InboxWriter, MissingOrUnfinishedHeaderGetsANewSection) {
  testing_support::TempVault vault;
  // The header only counts with a line break after it; otherwise a new section is appended, even
  // if that repeats the header. The last row shows that the header text is also found inside a
  // longer heading, and the bullet then goes below that full line.
  struct Case {
    QByteArray before, after;
  } cases[] = {
      {"# Inbox\n", "# Inbox\n\n\n## Unsortiert\n- x\n"},
      {"# Inbox\n## Unsortiert", "# Inbox\n## Unsortiert\n\n## Unsortiert\n- x\n"},
      {"### Unsortiert Zeug\n- old\n", "### Unsortiert Zeug\n- x\n- old\n"},
  };
  for (const auto& c : cases) {
    const QString inbox = vault.write("Inbox.md", c.before);
    EXPECT_EQ(InboxWriter::appendToInbox("x", std::nullopt, inbox).added, 1);
    EXPECT_EQ(vault.read("Inbox.md"), c.after) << c.before.constData();
  }
}

TEST(InboxWriter, FailuresLeaveFilesAlone) {
  testing_support::TempVault vault;
  const auto missingFolder =
      InboxWriter::appendToInbox("x", std::nullopt, vault.path("no/Inbox.md"));
  EXPECT_EQ(missingFolder.added, 0);
  ASSERT_TRUE(missingFolder.error);
  EXPECT_TRUE(missingFolder.error->startsWith("Inbox.md konnte nicht gespeichert werden: "));
  EXPECT_FALSE(vault.exists("no"));

  // The header is present, but decoding and writing back would alter the invalid byte, so the
  // capture is refused.
  const QString inbox = vault.write("Inbox.md", QByteArray("## Unsortiert\n\xff\n"));
  const auto unreadable = InboxWriter::appendToInbox("x", std::nullopt, inbox);
  EXPECT_EQ(unreadable.error, "Inbox.md konnte nicht gelesen werden");
  EXPECT_EQ(vault.read("Inbox.md"), QByteArray("## Unsortiert\n\xff\n"));
}
