/*
 * Checks the functions that find code fences, callouts, tables and headings in a note's lines, and
 * the ones that work on raw text offsets. Fences take precedence: unless the caller passes its own
 * set of fenced lines, tables and callouts inside code are ignored. Block ranges are line indexes
 * with both ends included, while text ranges are a start and a length. A realistic note covers how
 * the kinds interact, and the later tests vary one kind at a time.
 */
#include "core/notes/MarkdownBlocks.h"

#include <gtest/gtest.h>

#include "core/text/Text.h"

using namespace MarkdownBlocks;

namespace {

// The line numbers expected below are positions in this list.
QStringList L(const QString& text) { return Text::splitLines(text); }

// A real-looking note with every block kind, used by several tests below.
const QString kNote = QStringLiteral(
    "# Projekt Hafen\n"          // 0
    "\n"                         // 1
    "> [!warning]+ Vorsicht\n"   // 2
    "> Frist am Freitag\n"       // 3
    "> zweite Zeile\n"           // 4
    "\n"                         // 5
    "| Name | Menge |\n"         // 6
    "|:---:|---:|\n"             // 7
    "| Äpfel | 3 |\n"            // 8
    "| Birnen | 12 |\n"          // 9
    "\n"                         // 10
    "```python title\n"          // 11
    "# not a heading\n"          // 12
    "| a | b |\n"                // 13
    "|---|---|\n"                // 14
    "> [!note] not a callout\n"  // 15
    "```\n"                      // 16
    "## Aufgaben\n"              // 17
    "\t\t## Eingerückt\n"        // 18
    "> plain quote\n"            // 19
    "~~~~\n"                     // 20
    "unclosed");                 // 21

TEST(MarkdownBlocksTest, FixtureNote) {
  const QStringList lines = L(kNote);
  // The language is the first word after the fence, so "title" is dropped. The "~~~~" fence is
  // never closed and runs to the last line, 21, with its closed flag false.
  EXPECT_EQ(codeBlocks(lines), (QList<CodeBlock>{{11, 16, "python", true}, {20, 21, "", false}}));
  const QSet<int> fenced = fencedLineIndices(lines);
  // The opening and closing fence lines count as fenced too.
  EXPECT_EQ(fenced, (QSet<int>{11, 12, 13, 14, 15, 16, 20, 21}));

  const QList<Callout> found = callouts(lines);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found.first(), (Callout{2, 4, "warning", "Vorsicht"}));
  EXPECT_EQ(found.first().family(), CalloutFamily::warning);

  const QList<Table> ts = tables(lines);
  ASSERT_EQ(ts.size(), 1);
  // The range covers the header, the separator and the rows. The header is stored apart from the
  // rows, and the separator survives only as alignments.
  EXPECT_EQ(ts.first(), (Table{6,
                               9,
                               {"Name", "Menge"},
                               {Alignment::center, Alignment::right},
                               {{"Äpfel", "3"}, {"Birnen", "12"}}}));
  // Columns grow to their widest cell: "Birnen" makes the first one 6 wide, "Menge" the second one
  // 5. Centred "Äpfel" has one space to spare, and it goes to the right.
  EXPECT_EQ(ts.first().formatted(), QStringList({"|  Name  | Menge |", "| :----: | ----: |",
                                                 "| Äpfel  |     3 |", "| Birnen |    12 |"}));
  // An explicit empty set lets table-shaped lines inside fences through.
  EXPECT_EQ(tables(lines, QSet<int>{}).size(), 2);
  EXPECT_EQ(callouts(lines, QSet<int>{}).size(), 2);

  // Each heading is given as level, text and line. The "# " line inside the fence is not among
  // them.
  EXPECT_EQ(headings(lines),
            (QList<Heading>{{1, "Projekt Hafen", 0}, {2, "Aufgaben", 17}, {2, "Eingerückt", 18}}));

  const QList<std::optional<BlockKind>> kinds{
      std::nullopt,    std::nullopt,     BlockKind::callout, BlockKind::callout, BlockKind::callout,
      std::nullopt,    BlockKind::table, BlockKind::table,   BlockKind::table,   BlockKind::table,
      std::nullopt,    BlockKind::code,  BlockKind::code,    BlockKind::code,    BlockKind::code,
      BlockKind::code, BlockKind::code,  std::nullopt,       std::nullopt,       std::nullopt,
      BlockKind::code, BlockKind::code};
  for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(kind(i, lines), kinds.at(i)) << i;
  // Indexes just outside the note, -1 and the line count 22, give no kind and do not fail.
  EXPECT_EQ(kind(-1, lines), std::nullopt);
  EXPECT_EQ(kind(22, lines), std::nullopt);
}

