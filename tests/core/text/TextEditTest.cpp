/*
 * Checks TextEdit, a value made of the range to replace, the replacement and the selection to set
 * afterwards. Ranges are a location and a length in UTF-16 units. applied returns the changed
 * text, and the selection has no part in that result.
 */
#include "core/text/TextEdit.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEditTest, SelectionOnlyMeansNoTextChange) {
  struct Case {
    TextEdit edit;
    bool selectionOnly;
  };
  // An edit counts as selection-only when its range has no length and its replacement is empty.
  // Where the range or the selection lies does not matter.
  const Case cases[] = {
      {TextEdit::moveCursor(0), true},
      {TextEdit::moveCursor(42), true},
      {TextEdit{{3, 0}, QStringLiteral("x"), {4, 0}}, false},  // insertion
      {TextEdit{{3, 2}, QString(), {3, 0}}, false},            // deletion
      {TextEdit{{3, 0}, QString(), {1, 5}}, true},             // selection change only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.edit.isSelectionOnly(), c.selectionOnly) << c.edit.range.location;
  }
}

TEST(TextEditTest, MoveCursorLeavesTextAndPutsCaret) {
  const TextEdit edit = TextEdit::moveCursor(5);
  // The caret is a selection of length 0, and the empty range at the same place makes the edit
  // replace nothing.
  EXPECT_EQ(edit.range, (TextRange{5, 0}));
  EXPECT_EQ(edit.selection, (TextRange{5, 0}));
  EXPECT_TRUE(edit.replacement.isEmpty());
  EXPECT_EQ(edit.applied(QStringLiteral("hello world")), QStringLiteral("hello world"));
}

TEST(TextEditTest, AppliesInUtf16Units) {
  struct Case {
    QString text;
    TextEdit edit;
    QString expected;
  };
  // Each row gives range, replacement and selection. In the third, b becomes **b** and the
  // selection {3, 1} lands on the b again, behind a and two asterisks. The emoji fills units 0 and
  // 1, so x is unit 2. Past the end, {2, 10} removes just the c, and {9, 0} inserts at the end.
  const Case cases[] = {
      {QStringLiteral("abc"), {{1, 0}, QStringLiteral("XY"), {3, 0}}, QStringLiteral("aXYbc")},
      {QStringLiteral("abc"), {{0, 2}, QString(), {0, 0}}, QStringLiteral("c")},
      {QStringLiteral("abc"), {{1, 1}, QStringLiteral("**b**"), {3, 1}}, QStringLiteral("a**b**c")},
      {QStringLiteral("abc"), {{3, 0}, QStringLiteral("!"), {4, 0}}, QStringLiteral("abc!")},
      // A surrogate pair counts as two units.
      {QStringLiteral("😀x"), {{2, 1}, QStringLiteral("y"), {3, 0}}, QStringLiteral("😀y")},
      // Outside the text: clamped rather than undefined.
      {QStringLiteral("abc"), {{2, 10}, QString(), {2, 0}}, QStringLiteral("ab")},
      {QStringLiteral("abc"), {{9, 0}, QStringLiteral("d"), {4, 0}}, QStringLiteral("abcd")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.edit.applied(c.text), c.expected) << c.text.toStdString();
  }
}

TEST(TextEditTest, EqualityComparesAllFields) {
  // Each unequal edit below differs from this one in a single field: first the selection, then the
  // replacement, then the length of the range.
  const TextEdit a{{1, 2}, QStringLiteral("x"), {1, 0}};
  EXPECT_EQ(a, (TextEdit{{1, 2}, QStringLiteral("x"), {1, 0}}));
  EXPECT_NE(a, (TextEdit{{1, 2}, QStringLiteral("x"), {2, 0}}));
  EXPECT_NE(a, (TextEdit{{1, 2}, QStringLiteral("y"), {1, 0}}));
  EXPECT_NE(a, (TextEdit{{1, 3}, QStringLiteral("x"), {1, 0}}));
}

}  // namespace
