/*
 * Checks the edits behind Return, Backspace and moving lines in a note, plus line splitting and
 * the JSON of the keyboard options. Most cases are a pair of strings with the caret or selection
 * drawn in. The input is stripped of its marks, passed to the function under test, and the
 * returned edit is applied and drawn again for comparison. One string therefore covers both the
 * new text and the new selection.
 */
#include "core/notes/LineEditing.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Cases write the caret as "‸" and a selection as "⟦…⟧"; the result is rendered the same way,
// or as "none" when the function gives no edit.
struct Marked {
  QString text;
  TextRange selection;
};

// The opening bracket is removed before the closing one is searched, so both offsets refer to the
// clean text. In "→ T⟦as⟧k" they are 3 and 5, giving a length of 2. A string with no marks yields
// location -1, as the empty newline case does.
Marked unmark(QString s) {
  const qsizetype caret = s.indexOf(u'‸');
  if (caret >= 0) return {s.remove(caret, 1), TextRange{caret, 0}};
  const qsizetype open = s.indexOf(u'⟦');
  s.remove(open, 1);
  const qsizetype close = s.indexOf(u'⟧');
  s.remove(close, 1);
  return {s, TextRange{open, close - open}};
}

// The closing bracket goes in first; inserting the opening one earlier would shift the selection's
// end by one.
QString mark(QString s, TextRange selection) {
  if (selection.isEmpty()) return s.insert(selection.location, u'‸');
  s.insert(selection.end(), u'⟧');
  return s.insert(selection.location, u'⟦');
}

using Fn = std::function<std::optional<TextEdit>(const QString&, TextRange)>;

// The edit's selection is drawn into the text after the edit, so it must be given in offsets of
// the new text, not of the input.
QString run(const Fn& fn, const QString& input) {
  const Marked in = unmark(input);
  const auto edit = fn(in.text, in.selection);
  if (!edit) return QStringLiteral("none");
  return mark(edit->applied(in.text), edit->selection);
}

struct Case {
  QString input;
  QString expected;
};

// The marked input is printed on failure, since all cases of a list share one source line.
void check(const Fn& fn, const QList<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(run(fn, c.input), c.expected) << c.input.toStdString();
  }
}

const Fn kNewline = [](const QString& t, TextRange s) {
  return LineEditing::newline(t, s, MarkerSet::standard());
};
const Fn kBackspace = [](const QString& t, TextRange s) {
  return LineEditing::deleteBackward(t, s);
};
// The last argument picks the direction: true moves up, false moves down.
const Fn kUp = [](const QString& t, TextRange s) { return LineEditing::moveLines(t, s, true); };
const Fn kDown = [](const QString& t, TextRange s) { return LineEditing::moveLines(t, s, false); };

TEST(LineEditingTest, NewlineOnMarkerLines) {
  // A completed item is followed by an open bullet, while "!!" repeats itself. Return on an empty
  // item steps out one level first and drops the marker only when no indentation is left: "\t→ "
  // becomes "→ ", then "". With the caret at or before the start of the text, an empty item
  // appears above and the caret stays with its line. The new break is "\n" even between CRLF
  // lines.
  check(kNewline, {
                      {"→ Task‸", "→ Task\n→ ‸"},
                      {"\t→ Task‸", "\t→ Task\n\t→ ‸"},
                      {"✓ Done‸", "✓ Done\n→ ‸"},
                      {"⊙ Done‸", "⊙ Done\n→ ‸"},
                      {"!! Hot‸", "!! Hot\n!! ‸"},
                      {"→ ‸", "‸"},
                      {"a\n→ ‸\nb", "a\n‸\nb"},
                      {"\t→ ‸", "→ ‸"},
                      {"        ?  ‸", "    ? ‸"},
                      {"→ Task‸  more", "→ Task\n→ ‸more"},
                      {"→‸ Task", "→ \n→‸ Task"},
                      {"‸→ Task", "→ \n‸→ Task"},
                      {"→ ‸Task", "→ \n→ ‸Task"},
                      {"→ T⟦as⟧k", "→ T\n→ ‸k"},
                      {"⟦→ ⟧", "\n→ ‸"},
                      {"→ a\r\n→ b‸\r\n", "→ a\r\n→ b\n→ ‸\r\n"},
                  });
  // A custom set continues a completed item with its own bullet.
  MarkerSet custom = MarkerSet::standard();
  // "☑" is not the done glyph of this set, yet the line still counts as completed, and the bullet
  // that follows comes from the set passed in.
  custom.bullet = "•";
  const Marked in = unmark("☑ x‸");
  EXPECT_EQ(LineEditing::newline(in.text, in.selection, custom)->replacement, "\n• ");
}

