/*
 * Checks the edits that turn one note's text into another: ticking a task, adding lines, creating
 * a section and taking an entry out. Edits that target an existing line take its index plus the
 * line the caller last saw, and return nullopt when the two no longer agree. extractEntry returns
 * the remaining text together with the removed lines, and that block can go straight into
 * insertBlockIntoPreamble, as the last test does. Expectations are whole strings, so a stray
 * newline or carriage return fails a case.
 */
#include <gtest/gtest.h>

#include "core/notes/MainBoard.h"

using namespace MainBoard;

namespace {

// The markers typed in the literals below belong to this set, so changing the standard markers
// means revisiting the expectations as well.
const MarkerSet kSet = MarkerSet::standard();

// A tick replaces the marker and leaves the indentation, the text and a trailing "\r" alone: "\t✓
// x\r" becomes "\t→ x\r". Done lines go back to "→", "⊙" and "~" go to "?", and a line without a
// marker gains "✓". A bare "→" has no text to tick and stays as it is.
TEST(MainBoardEditingTest, ToggleDone) {
  struct Case {
    QString line;
    QString expected;
  };
  const QList<Case> cases{
      {"→ a", "✓ a"},     {"✓ a", "→ a"},  {"✔ a", "→ a"},         {"⊙ a", "? a"},
      {"~ a", "? a"},     {"!! a", "✓ a"}, {"? a", "✓ a"},         {"plain", "✓ plain"},
      {"  → a", "  ✓ a"}, {"→", "→"},      {"\t✓ x\r", "\t→ x\r"},
  };
  for (const Case& c : cases) {
    // The neighbours "x" and "y" put the tested line at index 1 and show that the lines around it
    // come back unchanged.
    const QString text = "x\n" + c.line + "\ny";
    EXPECT_EQ(toggleDone(text, 1, c.line, kSet), "x\n" + c.expected + "\ny")
        << c.line.toStdString();
  }
  // With custom markers the result is written from the custom set, but the standard "→" is still
  // read as a marker. If it were taken for text, the second result would be "☑ → a".
  MarkerSet custom{"•", "¿", "★", "☑", "◆"};
  EXPECT_EQ(toggleDone("◆ a", 0, "◆ a", custom), "¿ a");
  EXPECT_EQ(toggleDone("→ a", 0, "→ a", custom), "☑ a");

  // Indexes outside the text are refused, not clamped: 1 is already past the end of a one-line
  // note.
  EXPECT_EQ(toggleDone("→ a", 1, "→ a", kSet), std::nullopt);
  EXPECT_EQ(toggleDone("→ a", -1, "→ a", kSet), std::nullopt);
  EXPECT_EQ(toggleDone("→ a\n→ b", 1, "→ a", kSet), std::nullopt);
  // The whole line has to match; a shared beginning is not enough.
  EXPECT_EQ(toggleDone("→ a b", 0, "→ a", kSet), std::nullopt);
  // Canonically equal texts are the same line.
  EXPECT_EQ(toggleDone("→ e\u0301", 0, "→ \u00E9", kSet), "✓ e\u0301");
}

TEST(MainBoardEditingTest, ToggleAndExtractKeepLineEndsByteForByte) {
  // Splitting happens at "\n" alone, so the lines are "# T\r", "→ a\r", "  sub\r" and "→ b". The
  // last one carries no "\r", which is why index 3 matches without it.
  const QString crlf = "# T\r\n→ a\r\n  sub\r\n→ b";
  EXPECT_EQ(toggleDone(crlf, 3, "→ b", kSet), "# T\r\n→ a\r\n  sub\r\n✓ b");
  EXPECT_EQ(toggleDone(crlf, 1, "→ a\r", kSet), "# T\r\n✓ a\r\n  sub\r\n→ b");
  EXPECT_EQ(toggleDone(crlf, 1, "→ a", kSet), std::nullopt);  // the line holds "\r" too
  EXPECT_EQ(toggleDone("→ a\n", 0, "→ a", kSet), "✓ a\n");

  const auto taken = extractEntry(crlf, 1, "→ a\r");
  // Reading through an empty optional is undefined, so the test stops here when the extraction was
  // refused.
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->text, "# T\r\n→ b");
  // The block keeps its carriage returns, so the lines can be put elsewhere without changing their
  // bytes.
  EXPECT_EQ(taken->block, QStringList({"→ a\r", "  sub\r"}));
  // Taking the last line also takes the newline before it, leaving "a". In the next case the empty
  // piece after the final "\n" remains, so the text still ends in a newline.
  EXPECT_EQ(extractEntry("a\n→ b", 1, "→ b")->text, "a");
  EXPECT_EQ(extractEntry("a\n→ b\n", 1, "→ b")->text, "a\n");
}

