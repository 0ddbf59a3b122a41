/*
 * Drives MarkdownTextView with mouse events and checks what they do to the text, the caret, the
 * palette and the styling. Text offsets become viewport points through pointAt, or through
 * circleOf and viewportPoint for a marker's circle; QTest::mouseClick or hover then sends the
 * event there. Where the caret is decides how a line answers, so the tests put it on a known line
 * before a click and again after clicks that may have moved it. The palette keeps its state
 * between clicks and is closed before the next check. The last test calls applyStatus directly,
 * without a pointer.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <string>

#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/MarkdownHighlighter.h"
#include "app/editor/MarkdownTextView.h"
#include "app/state/PaletteState.h"
#include "tests/app/editor/EditorTestSupport.h"

using namespace editor_test;

namespace {

// The viewport point on the character at a text position, a little above its baseline:
// `across` of its drawn width from its left edge (the middle by default).
QPoint pointAt(const MarkdownTextView& view, int position, double across = 0.5) {
  // The x comes from the caret positions before and after the character, so it follows the drawn
  // width, whatever hidden syntax stands before it. The scroll values are subtracted because the
  // fragments are in document coordinates while mouse events need viewport ones.
  const QTextBlock block = view.document()->findBlock(position);
  const int relative = position - block.position();
  const QTextLine line = block.layout()->lineForTextPosition(relative);
  const auto fragment = view.lineFragments(block).at(line.lineNumber());
  const double left = line.cursorToX(relative);
  const double x = fragment.rect.left() + left + (line.cursorToX(relative + 1) - left) * across;
  return (QPointF(x, fragment.baseline - 3) -
          QPointF(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()))
      .toPoint();
}

QPoint viewportPoint(const MarkdownTextView& view, QPointF document) {
  return (document -
          QPointF(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()))
      .toPoint();
}

// The circle square of the marker at the start of a line.
QRectF circleOf(const MarkdownTextView& view, int lineStart, int glyphLength = 1) {
  // The glyph length is part of the range, so "!!" needs 2. Without a circle the result is an
  // empty rectangle, whose centre is (0, 0).
  return view.markerCircleRect(TextRange{lineStart, glyphLength}).value_or(QRectF());
}

// A pointer move as the window system delivers it to a tracking viewport.
void hover(MarkdownTextView& view, QPoint point) {
  // No button is pressed, so this is a plain move and not a drag. The event is handled before
  // sendEvent returns, and a test can check the result at once.
  QMouseEvent move(QEvent::MouseMove, QPointF(point), view.viewport()->mapToGlobal(QPointF(point)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &move);
}

void focus(MarkdownTextView& view) {
  // Focus may arrive only after some events have run, hence the wait. ASSERT_TRUE leaves just this
  // helper when it fails; the calling test goes on.
  view.setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(waitFor([&] { return view.hasFocus(); }));
}

// The offsets are the line starts in UTF-16 units, in which each marker glyph counts as one: "→
// offen" and its line break take 8, so the next line starts at 5 + 8 = 13.
const QString markers = QStringLiteral(
    "Kopf\n"        // 0
    "→ offen\n"     // 5
    "✓ fertig\n"    // 13
    "⊙ geklärt\n"   // 22
    "? Frage\n"     // 32
    "!! wichtig\n"  // 40
    "→\n");         // 51: nothing but the marker

}  // namespace

TEST(EditorPointer, MarkerClicksInCirclesMode) {
  MarkdownTextView view;
  show(view);
  view.setMarkerMode(MarkerMode::circles);
  view.loadText(markers);
  focus(view);
  putCaret(view, 2);
  struct Case {
    int line;
    int glyphLength;
    const char* after;  // the line afterwards
  };
  // An open, a done and an important marker switch between done and open, while a clarified one
  // becomes a question. The order matters: the first three swap one character for one and keep the
  // offsets below them valid, and "!!", which shrinks to one character, comes last.
  const Case cases[] = {
      {5, 1, "✓ offen"},
      {13, 1, "→ fertig"},
      {22, 1, "? geklärt"},
      {40, 2, "✓ wichtig"},
  };
  for (const Case& c : cases) {
    const QRectF circle = circleOf(view, c.line, c.glyphLength);
    ASSERT_FALSE(circle.isEmpty()) << c.after;
    // 3 points right of the circle still hits it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      viewportPoint(view, QPointF(circle.right() + 3, circle.center().y())));
    const QString line = view.text().mid(c.line).section(u'\n', 0, 0);
    EXPECT_EQ(line, QString::fromUtf8(c.after));
    EXPECT_EQ(view.textCursor().position(), 2) << "the caret stays";
  }
  // Too far right of the circle: the text stays.
  const QString before = view.text();
  // Together with the hit at 3 points this bounds the margin around the circle: 8 points to the
  // right is outside it.
  const QRectF circle = circleOf(view, 5);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    viewportPoint(view, QPointF(circle.right() + 8, circle.center().y())));
  EXPECT_EQ(view.text(), before);
  // A question shows its circle only under the pointer; a line of nothing but the marker
  // keeps its marker.
  putCaret(view, 2);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    viewportPoint(view, circleOf(view, 32).center()));
  EXPECT_EQ(view.text(), before);
  // A click that hits no circle can leave the caret on the clicked line, where markers behave
  // differently, so it goes back to "Kopf" first.
  putCaret(view, 2);
  hover(view, viewportPoint(view, circleOf(view, 32).center()));
  ASSERT_EQ(view.hoverLine(), 32);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    viewportPoint(view, circleOf(view, 32).center()));
  EXPECT_TRUE(view.text().contains(QStringLiteral("✓ Frage")));
  putCaret(view, 2);
  const QString onlyMarker = view.text();
  // The start is searched for because "!!" became one character above, which moved this line from
  // 51 to 50. The line break in the pattern rules out "→ fertig", where a blank follows the arrow.
  const int last = static_cast<int>(onlyMarker.lastIndexOf(QStringLiteral("→\n")));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    viewportPoint(view, circleOf(view, last).center()));
  EXPECT_EQ(view.text(), onlyMarker);
}

TEST(EditorPointer, CaretLineAndGlyphMode) {
  MarkdownTextView view;
  show(view);
  view.setMarkerMode(MarkerMode::circles);
  view.loadText(markers);
  focus(view);
  // On the caret's line an open marker shows its glyph and a click only moves the caret;
  // a completed marker there still toggles.
  putCaret(view, 9);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    viewportPoint(view, circleOf(view, 5).center()));
  EXPECT_EQ(view.text(), markers);
  putCaret(view, 17);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    viewportPoint(view, circleOf(view, 13).center()));
  EXPECT_TRUE(view.text().contains(QStringLiteral("→ fertig")));

  // This view keeps its default marker mode, in which a click on a marker is an ordinary click
  // into the text.
  MarkdownTextView glyph;
  show(glyph);
  glyph.loadText(markers);
  focus(glyph);
  putCaret(glyph, 2);
  QTest::mouseClick(glyph.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(glyph, 13));
  EXPECT_EQ(glyph.text(), markers);
  // Compares the start of the caret's line, since a click in the middle of the glyph may put the
  // caret on either side of it.
  EXPECT_EQ(glyph.document()->findBlock(glyph.textCursor().position()).position(), 13);
}

TEST(EditorPointer, LinksAndTags) {
  PaletteState palette;
  MarkdownTextView view(nullptr, &palette);
  show(view);
  const QString text = QStringLiteral("Kopf\nSiehe [[Ziel|Alias]] und #arbeit\nEnde [[Ort]]\n");
  view.loadText(text);
  focus(view);
  // Offset 20, in the middle of the shown label. The palette must get the link's target "Ziel" and
  // not this label.
  const int alias = static_cast<int>(text.indexOf(QStringLiteral("Alias"))) + 2;
  const int tag = static_cast<int>(text.indexOf(QStringLiteral("arbeit")));

  putCaret(view, 1);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(view, alias));
  EXPECT_TRUE(palette.isPresented());
  EXPECT_EQ(palette.mode(), PaletteMode::switcher);
  EXPECT_EQ(palette.query(), QStringLiteral("Ziel"));
  EXPECT_EQ(view.textCursor().position(), 1);

  // Closes the palette before the next click, so that what is checked afterwards is not left over
  // from the one before.
  palette.setPresented(false);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(view, tag));
  EXPECT_EQ(palette.mode(), PaletteMode::search);
  EXPECT_EQ(palette.query(), QStringLiteral("#arbeit"));

  // In the paragraph being edited the click places the caret; Strg opens anyway.
  palette.setPresented(false);
  putCaret(view, 6);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(view, alias));
  EXPECT_FALSE(palette.isPresented());
  // The click hits the middle of a character, so the caret may land before or after it.
  EXPECT_NEAR(view.textCursor().position(), alias, 1);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, pointAt(view, alias));
  EXPECT_TRUE(palette.isPresented());

  // Umschalt never opens; right of a line that ends in a link opens nothing.
  palette.setPresented(false);
  putCaret(view, 1);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt(view, alias));
  EXPECT_FALSE(palette.isPresented());
  putCaret(view, 1);
  // The second closing bracket, the last character of its line; 60 points further right there is
  // no text left.
  const int endOfOrt = static_cast<int>(text.lastIndexOf(QStringLiteral("]]"))) + 1;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    pointAt(view, endOfOrt) + QPoint(60, 0));
  EXPECT_FALSE(palette.isPresented());

  // The pointing hand over a link, the text cursor elsewhere.
  hover(view, pointAt(view, alias));
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
  hover(view, pointAt(view, 1));
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST(EditorPointer, EveryDrawnCharacterOfALinkOrTagAnswersBehindHiddenSyntax) {
  // The brackets before the tag are hidden (dimmed on the caret's line, where Strg opens):
  // each character of the tag and of the link is hit wherever it is drawn, its right part
  // too, and the room right of the line's end is not.
  PaletteState palette;
  MarkdownTextView view(nullptr, &palette);
  show(view);
  const QString text = QStringLiteral("Kopf\nText mit [[Werft]] und #tag\n");
  view.loadText(text);
  focus(view);
  const struct {
    const char* word;
    PaletteMode mode;
    const char* query;
  } targets[] = {{"Werft", PaletteMode::switcher, "Werft"}, {"#tag", PaletteMode::search, "#tag"}};
  const struct {
    const char* name;
    int caret;
    Qt::KeyboardModifiers modifiers;
  } setups[] = {{"caret elsewhere", 1, Qt::NoModifier},
                {"caret on the line", 7, Qt::ControlModifier}};
  // Clicks every character of both targets at three places: 5 + 4 characters, 3 points each and 2
  // setups make 54 clicks. With the caret on the line a plain click would only place the caret, so
  // that setup holds Ctrl.
  for (const auto& setup : setups) {
    for (const auto& t : targets) {
      const QString word = QString::fromUtf8(t.word);
      const int start = static_cast<int>(text.indexOf(word));
      for (int i = start; i < start + word.size(); ++i) {
        for (const double across : {0.2, 0.5, 0.8}) {
          // Palette and caret are reset for each click; otherwise one hit would hide a later miss,
          // and a miss could move the caret into the line and change the setup.
          palette.setPresented(false);
          putCaret(view, setup.caret);
          QTest::mouseClick(view.viewport(), Qt::LeftButton, setup.modifiers,
                            pointAt(view, i, across));
          const std::string where = std::string(setup.name) + ": " + t.word + " at " +
                                    std::to_string(i - start) + "+" + std::to_string(across);
          EXPECT_TRUE(palette.isPresented()) << where;
          EXPECT_EQ(palette.mode(), t.mode) << where;
          EXPECT_EQ(palette.query(), QString::fromUtf8(t.query)) << where;
        }
      }
    }
    palette.setPresented(false);
    putCaret(view, setup.caret);
    // The "g" of the tag, the last character of the line; 12 points right of its middle lies past
    // the text.
    const int end = static_cast<int>(text.indexOf(QStringLiteral("tag"))) + 2;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, setup.modifiers,
                      pointAt(view, end) + QPoint(12, 0));
    EXPECT_FALSE(palette.isPresented()) << setup.name;
  }
}

TEST(EditorPointer, HoverRestylesTwoLinesAndLeavingClearsIt) {
  MarkdownTextView view;
  show(view);
  view.setMarkerMode(MarkerMode::hoverCircle);
  view.loadText(markers);
  focus(view);
  putCaret(view, 2);
  hover(view, pointAt(view, 8));
  ASSERT_EQ(view.hoverLine(), 5);
  // The arrow at offset 5 stays in the text and is drawn fully transparent, leaving its place to
  // the circle.
  EXPECT_EQ(formatAt(view, 5).foreground().color().alpha(), 0) << "the circle stands in";
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::IBeamCursor);
  hover(view, viewportPoint(view, circleOf(view, 5).center()));
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor);

  const qint64 styled = view.highlighter()->styledBlockCount();
  hover(view, pointAt(view, 26));
  ASSERT_EQ(view.hoverLine(), 22);
  EXPECT_EQ(view.highlighter()->styledBlockCount() - styled, 2);
  EXPECT_GT(formatAt(view, 5).foreground().color().alpha(), 0);
  hover(view, pointAt(view, 27));
  EXPECT_EQ(view.highlighter()->styledBlockCount() - styled, 2) << "same line: no restyle";

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view.viewport(), &leave);
  EXPECT_FALSE(view.hoverLine().has_value());
}

TEST(EditorPointer, SectionTriangleFoldsAndUnfolds) {
  MarkdownTextView view;
  show(view);
  const QString text = QStringLiteral("▸ Teil\n\tversteckt\n\tauch\nDanach\n");
  view.loadText(text);
  focus(view);
  // The end of the text is outside the body; a caret inside would unfold it and spoil the first
  // height check.
  putCaret(view, text.size());
  // Measures the first body line. Folding keeps the block in the document and shrinks its height
  // to nearly nothing, so the height tells the two states apart.
  auto bodyHeight = [&] {
    return view.documentLayout()->blockBoundingRect(view.document()->findBlockByNumber(1)).height();
  };
  EXPECT_LT(bodyHeight(), 1);
  EXPECT_EQ(view.sectionBodyRange(TextRange{0, 7}), (TextRange{7, 17}));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(view, 0));
  EXPECT_TRUE(view.text().startsWith(QStringLiteral("▾ Teil")));
  EXPECT_GT(bodyHeight(), 10);
  view.undo();
  EXPECT_EQ(view.text(), text);
  EXPECT_LT(bodyHeight(), 1);
  // The caret moved into the folded body shows it.
  putCaret(view, 9);
  EXPECT_GT(bodyHeight(), 10);
}

TEST(EditorPointer, ApplyStatusSetsThenClearsOverLines) {
  MarkdownTextView view;
  view.loadText(QStringLiteral("✓ eins\n→ zwei\n  \nrest"));
  // The range covers the first three lines, 7 + 7 + 3 characters. One of them is not done yet, so
  // the status is set; once both lines with text are done, the same call removes it. The blank
  // line is skipped and does not count as undone.
  view.applyStatus(MarkerRole::done, TextRange{0, 17});
  EXPECT_EQ(view.text(), QStringLiteral("✓ eins\n✓ zwei\n  \nrest"));
  EXPECT_EQ(view.textCursor().selectionStart(), 0);
  EXPECT_EQ(view.textCursor().selectionEnd(), 17);
  view.applyStatus(MarkerRole::done, TextRange{0, 17});
  EXPECT_EQ(view.text(), QStringLiteral("eins\nzwei\n  \nrest"));
  // Past the end of the text: nothing.
  view.applyStatus(MarkerRole::done, TextRange{0, 400});
  EXPECT_EQ(view.text(), QStringLiteral("eins\nzwei\n  \nrest"));
}