TEST(LineEditingTest, NewlineOnOtherLines) {
  // "none" means the function offers no edit of its own. Plain text gets one only if it is
  // indented, to carry the indentation on. A line of blanks alone loses one level instead of
  // growing a new line, and a section heading opens a child item one tab deeper than itself.
  check(kNewline, {
                      {"# Title‸", "none"},
                      {"#tag‸", "none"},
                      {"---‸", "none"},
                      {"--‸", "none"},
                      {"▾ Section‸", "▾ Section\n\t→ ‸"},
                      {"  ▸ Section‸", "  ▸ Section\n  \t→ ‸"},
                      {"  text‸", "  text\n  ‸"},
                      {"    ‸", "‸"},
                      {"\t\t‸", "\t‸"},
                      {"  ‸", "‸"},
                      {"text‸", "none"},
                      {"> text‸", "none"},
                      {"", "none"},
                  });
}

TEST(LineEditingTest, NewlineInBlocks) {
  // Inside a code fence arrows and hashes are plain text, so only indentation carries over. A
  // callout repeats its "> " until Return on an empty quoted line ends it. In a table the row is
  // never split: a blank row with as many cells goes below, and a body row that is already blank
  // is removed instead. A selection is deleted in a callout but kept in a table.
  check(kNewline, {
                      {"```\n    → x‸\n```", "```\n    → x\n    ‸\n```"},
                      {"~~~\n# h‸", "~~~\n# h\n‸"},
                      {"> [!note]‸", "> [!note]\n> ‸"},
                      {"> [!note]\n> body‸", "> [!note]\n> body\n> ‸"},
                      {"> [!note]\n> a\n>‸", "> [!note]\n> a\n‸"},
                      {"> [!note]\n  >  ‸", "> [!note]\n  ‸"},
                      {"> [!note]\n> a⟦b⟧", "> [!note]\n> a\n> ‸"},
                      {"| a | b |\n|---|---|\n| 1 |‸ 2 |\nafter",
                       "| a | b |\n|---|---|\n| 1 | 2 |\n| ‸ |  |\nafter"},
                      {"| a | b |\n|---|---|\n|  |  |‸", "| a | b |\n|---|---|\n‸"},
                      {"x\n|  |\n|---|‸", "x\n|  |\n|---|\n| ‸ |"},
                      {"| a |\n|---|\n\t| ⟦1⟧ |", "| a |\n|---|\n\t| 1 |\n\t| ‸ |"},
                  });
}

// On the header row the new row goes below the separator line, so the table stays one.
TEST(LineEditingTest, NewlineOnATableHeaderRowKeepsTheTable) {
  // An empty header row is not taken out as an empty body row would be, since the separator below
  // still needs it. Existing body rows move down under the new one.
  check(kNewline,
        {
            {"| a | b |‸\n|---|---|", "| a | b |\n|---|---|\n| ‸ |  |"},
            {"| a |‸ b |\n|---|---|\n| 1 | 2 |", "| a | b |\n|---|---|\n| ‸ |  |\n| 1 | 2 |"},
            {"|  |  |‸\n|---|---|", "|  |  |\n|---|---|\n| ‸ |  |"},
            {"x\n|  |  |‸\n|---|---|", "x\n|  |  |\n|---|---|\n| ‸ |  |"},
            {"a\nb\n|  |‸\n|---|\nc", "a\nb\n|  |\n|---|\n| ‸ |\nc"},
            {"  | ⟦a⟧ |\n  |---|", "  | a |\n  |---|\n  | ‸ |"},
        });
}

TEST(LineEditingTest, LineBoundaries) {
  // Holds five kinds of line break: CRLF, line separator, CR, next line and paragraph separator.
  // The expected line lists its start, the end of its content, the end including the break, the
  // text and the indentation.
  const QString text = QStringLiteral("ab\r\ncd\u2028ef\rgh\u0085ij\u2029");
  struct Expect {
    qsizetype offset;
    LineEditing::Line line;
  };
  const QList<Expect> cases{
      {0, {0, 2, 4, "ab", ""}},   {3, {0, 2, 4, "ab", ""}},     {4, {4, 6, 7, "cd", ""}},
      {7, {7, 9, 10, "ef", ""}},  {10, {10, 12, 13, "gh", ""}}, {13, {13, 15, 16, "ij", ""}},
      {16, {16, 16, 16, "", ""}},
  };
  // Offset 3 lies between CR and LF and still belongs to the first line. Offset 16 is the end of
  // the text, where the final break leaves an empty last line.
  for (const Expect& e : cases) EXPECT_EQ(LineEditing::line(text, e.offset), e.line) << e.offset;
  EXPECT_EQ(LineEditing::line(text, 17), std::nullopt);
  EXPECT_EQ(LineEditing::line(text, -1), std::nullopt);
  EXPECT_EQ(LineEditing::line(" \t x", 4)->indent, " \t ");

  // One level is a tab or up to four spaces, so six spaces leave two. In "  \t" the two spaces go
  // first and the tab stays.
  EXPECT_EQ(LineEditing::outdented("\t  "), "  ");
  EXPECT_EQ(LineEditing::outdented("      "), "  ");
  EXPECT_EQ(LineEditing::outdented("  \t"), "\t");
  EXPECT_EQ(LineEditing::outdented(""), "");

  // The marker continues on a line ended by a paragraph separator.
  check(kNewline, {{"x\u2029→ a‸\u2029y", "x\u2029→ a\n→ ‸\u2029y"}});
}