TEST(MarkdownBlocksTest, Fences) {
  struct Case {
    QString text;
    QList<CodeBlock> expected;
  };
  // A fence is closed by a run of the same character, at least as long and with nothing after it.
  // So "~~~~" ignores both "~~~" and "```" and closes at "~~~~~", and "``` x" closes nothing. Two
  // backticks open no fence. Tildes, unlike backticks, may appear in the info text after their own
  // fence. Four bare fences in a row pair up as two blocks.
  const QList<Case> cases{
      {"```python\nx\n```", {{0, 2, "python", true}}},
      {"~~~~\na\n~~~\n```\n~~~~~\nb", {{0, 4, "", true}}},
      {"```\na\n``` x\nb", {{0, 3, "", false}}},
      {"``` a`b\n```", {{1, 1, "", false}}},  // a backtick in the info makes no fence
      {"~~~ a~b\n~~~", {{0, 1, "a~b", true}}},
      {"``\nx\n``", {}},
      {" \t ```js title\nx\n\t```", {{0, 2, "js", true}}},
      {"a\n```", {{1, 1, "", false}}},
      {"```\n```\n```\n```", {{0, 1, "", true}, {2, 3, "", true}}},
      // A CRLF note's fences close like any other: the carriage return is the line end.
      {"```js\r\nx\r\n```\r\ny", {{0, 2, "js", true}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeBlocks(L(c.text)), c.expected) << c.text.toStdString();
  }
  QStringList ten(10, "text");
  ten[3] = "```";
  EXPECT_EQ(codeBlocks(ten), (QList<CodeBlock>{{3, 9, "", false}}));
  EXPECT_EQ(fencedLineIndices(ten), (QSet<int>{3, 4, 5, 6, 7, 8, 9}));
}

TEST(MarkdownBlocksTest, Callouts) {
  // The type is lowered, the fold sign "+" or "-" is dropped, and the title is trimmed, including
  // a carriage return.
  EXPECT_EQ(calloutHeader("> [!WARNING]+ Careful"), (CalloutHeader{"warning", "Careful"}));
  EXPECT_EQ(calloutHeader("\t>[!tip]-"), (CalloutHeader{"tip", ""}));
  EXPECT_EQ(calloutHeader("> [!note] Titel\r"), (CalloutHeader{"note", "Titel"}));
  // A hyphen in the type makes the line no callout header at all; the type is not cut at the
  // hyphen.
  EXPECT_EQ(calloutHeader("> [!my-type]"), std::nullopt);
  EXPECT_EQ(calloutHeader("> [!]"), std::nullopt);
  EXPECT_EQ(calloutHeader("text > [!note]"), std::nullopt);

  // The blank line ends the callout, and the later "> c" has no header of its own, so it is
  // ignored.
  EXPECT_EQ(callouts(L("> [!info] T\n> a\n> b\n\n> c")), (QList<Callout>{{0, 2, "info", "T"}}));
  // A second header inside the same run of quote lines ends the first callout and starts a new
  // one.
  EXPECT_EQ(callouts(L("> [!note]\n> a\n> [!tip] Two\n> b\nplain")),
            (QList<Callout>{{0, 1, "note", ""}, {2, 3, "tip", "Two"}}));
  EXPECT_EQ(callouts(L("> [!note]")), (QList<Callout>{{0, 0, "note", ""}}));
  EXPECT_EQ(callouts(L("> [!note]\n> a\n> b"), QSet<int>{2}), (QList<Callout>{{0, 1, "note", ""}}));

  struct FamilyCase {
    QString type;
    CalloutFamily family;
  };
  // Several type words share one family, compared without regard to case, and an unknown word
  // falls back to note.
  const QList<FamilyCase> families{
      {"tip", CalloutFamily::tip},         {"HINT", CalloutFamily::tip},
      {"done", CalloutFamily::tip},        {"faq", CalloutFamily::question},
      {"Caution", CalloutFamily::warning}, {"missing", CalloutFamily::danger},
      {"bug", CalloutFamily::danger},      {"example", CalloutFamily::quote},
      {"cite", CalloutFamily::quote},      {"info", CalloutFamily::note},
      {"note", CalloutFamily::note},       {"whatever", CalloutFamily::note},
  };
  for (const FamilyCase& c : families) EXPECT_EQ(family(c.type), c.family) << c.type.toStdString();
  // Every family has to survive the way to its raw name and back, which covers newly listed
  // families as well.
  for (CalloutFamily f : allCalloutFamilies()) EXPECT_EQ(calloutFamilyFromRaw(toRaw(f)), f);
  // Raw names are matched exactly, unlike the type words above, so the capital letter is refused.
  EXPECT_EQ(calloutFamilyFromRaw("Note"), std::nullopt);
  EXPECT_EQ(allCalloutFamilies().size(), 6);
}

TEST(MarkdownBlocksTest, Cells) {
  struct Case {
    QString line;
    QStringList expected;
  };
  // The bars at both ends are optional and the cells are trimmed. An escaped bar neither splits a
  // cell nor closes the row, and its backslash stays in the text. A lone "|" is one empty cell. In
  // "|| x" the first bar is the border, so an empty cell comes before "x".
  const QList<Case> cases{
      {"| a | b |", {"a", "b"}},
      {"|", {""}},
      {"|a||b|", {"a", "", "b"}},
      {"  | a \\| b |  ", {"a \\| b"}},
      {"| a | b \\|", {"a", "b \\|"}},
      {"a | b", {"a", "b"}},
      {"|| x", {"", "x"}},
      {"| end \\", {"end \\"}},
  };
  for (const Case& c : cases) EXPECT_EQ(cells(c.line), c.expected) << c.line.toStdString();
}

TEST(MarkdownBlocksTest, Tables) {
  // The body row has one cell more than the header. That widens the table to 3 columns, while the
  // alignments remain the two that were written.
  const QList<Table> one = tables(L("| a | b |\n|:--|--:|\n| 1 | 2 | 3 |"));
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one.first().alignments, (QList<Alignment>{Alignment::left, Alignment::right}));
  EXPECT_EQ(one.first().columnCount(), 3);
  // The header is filled up with an empty cell and the third column gets a plain separator.
  // Columns are at least 3 wide. The left alignment ":--" is written back as "---", since left
  // needs no sign.
  EXPECT_EQ(one.first().formatted(),
            QStringList({"| a   |   b |     |", "| --- | --: | --- |", "| 1   |   2 | 3   |"}));

  const Table centred{0, 1, {"x"}, {Alignment::center}, {{"abcd"}}};
  // "x" in a width of 4 leaves three spaces: one goes left and two go right.
  EXPECT_EQ(centred.formatted(), QStringList({"|  x   |", "| :--: |", "| abcd |"}));

  const QList<Table> escaped = tables(L("| a \\| b |\n|---|"));
  ASSERT_EQ(escaped.size(), 1);
  EXPECT_EQ(escaped.first().header, QStringList({"a \\| b"}));
  EXPECT_EQ(escaped.first().formatted().first(), "| a \\| b |");
  EXPECT_EQ(escaped.first().end, 1);

  // Widths count user-perceived characters.
  const Table wide{0, 1, {"e\u0301e\u0301e\u0301e\u0301"}, {}, {}};
  // The cell has eight code units but four characters, so the separator gets four dashes.
  EXPECT_EQ(wide.formatted(), QStringList({"| e\u0301e\u0301e\u0301e\u0301 |", "| ---- |"}));

  // A separator cell needs at least one dash and nothing else but colons. An empty cell, a lone
  // colon or a stray letter means there is no table.
  for (const char* separator : {"| : |", "|  | --- |", "| --x |", "|"}) {
    EXPECT_TRUE(tables(L(QString("| a | b |\n") + separator)).isEmpty()) << separator;
  }
  // Back to back tables, and a table that starts right after another one.
  const QList<Table> two = tables(L("|a|\n|-|\n|b|\n\n|c|\n|-|"));
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two.at(0).start, 0);
  EXPECT_EQ(two.at(0).end, 2);
  EXPECT_EQ(two.at(1).start, 4);
  EXPECT_TRUE(tables(L("```\n| a |\n|---|\n```")).isEmpty());
  // A row with bars and no separator below it is not yet a table.
  EXPECT_TRUE(tables(L("| a |")).isEmpty());
  // A bar with an accent on it is one character: no row.
  EXPECT_TRUE(tables(L("|\u0301\n|-|")).isEmpty());
}

