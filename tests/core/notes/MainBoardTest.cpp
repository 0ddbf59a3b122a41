/*
 * Checks how a note's text is read into a board: parse splits it into lines, groups them into
 * sections at the "## " headings and collects entries with their sub-lines. Frontmatter, fenced
 * code and the bodies of collapsible lists are left out of that reading. The queries for open,
 * completed and surfaced entries then select from the parsed sections. One large page covers how
 * these rules interact, and the small tables after it take them one at a time.
 */
#include "core/notes/MainBoard.h"

#include <gtest/gtest.h>

using namespace MainBoard;

namespace {

const MarkerSet kSet = MarkerSet::standard();

// Reducing entries to their texts lets one comparison check selection, count and order together.
QStringList texts(const QList<Entry>& entries) {
  QStringList result;
  for (const Entry& e : entries) result << e.text;
  return result;
}

// The preamble has no heading and shows up here as an empty name.
QStringList names(const QList<Section>& sections) {
  QStringList result;
  for (const Section& s : sections) result << s.name;
  return result;
}

// A board page as users keep it: frontmatter, a preamble, a collapsible done list,
// a fenced block and nested entries.
const QString kPage = QStringLiteral(
    "---\n"                         // 0
    "tags: [board]\n"               // 1
    "## not a heading\n"            // 2
    "---\n"                         // 3
    "# Privat & Arbeit\n"           // 4
    "→ Steuer abgeben\n"            // 5
    "  Belege sammeln\n"            // 6
    "    ✓ Quittungen\n"            // 7
    "  →\n"                         // 8
    "  Frist 31.7.\n"               // 9
    "\n"                            // 10
    "## Privat\n"                   // 11
    "!! Zahnarzt anrufen\n"         // 12
    "? Urlaub wohin\n"              // 13
    "✓ Fahrrad geputzt\n"           // 14
    "▾ Erledigt\n"                  // 15
    "  ✓ alt\n"                     // 16
    "→ nach dem Akkordeon\n"        // 17
    "\n"                            // 18
    "## Corvane\n"                  // 19
    "```\n"                         // 20
    "## Code heading\n"             // 21
    "→ code entry\n"                // 22
    "```\n"                         // 23
    "★ Bericht\n"                   // 24
    "  ```\n"                       // 25
    "  → fenced, no sub-line\n"     // 26
    "  ```\n"                       // 27
    "  after the fence\n"           // 28
    "## Ideen \n"                   // 29
    "⊙ geklärt\n"                   // 30
    "→ [[Plan|Idee]] mit **Fett**"  // 31
);

TEST(MainBoardTest, ReadsARealPage) {
  const Board board = parse(kPage);
  EXPECT_EQ(board.lines.size(), 32);
  // Three named sections plus the preamble. The "## " lines in the frontmatter and in the fence
  // open no section.
  ASSERT_EQ(board.sections.size(), 4);
  EXPECT_EQ(names(board.sections), QStringList({"", "Privat", "Corvane", "Ideen"}));

  const Section preamble = *board.preamble();
  EXPECT_EQ(preamble.headingIndex, std::nullopt);
  // Ranges include the start and exclude the end: the preamble starts after the frontmatter at 4
  // and stops before the heading at 11.
  EXPECT_EQ(preamble.lineRange, (LineRange{4, 11}));
  ASSERT_EQ(preamble.entries.size(), 1);
  EXPECT_EQ(preamble.entries.first(), (Entry{5,
                                             "→ Steuer abgeben",
                                             0,
                                             MarkerRole::bullet,
                                             "Steuer abgeben",
                                             {"Belege sammeln", "Quittungen", "Frist 31.7."}}));

  // Lookup by name ignores case and surrounding spaces.
  const Section privat = *board.section("  PRIVAT ");
  EXPECT_EQ(privat.headingIndex, 11);
  EXPECT_EQ(privat.lineRange, (LineRange{11, 19}));
  EXPECT_EQ(texts(privat.entries), QStringList({"Zahnarzt anrufen", "Urlaub wohin",
                                                "Fahrrad geputzt", "nach dem Akkordeon"}));
  EXPECT_EQ(texts(privat.open()),
            QStringList({"Zahnarzt anrufen", "Urlaub wohin", "nach dem Akkordeon"}));
  EXPECT_EQ(texts(privat.completed()), QStringList({"Fahrrad geputzt"}));

  const Section work = *board.section("corvane");
  // The arrow line between the fences is code and yields no entry.
  EXPECT_EQ(texts(work.entries), QStringList({"Bericht"}));
  // The indented fence ends the sub-lines for good, so the text after it is not attached to
  // "Bericht" either.
  EXPECT_TRUE(work.entries.first().subLines.isEmpty());
  EXPECT_EQ(work.entries.first().role, MarkerRole::important);

  ASSERT_TRUE(board.section("Ideen"));
  EXPECT_EQ(board.section("Ideen")->name, "Ideen");
  // The last section ends at the line count, 32, because no heading follows.
  EXPECT_EQ(board.section("Ideen")->lineRange, (LineRange{29, 32}));
  // Links and bold markup stay in the entry text as written.
  EXPECT_EQ(texts(board.section("ideen")->entries),
            QStringList({"geklärt", "[[Plan|Idee]] mit **Fett**"}));
  // The preamble and the two fixed sections are left out, whatever their position in the note.
  EXPECT_EQ(names(board.otherSections()), QStringList({"Ideen"}));
  // The preamble's name is empty, yet asking for an empty name does not return it.
  EXPECT_EQ(board.section(""), std::nullopt);
  EXPECT_EQ(board.section("Fehlt"), std::nullopt);

  // What surfaces is the preamble's entry plus the important ones from the sections, here marked
  // "!!" and "★", in note order.
  EXPECT_EQ(texts(board.surfaced()),
            QStringList({"Steuer abgeben", "Zahnarzt anrufen", "Bericht"}));
  EXPECT_EQ(board.allEntries().size(), 8);
  // An entry's id is its line index, so it holds only for the text it was parsed from.
  EXPECT_EQ(board.allEntries().at(1).id(), 12);
  EXPECT_TRUE(board.allEntries().at(3).isCompleted());
}

TEST(MainBoardTest, SmallBoards) {
  // An empty note still has one line, the empty one, but no sections.
  EXPECT_EQ(parse(""), (Board{{""}, {}}));
  // Blank lines after the frontmatter are not enough to make a preamble.
  EXPECT_TRUE(parse("---\na: b\n---\n").sections.isEmpty());

  const Board tasks = parse("## Tasks");
  ASSERT_EQ(tasks.sections.size(), 1);
  // A heading on the last line gives a section that covers just that line.
  EXPECT_EQ(tasks.sections.first(), (Section{"Tasks", 0, LineRange{0, 1}, {}}));

  const Board noPreamble = parse("Intro text\n## A\n→ a\n!! b\n## B\n★ c");
  // Plain text before the first heading has no entries, and so there is no preamble to return.
  EXPECT_EQ(noPreamble.preamble(), std::nullopt);
  EXPECT_EQ(texts(noPreamble.surfaced()), QStringList({"b", "c"}));

  const Board mixed = parse("✓ done item\n## S\n!! hot\n→ later");
  // A completed entry still surfaces when it stands in the preamble.
  EXPECT_EQ(texts(mixed.surfaced()), QStringList({"done item", "hot"}));

  const Board order = parse("## S\n→ a\n!! b\n✓ c\n? d\n★ e");
  // Important entries come first, then the others, and both groups keep their order in the note: b
  // and e move ahead of a and d.
  EXPECT_EQ(texts(order.sections.first().open()), QStringList({"b", "e", "a", "d"}));
  EXPECT_EQ(texts(order.sections.first().completed()), QStringList({"c"}));

  // The fixed sections are matched trimmed and case-insensitively.
  EXPECT_EQ(names(parse("## Privat\n## corvane\n## Ideas").otherSections()),
            QStringList({"Ideas"}));
}

TEST(MainBoardTest, Headings) {
  struct Case {
    QString text;
    QStringList sections;
  };
  // A section heading needs exactly two hashes at the start of the line, then a space and a name.
  // A tab does not replace the space. No-break and ideographic spaces around the name are trimmed.
  // Frontmatter that is never closed is read as ordinary text, so a heading in it counts.
  const QList<Case> cases{
      {"## a\n### x\n ## x\n##x\n##\tx\n##   \n# x", {"a"}},
      {"## \u00A0b\u3000", {"b"}},
      {"```\n## no\n```\n## yes", {"yes"}},
      {"---\n## no\n---\n## yes", {"yes"}},
      {"---\n## open frontmatter", {"open frontmatter"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(parse(c.text).sections), c.sections) << c.text.toStdString();
}

TEST(MainBoardTest, EntriesAndSubLines) {
  struct Case {
    QString text;
    QStringList entries;
    QList<QStringList> subLines;
  };
  const QList<Case> cases{
      {"→ a\n  sub\n    → deeper", {"a"}, {{"sub", "deeper"}}},
      {"→ a\n→ b", {"a", "b"}, {{}, {}}},
      {"→ a\n  x\n\n  y", {"a"}, {{"x"}}},
      {"→ a\n  →\n  z", {"a"}, {{"z"}}},
      {"→\n→ \n→a\n  x", {}, {}},
      {"```\n→ in code\n```", {}, {}},
      {"→ a\n```\n  x\n```\n  y", {"a"}, {{}}},
      {"▸ Done\n  ✓ x\n→ y", {"y"}, {{}}},
      {"▸ Done\n  ✓ x\n\n  ✓ z", {"z"}, {{}}},
      {"▸\n  → hidden", {}, {}},
      {"▸Done\n  → visible", {"visible"}, {{}}},
      {"→ a\n  ▾ inner\n    → x\n  y", {"a"}, {{}}},
      {"  → a\n→ b\n\t→ c", {"a", "b"}, {{}, {"c"}}},
      {"→ a\n\u00A0x",
       {
           "a",
       },
       {{}}},
      {"plain\n  → b\n    c", {"b"}, {{"c"}}},
  };
  for (const Case& c : cases) {
    const QList<Entry> entries = parse(c.text).allEntries();
    EXPECT_EQ(texts(entries), c.entries) << c.text.toStdString();
    // One list of sub-lines per entry, in the same order as the entries, so a sub-line attached to
    // the wrong entry fails the comparison.
    QList<QStringList> subs;
    for (const Entry& e : entries) subs << e.subLines;
    EXPECT_EQ(subs, c.subLines) << c.text.toStdString();
  }
  const Entry nested = parse("  → a\n→ b\n\t→ c").allEntries().first();
  // An entry may be indented without having a parent, and its depth is kept.
  EXPECT_EQ(nested.indent, 2);
  EXPECT_EQ(parse("▸ Done\n  ✓ x\n\n  ✓ z").allEntries().first().indent, 2);
}

TEST(MainBoardTest, CarriageReturnsAreOrdinaryCharacters) {
  // A line holding only spaces and "\r" is not blank, so it does not end the sub-lines.
  const Board board = parse("→ a\r\n  \r\n  x\r\n");
  ASSERT_EQ(board.allEntries().size(), 1);
  EXPECT_EQ(board.allEntries().first().text, "a\r");
  EXPECT_EQ(board.allEntries().first().line, "→ a\r");
  // The middle line loses its two spaces and leaves "\r" as a sub-line of its own. If it counted
  // as blank, "x\r" would be cut off.
  EXPECT_EQ(board.allEntries().first().subLines, QStringList({"\r", "x\r"}));
}

TEST(MainBoardTest, IndentAndAccordion) {
  // Each space or tab counts as one, so a tab and two spaces make 3.
  EXPECT_EQ(indentWidth("\t  x"), 3);
  EXPECT_EQ(indentWidth("\u00A0x"), 0);
  EXPECT_EQ(indentWidth(""), 0);
  EXPECT_TRUE(isAccordionHeader("▸ Done"));
  // The arrow may be indented and may stand alone, but text after it needs a space in between.
  EXPECT_TRUE(isAccordionHeader("\t▾"));
  EXPECT_FALSE(isAccordionHeader("▸Done"));
  EXPECT_FALSE(isAccordionHeader("x ▸ y"));
  EXPECT_FALSE(isAccordionHeader("  "));
}

}  // namespace