TEST(LineEditingTest, Backspace) {
  // The marker goes only when the caret stands right behind it and its space, or behind a bare
  // marker at the end of the line. Indentation stays, so a second step is needed to remove that.
  // Selections and lines inside a code fence get no edit.
  check(kBackspace, {
                        {"→ ‸", "‸"},
                        {"\t→ ‸", "\t‸"},
                        {"→‸", "‸"},
                        {"→ ‸Task", "‸Task"},
                        {"!! ‸x", "‸x"},
                        {"→ T‸ask", "none"},
                        {"→‸ Task", "none"},
                        {"⟦→ ⟧", "none"},
                        {"plain ‸", "none"},
                        {"a\n  ✓ ‸done\n", "a\n  ‸done\n"},
                        {"```\n→ ‸\n```", "none"},
                        {"```\n```\n→ ‸", "```\n```\n‸"},
                    });
  // The text has two characters, so a caret at 3 is outside it.
  EXPECT_EQ(LineEditing::deleteBackward("→ ", TextRange{3, 0}), std::nullopt);
}

TEST(LineEditingTest, MoveLines) {
  // The caret or selection travels with its lines. When the last line has no break and moves up,
  // the break goes between the two lines, so "a\r\nb" becomes "b\r\na" and the text still ends
  // without one.
  check(kUp, {
                 {"a\nb‸", "b‸\na"},
                 {"a‸\nb", "none"},
                 {"a\nb‸\nc", "b‸\na\nc"},
                 {"a\n⟦b\nc⟧\nd", "⟦b\nc⟧\na\nd"},
                 {"a\n⟦b\n⟧c", "⟦b\n⟧a\nc"},  // ends after a line break: c stays
                 {"a\r\nb‸\r\n", "b‸\r\na\r\n"},
                 {"a\n‸", "none"},
                 // Other line breaks move whole; lines never run together.
                 {"a\rb‸\rc", "b‸\ra\rc"},
                 {"a\u2028b‸\u2028c", "b‸\u2028a\u2028c"},
                 {"a\r\nb‸", "b‸\r\na"},
             });
  // The empty line after a final break does not move, and neither does the only line of a text. A
  // selection ending right after a break leaves the next line out, so "b" trades places with "a"
  // alone.
  check(kDown, {
                   {"a‸\nb", "b\na‸"},
                   {"a\nb‸", "none"},
                   {"⟦a\nb⟧\nc", "c\n⟦a\nb⟧"},
                   {"⟦a\n⟧b\nc", "b\n⟦a\n⟧c"},
                   {"x\na‸\nb\n", "x\nb\na‸\n"},
                   {"a\n‸", "none"},
                   {"‸", "none"},
                   {"a‸\r\nb", "b\r\na‸"},
                   {"a‸\rb\rc", "b\ra‸\rc"},
               });
  // The range would end at 1 + 5 = 6 in a text of two characters.
  EXPECT_EQ(LineEditing::moveLines("ab", TextRange{1, 5}, true), std::nullopt);
}

TEST(LineEditingTest, KeyboardOptionsJson) {
  EXPECT_EQ(EditorKeyboardOptions::fromJsonData("{}"), EditorKeyboardOptions::standard());
  EditorKeyboardOptions noWrap;
  noWrap.wrapWord = false;
  EXPECT_EQ(EditorKeyboardOptions::fromJsonData(R"({"wrapWord":false,"unknown":1})"), noWrap);
  // A null counts as a missing key and keeps the standard value. A value of another type rejects
  // the whole object, and neither "false" nor 0 is converted to a boolean.
  EXPECT_EQ(EditorKeyboardOptions::fromJsonData(R"({"moveLines":null})"),
            EditorKeyboardOptions::standard());
  EXPECT_EQ(EditorKeyboardOptions::fromJsonData(R"({"moveLines":"false"})"), std::nullopt);
  EXPECT_EQ(EditorKeyboardOptions::fromJsonData(R"({"moveLines":0})"), std::nullopt);
  EXPECT_EQ(EditorKeyboardOptions::fromJsonData("[true]"), std::nullopt);
  EXPECT_EQ(EditorKeyboardOptions::fromJsonData("garbage"), std::nullopt);

  // Neighbouring fields differ, so swapping two of them on writing or on reading alone would show.
  const EditorKeyboardOptions mixed{false, true, false, true, false, true};
  EXPECT_EQ(EditorKeyboardOptions::fromJsonData(mixed.toJsonData()), mixed);
  // QJsonObject returns its keys sorted, so this list is alphabetical whatever the order of the
  // fields.
  EXPECT_EQ(mixed.toJson().keys(), QStringList({"indentShortcuts", "moveLines", "smartBackspace",
                                                "smartNewline", "statusShortcuts", "wrapWord"}));
}

}  // namespace