TEST(MainBoardEditingTest, FormatBody) {
  struct Case {
    QString typed;
    std::optional<QString> expected;
  };
  // Input is trimmed, one leading "> " or "- " is removed, and the bullet is put in front unless a
  // marker is already there. After ">" at most one space goes, so ">  a" keeps its second one and
  // gives "→  a". A dash counts only with a space after it, so "-x" stays text. Input of nothing
  // but whitespace, including U+2028, gives nullopt. In "a\nb" only the first line gets a bullet.
  const QList<Case> cases{
      {"  buy milk \n", "→ buy milk"},
      {"- item", "→ item"},
      {"> quote", "→ quote"},
      {">x", "→ x"},
      {">  a", "→  a"},
      {"-x", "→ -x"},
      {"!! urgent", "!! urgent"},
      {"✓ done", "✓ done"},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"\u2028\t\r\n", std::nullopt},
      {"a\nb", "→ a\nb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatBody(c.typed, "→"), c.expected) << c.typed.toStdString();
  }
  EXPECT_EQ(formatBody("x", "•"), "• x");
}

TEST(MainBoardEditingTest, AppendBlock) {
  struct Case {
    QString text;
    QString expected;
  };
  // The block goes after the last line that is not blank, and trailing blank lines stay below it:
  // "a\n\n\n" becomes "a\n→ x\n\n\n". When every line is blank it goes to the top. The result ends
  // in a newline even if the input did not. Added lines end in plain "\n", also in a CRLF note.
  const QList<Case> cases{
      {"a\n", "a\n→ x\n"},
      {"a", "a\n→ x\n"},
      {"", "→ x\n"},
      {"a\n\n\n", "a\n→ x\n\n\n"},
      {"  \n\t", "→ x\n  \n\t\n"},
      {"---\nt: 1\n---\n", "---\nt: 1\n---\n→ x\n"},
      {"## A\n→ a\n## B\n→ b\n\n", "## A\n→ a\n## B\n→ b\n→ x\n\n"},
      {"a\r\n", "a\r\n→ x\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(appendBlock({"→ x"}, c.text), c.expected) << c.text.toStdString();
  }
  EXPECT_EQ(appendBlock({"→ x", "  sub"}, "a"), "a\n→ x\n  sub\n");
  // An empty block returns the text as it was, without even adding the final newline.
  EXPECT_EQ(appendBlock({}, "a"), "a");
  EXPECT_EQ(appendBlock({}, ""), "");
}

TEST(MainBoardEditingTest, InsertBlockIntoPreamble) {
  struct Case {
    QString text;
    QString expected;
  };
  // The preamble runs from the end of the frontmatter to the first "## " heading, and a heading
  // inside a fence does not end it. The block goes below the last marker line outside a fence and
  // takes over its indentation, so after "  → c" the new line is "  → x". Without a marker line it
  // goes below the last line that is not blank, which may be a closing fence.
  const QList<Case> cases{
      {"---\nk: v\n---\n→ a\n  sub\n\n## S\n→ b", "---\nk: v\n---\n→ a\n→ x\n  sub\n\n## S\n→ b\n"},
      {"## S\n→ b", "→ x\n## S\n→ b\n"},
      {"Intro\n\n## S", "Intro\n→ x\n\n## S\n"},
      {"→ a\n  → c\n\n## S", "→ a\n  → c\n  → x\n\n## S\n"},
      {"---\nk: v\n---", "---\nk: v\n---\n→ x\n"},
      {"---\nk: v\n---\n", "---\nk: v\n---\n→ x\n"},
      {"", "→ x\n"},
      {"→ a\n```\n→ fenced\n```\n", "→ a\n→ x\n```\n→ fenced\n```\n"},
      {"text\n```\ncode\n```\n\n## S", "text\n```\ncode\n```\n→ x\n\n## S\n"},
      {"→\n## S", "→\n→ x\n## S\n"},
      {"```\n## not a heading\n```\n## S", "```\n## not a heading\n```\n→ x\n## S\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(insertBlockIntoPreamble({"→ x"}, c.text), c.expected) << c.text.toStdString();
  }
  EXPECT_EQ(insertBlockIntoPreamble({}, "a"), "a");
  // Typed text passes through the same clean-up as formatBody: the spaces and the dash go and the
  // bullet comes in. Blank input leaves the note untouched.
  EXPECT_EQ(addToPreamble("  - neu ", "→ a\n## S", kSet), "→ a\n→ neu\n## S\n");
  EXPECT_EQ(addToPreamble(" \n ", "→ a\n## S", kSet), "→ a\n## S");
}

TEST(MainBoardEditingTest, ExtractEntry) {
  auto check = [](const QString& text, int index, const QString& expectedText,
                  const QStringList& expectedBlock) {
    // The expected line is read from the text itself, so the stale-line guard passes and the cases
    // test only where the block ends.
    const QString expecting = text.split(u'\n').at(index);
    const auto taken = extractEntry(text, index, expecting);
    // A failed ASSERT leaves just this lambda, so the remaining check calls still run.
    ASSERT_TRUE(taken) << text.toStdString();
    EXPECT_EQ(taken->text, expectedText) << text.toStdString();
    EXPECT_EQ(taken->block, expectedBlock) << text.toStdString();
  };
  // Removing the entry would leave two blank lines in a row, one from each side, so one of them is
  // dropped.
  check("x\n\n→ a\n  sub\n\ny", 2, "x\n\ny", {"→ a", "  sub"});
  // The block ends at the next line that is not deeper than the entry. The entry's own indentation
  // is taken off every line of the block, so "    deep" under "  → a" comes out as "  deep".
  check("  → a\n    deep\n  → b", 0, "  → b", {"→ a", "  deep"});
  // A tab counts as one column of indentation, so taking off one column turns "\t\tc" into "\tc".
  check("→ a\n\t→ b\n\t\tc\n→ d", 1, "→ a\n→ d", {"→ b", "\tc"});
  check("\n\n→ a\n\n", 2, "\n\n", {"→ a"});
  check("→ a", 0, "", {"→ a"});
  // Unlike reading, the block takes fences and collapsible bodies that are deeper.
  check("→ a\n  ```\n  → x\n  ```\n→ b", 0, "→ b", {"→ a", "  ```", "  → x", "  ```"});
  check("→ a\n  b\n \t c", 0, "", {"→ a", "  b", " \t c"});
  EXPECT_EQ(extractEntry("→ a", 0, "→ b"), std::nullopt);
  EXPECT_EQ(extractEntry("→ a", 3, "→ a"), std::nullopt);
}

TEST(MainBoardEditingTest, Sections) {
  // The name is compared trimmed and without regard to case. "# Ideas" has the wrong level, and of
  // the two matching headings the first wins.
  EXPECT_EQ(headingIndex(" IDEAS ", {"# Ideas", "## Ideas", "## ideas"}), 1);
  // An empty name finds nothing, not even a heading that has no name itself.
  EXPECT_EQ(headingIndex("", {"## ", "##  "}), std::nullopt);
  EXPECT_EQ(headingIndex("x", {"---", "## x", "---"}), 1);  // frontmatter is not skipped

  struct Case {
    QString name;
    QString text;
    QString expected;
  };
  // "Privat" is special: it is created at the top, below the frontmatter and a leading "# " title,
  // so existing text falls under it. Other sections go to the end with exactly one blank line
  // before them, whether the note ended in none, one or two newlines. The name is trimmed but
  // keeps the case it was typed in. If the section already exists the text comes back unchanged.
  const QList<Case> cases{
      {"Privat", "---\nk: v\n---\n# Title\n\nHello",
       "---\nk: v\n---\n# Title\n\n## Privat\nHello\n"},
      {" privat ", "Hello", "## privat\nHello\n"},
      {"Privat", "", "## Privat\n"},
      {"Privat", "# Only title", "# Only title\n## Privat\n"},
      {"PRIVAT", "---\na: 1\n---\nText\n", "---\na: 1\n---\n## PRIVAT\nText\n"},
      {"Ideas", "a", "a\n\n## Ideas\n"},
      {"Ideas", "a\n", "a\n\n## Ideas\n"},
      {"Ideas", "a\n\n", "a\n\n## Ideas\n"},
      {"Ideas", "", "## Ideas\n"},
      {"Ideas", "## ideas\nx", "## ideas\nx"},
      {"Ideas", "a\r\n", "a\r\n\n## Ideas\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ensureSection(c.name, c.text), c.expected)
        << c.name.toStdString() << " in " << c.text.toStdString();
  }
}

TEST(MainBoardEditingTest, InsertUnderSection) {
  EXPECT_EQ(insertBlock({"→ x"}, "Ideas", "## Ideas\n→ a\n\n## Next"),
            "## Ideas\n→ a\n→ x\n\n## Next\n");
  // In an empty section the block goes right below the heading, and the blank lines move down.
  EXPECT_EQ(insertBlock({"→ x"}, "Ideas", "## Ideas\n\n\n## Next"), "## Ideas\n→ x\n\n\n## Next\n");
  EXPECT_EQ(insertBlock({"→ x"}, "Ideas", "a"), "a\n\n## Ideas\n→ x\n");
  // Creating "Privat" first places its heading above "Body", so "Body" now belongs to the section
  // and the block follows it.
  EXPECT_EQ(insertBlock({"→ x"}, "Privat", "# T\n\nBody"), "# T\n\n## Privat\nBody\n→ x\n");
  // A blank name gives no section to insert into or create, so the text stays as it is.
  EXPECT_EQ(insertBlock({"→ x"}, "", "a"), "a");
  EXPECT_EQ(insertBlock({"→ x"}, "  \t", "a"), "a");
  // An empty block does not create the missing section either.
  EXPECT_EQ(insertBlock({}, "Ideas", "a"), "a");
  EXPECT_EQ(addTask("> note", "Ideas", "## Ideas\n→ a", kSet), "## Ideas\n→ a\n→ note\n");
  EXPECT_EQ(addTask("  ", "Ideas", "## Ideas\n→ a", kSet), "## Ideas\n→ a");
}

// A note round trip as the start board does it: take a task out of one note and put it
// into the preamble of another, then tick it there.
TEST(MainBoardEditingTest, MoveBetweenNotes) {
  const QString source = "## Privat\n→ Steuer\n  Belege\n\n→ Rest\n";
  const QString target = "---\ntags: [x]\n---\n→ Erstes\n\n## Später\n→ b\n";
  // The parsed entry supplies both values extractEntry asks for: the index, here 1, and the raw
  // line with its marker.
  const Entry entry = parse(source).allEntries().first();
  const auto taken = extractEntry(source, entry.lineIndex, entry.line);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->text, "## Privat\n\n→ Rest\n");
  const QString moved = insertBlockIntoPreamble(taken->block, target);
  EXPECT_EQ(moved, "---\ntags: [x]\n---\n→ Erstes\n→ Steuer\n  Belege\n\n## Später\n→ b\n");
  const Entry placed = parse(moved).preamble()->entries.at(1);
  EXPECT_EQ(placed.subLines, QStringList({"Belege"}));
  EXPECT_EQ(toggleDone(moved, placed.lineIndex, placed.line, kSet),
            "---\ntags: [x]\n---\n→ Erstes\n✓ Steuer\n  Belege\n\n## Später\n→ b\n");
  // The same tick against the old text fails: the line moved.
  EXPECT_EQ(toggleDone(target, placed.lineIndex, placed.line, kSet), std::nullopt);
}

}  // namespace