TEST(MarkdownBlocksTest, Headings) {
  const QStringList lines{"### Title",
                          "#### Title",
                          "  # Title",
                          "#Title",
                          "# ",
                          "\t\t## Title",
                          "#\tTab",
                          "```",
                          "# code",
                          "```",
                          "## **Fett** und [[Plan|der Plan]]  ",
                          "#tag"};
  // Levels one to three count, and a space has to follow the hashes. Leading tabs are allowed,
  // whereas the line indented with spaces is not taken. Inline markup is removed from the text,
  // and a link with an alias shows the alias.
  EXPECT_EQ(headings(lines),
            (QList<Heading>{{3, "Title", 0}, {2, "Title", 5}, {2, "Fett und der Plan", 10}}));
}

TEST(MarkdownBlocksTest, InlineCode) {
  struct Case {
    QString text;
    QList<TextRange> expected;
  };
  // The range includes the backticks, so "`b`" at offset 2 has length 3. A span closes only at a
  // run of the same length: in "`a``b`" the inner pair is content and the range covers all six
  // characters. Spans may cross a line break, and an unclosed run gives none.
  const QList<Case> cases{
      {"a `b` c", {{2, 3}}},
      {"``x`y``", {{0, 7}}},
      {"`", {}},
      {"a `b", {}},
      {"`a``b`", {{0, 6}}},
      {"no code", {}},
      {"`a`\n`b`", {{0, 3}, {4, 3}}},
      {"`a\nb`", {{0, 5}}},
      {"x ``", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inlineCodeRanges(c.text), c.expected) << c.text.toStdString();
}

TEST(MarkdownBlocksTest, LineIndex) {
  const QString text = "ab\ncd\n";
  EXPECT_EQ(lineIndex(text, 0), 0);
  // The offset of a newline still belongs to the line it ends; the next line starts one further.
  EXPECT_EQ(lineIndex(text, 2), 0);
  EXPECT_EQ(lineIndex(text, 3), 1);
  // The text ends in "\n", so its end position 6 lies on an empty third line. Offsets beyond
  // either end are clamped.
  EXPECT_EQ(lineIndex(text, 6), 2);
  EXPECT_EQ(lineIndex(text, 99), 2);
  EXPECT_EQ(lineIndex(text, -5), 0);
  EXPECT_EQ(lineIndex("a\r\nb", 3), 1);
}

// Moving gives the range of the neighbouring cell's trimmed content. The separator row is stepped
// over in both directions, and nullopt means there is no further cell or the offset is not in a
// table.
TEST(MarkdownBlocksTest, TableCellNavigation) {
  // 0: intro, 1: header, 2: separator, 3 and 4: body rows.
  const QString text = "intro\n| a | bb |\n|---|---|\n| 1 |  |\n| x | y |\nafter";
  const qsizetype header = text.indexOf("| a");
  const qsizetype separator = text.indexOf("|---");
  const qsizetype row1 = text.indexOf("| 1");
  const qsizetype row2 = text.indexOf("| x");
  // indexOf finds the first match in the whole text, which works because "1" and "x" each occur
  // just once in it.
  auto at = [&](const char* s) { return TextRange{text.indexOf(QString::fromUtf8(s)), 1}; };

  EXPECT_EQ(tableCell(text, header + 2, true), (TextRange{header + 6, 2}));  // a -> bb
  EXPECT_EQ(tableCell(text, header + 7, true), at("1"));                     // bb -> 1
  EXPECT_EQ(tableCell(text, separator + 1, true), at("1"));                  // separator
  // An empty cell gives a range of length 0, placed after one space, so a caret put there has a
  // space on its left.
  EXPECT_EQ(tableCell(text, row1 + 2, true), (TextRange{row1 + 6, 0}));      // empty cell
  EXPECT_EQ(tableCell(text, row1 + 6, true), at("x"));
  EXPECT_EQ(tableCell(text, row2 + 6, true), std::nullopt);     // last cell
  EXPECT_EQ(tableCell(text, header + 1, false), std::nullopt);  // first cell
  // Going back from the first body cell skips the separator and reaches "bb", the last header
  // cell.
  EXPECT_EQ(tableCell(text, row1 + 2, false), (TextRange{header + 6, 2}));
  EXPECT_EQ(tableCell(text, row2 + 2, false), (TextRange{row1 + 6, 0}));
  EXPECT_EQ(tableCell(text, row2 + 6, false), at("x"));
  EXPECT_EQ(tableCell(text, 2, true), std::nullopt);  // not a table
  EXPECT_EQ(tableCell(text, text.size(), true), std::nullopt);

  // Escaped pipes stay inside their cell.
  const QString escaped = "| a \\| b | c |\n|---|---|";
  // If the escaped bar split the cell, the next one would be "b" at offset 7 and not "c" at 11.
  EXPECT_EQ(tableCell(escaped, 1, true), (TextRange{11, 1}));
}

}  // namespace
