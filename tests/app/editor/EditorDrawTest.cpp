/*
 * Checks the editor's drawing by rendering the viewport into an image and comparing pixels with
 * colours computed from the theme. blockBand or the view's own rects say where a part should lie,
 * over gives the colour of a translucent layer on the background, and near or count looks for it
 * within a tolerance. What is drawn depends on layout and caret, so the rendering tests show the
 * view, load the text and place the caret first. The last test collects paint events instead, to
 * see which lines are painted again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

#include "app/editor/BlockPainter.h"
#include "app/editor/MarkdownTextView.h"
#include "app/editor/EditorColors.h"
#include "app/editor/EditorDocumentLayout.h"
#include "app/look/Theme.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/look/ScopedLook.h"

using namespace editor_test;

namespace {

// The number after a line is its block number, which the checks pass to blockBand and
// findBlockByNumber; a line added in the middle shifts the ones after it.
const QString fixture = QStringLiteral(
    "# Überschrift eins\n"                                                        // 0
    "Text unter der Überschrift\n"                                                // 1
    "## Zweite Ebene\n"                                                           // 2
    "→ offen\n"                                                                   // 3
    "✓ erledigt\n"                                                                // 4
    "⊙ geklärt\n"                                                                 // 5
    "---\n"                                                                       // 6
    "> [!note] Hinweis\n"                                                         // 7
    "> Körper der Notiz\n"                                                        // 8
    "> [!tip] Tipp\n"                                                             // 9
    "> [!question]\n"                                                             // 10
    "> [!warning] Achtung\n"                                                      // 11
    "> [!danger] Gefahr\n"                                                        // 12
    "> [!quote] Zitat\n"                                                          // 13
    "```js\n"                                                                     // 14
    "let x = 1\n"                                                                 // 15
    "```\n"                                                                       // 16
    "| Name | Wert |\n"                                                           // 17
    "|:---|---:|\n"                                                               // 18
    "| eins | 1 |\n"                                                              // 19
    "| zwei mit einem recht langen Text, der kaum in seine Spalte passt | 2 |\n"  // 20
    "![[bild.png]]\n"                                                             // 21
    "▸ Bereich\n"                                                                 // 22
    "\tversteckt\n"                                                               // 23
    "\n");  // 24: the caret's empty line

QColor over(const QColor& background, QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
  return Theme::composite(background, color);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The area is rounded outwards to whole pixels and clipped to the image, so a rect reaching over
// the edge is allowed and one wholly outside counts 0.
int count(const QImage& image, const QRectF& area, const QColor& color, int tolerance) {
  int n = 0;
  const QRect r = area.toAlignedRect().intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += near(image.pixelColor(x, y), color, tolerance);
  return n;
}

// The band is in document coordinates. It matches image pixels only while the view is not
// scrolled, so the fixture test insists on an empty scroll range and the repaint test subtracts
// the scroll position.
QRectF blockBand(const MarkdownTextView& view, int blockNumber) {
  return view.documentLayout()->blockBoundingRect(view.document()->findBlockByNumber(blockNumber));
}

}  // namespace

TEST(EditorDraw, TableColumnWidths) {
  // Short cells: 48 each; 120/60/60 in a 100-point band: 50/36/36, the grid 100 wide.
  EXPECT_EQ(BlockPainter::columnWidths({5, 10, 20}, 600),
            (BlockPainter::ColumnWidths{{48, 48, 48}, 144}));
  // The widths fit a proportional share of the 100: 120 of 240 gives 50, while 60 of 240 gives 25,
  // which is lifted to 36. The columns then add up to 122, but the table stays 100 wide.
  const BlockPainter::ColumnWidths narrow = BlockPainter::columnWidths({96, 36, 36}, 100);
  EXPECT_EQ(narrow, (BlockPainter::ColumnWidths{{50, 36, 36}, 100}));
  EXPECT_EQ(narrow.widths[0] + narrow.widths[1], 86);
  EXPECT_EQ(BlockPainter::columnWidths({}, 100).tableWidth, 0);
}

TEST(EditorDraw, FixtureInThreeLooks) {
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + "/attachments");
  QImage picture(100, 50, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(dir.path() + "/attachments/bild.png"));
  const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);

  const QList<std::pair<const char*, LookPalette>> looks = {
      {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}, {"dark", ScopedLook::dark()}};
  for (const auto& [name, base] : looks) {
    LookPalette look = base;
    look.documentLook = true;
    ScopedLook scoped(look);
    MarkdownTextView view;
    show(view, QSize(700, 1100));
    view.setNoteURL(dir.path() + "/note.md");
    view.setMarkerMode(MarkerMode::circles);
    view.loadText(fixture);
    view.setFocus();
    ASSERT_TRUE(waitFor([&] { return view.hasFocus(); }));
    // The caret goes to the empty last line because a block that holds it looks different: the
    // tests further down show the table drawing and the code label vanish then.
    putCaret(view, fixture.size());
    const QColor bg = Theme::contentBackground();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    image.fill(bg);
    // DrawChildren alone leaves out the widget's own background, so the image is filled with the
    // theme's background first; the expected colours are computed on that one.
    view.viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    ASSERT_TRUE(image.save(folder + QStringLiteral("/editor-draw-%1.png").arg(name)));
    ASSERT_LT(view.verticalScrollBar()->maximum(), 1) << "the fixture fits the view";

    // Table: the header band is tinted, and the grid stays inside the column.
    const QRectF header = blockBand(view, 17);
    EXPECT_TRUE(near(image.pixelColor(int(header.left()) + 4, int(header.center().y())),
                     over(bg, Theme::inkNS(1), 0.05), 3))
        << name;
    // The long cell of block 20 would push the table out of the column if its width were not
    // limited, so the strip 6 pixels wide to the right must hold no pixel in the colour of the
    // grid lines.
    EXPECT_EQ(count(image, QRectF(header.right() + 1, header.top(), 6, 60),
                    over(bg, Theme::inkNS(1), 0.18), 12),
              0)
        << name << ": nothing past the column";

    // Callout bar in the note colour over its panel.
    const QRectF note = blockBand(view, 8);
    const QColor blue = BlockPainter::calloutColor(MarkdownBlocks::CalloutFamily::note);
    // Two layers in the order they are painted: the note colour at 0.09 on the background gives
    // the panel, and 0.85 of it on that gives the bar. Block 8 is the callout's second line, so
    // the bar has to run on below the header.
    EXPECT_TRUE(near(image.pixelColor(int(note.left()) + 1, int(note.center().y())),
                     over(over(bg, blue, 0.09), blue, 0.85), 4))
        << name;
    // Every family's icon shows in its header (pixels of its colour in the indent).
    for (int line = 7; line <= 13; ++line) {
      if (line == 8) continue;
      const QRectF h = blockBand(view, line);
      const QColor c = BlockPainter::calloutColor(
          dataOf(view.document()->findBlockByNumber(line))->calloutFamily);
      // The strip starts 12 in from the left, clear of the bar, which has the same colour. A
      // tolerance of 40 lets the soft edges of thin strokes count.
      EXPECT_GT(count(image, QRectF(h.left() + 12, h.top(), 18, h.height()), over(bg, c, 1), 40), 8)
          << name << " callout line " << line;
    }

    // The done dot is green, the resolved one orange.
    const QColor green = EditorColors::system(EditorColors::green);
    const QColor orange = EditorColors::system(EditorColors::orange);
    const QRectF done =
        *view.markerCircleRect(TextRange{view.document()->findBlockByNumber(4).position(), 1});
    const QRectF resolved =
        *view.markerCircleRect(TextRange{view.document()->findBlockByNumber(5).position(), 1});
    EXPECT_GT(count(image, done.adjusted(-3, -3, 3, 3), over(bg, green, 0.9), 6), 60) << name;
    EXPECT_GT(count(image, resolved.adjusted(-3, -3, 3, 3), over(bg, orange, 0.9), 6), 60) << name;
    // The open bullet is a circle of ink at 0.35.
    const QRectF open =
        *view.markerCircleRect(TextRange{view.document()->findBlockByNumber(3).position(), 1});
    EXPECT_GT(count(image, open, over(bg, Theme::inkNS(1), 0.35), 40), 10) << name;

    // The code label, top right of the code panel.
    const QRectF code =
        *view.blockRect(TextRange{view.document()->findBlockByNumber(14).position(), 20});
    // The 20 characters span the whole block: 5 + 1 for the opening fence, 9 + 1 for the code and
    // 3 + 1 for the closing fence, newlines included.
    EXPECT_GT(count(image, QRectF(code.right() - 40, code.top() + 10, 32, 18),
                    over(bg, Theme::inkNS(1), 0.38), 40),
              4)
        << name;

    // The rule and the level-1 heading's hairline.
    const QRectF rule = blockBand(view, 6);
    EXPECT_GT(count(image, rule, over(bg, Theme::inkNS(1), 0.18), 3), rule.width() / 2) << name;
    const QRectF heading = blockBand(view, 0);
    EXPECT_GT(count(image, heading.adjusted(0, heading.height() / 2, 0, 10),
                    over(bg, Theme::inkNS(1), 0.12), 3),
              heading.width() / 2)
        << name;

    // The picture, whole, on its line.
    const QRectF embed = blockBand(view, 21);
    // The 100 by 50 picture is not scaled and has 6 above and below: 50 + 12 = 62. The pixel
    // probed next, 6 + 50 across and 6 + 25 down, is its middle.
    EXPECT_EQ(embed.height(), 62);
    EXPECT_EQ(image.pixelColor(int(embed.left()) + 6 + 50, int(embed.top()) + 6 + 25),
              QColor(Qt::red))
        << name;
    // One pixel is left out at each edge, so the remaining 98 by 48 must be red throughout; >=
    // allows for the extra row or column that rounding outwards can add.
    EXPECT_GE(count(image, QRectF(embed.left() + 7, embed.top() + 7, 98, 48), QColor(Qt::red), 2),
              98 * 48)
        << name;

    // The folded body takes no room; the empty caret line shows the hint.
    EXPECT_LT(blockBand(view, 23).height(), 1);
    const QRectF last = blockBand(view, view.document()->blockCount() - 1);
    EXPECT_GT(count(image, last, over(bg, Theme::inkNS(1), 0.28), 40), 30) << name;
  }
}

TEST(EditorDraw, CodeLabelHidesWhileTheCaretIsInTheBlock) {
  MarkdownTextView view;
  show(view, QSize(500, 200));
  view.loadText(QStringLiteral("a\n```js\nx\n```\nb"));
  const QColor bg = Theme::contentBackground();
  auto labelPixels = [&] {
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    image.fill(bg);
    view.viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The block starts after "a\n" at 2 and is 5 + 1 + 1 + 1 + 3 = 11 long.
    const QRectF code = *view.blockRect(TextRange{2, 11});
    return count(image, QRectF(code.right() - 40, code.top() + 10, 32, 18),
                 over(bg, Theme::inkNS(1), 0.38), 40);
  };
  putCaret(view, 0);
  EXPECT_GT(labelPixels(), 4);
  // The start of the opening fence, the code line, and 2 + 11 = 13, the end of the closing fence:
  // both ends count as inside.
  for (int caret : {2, 8, 13}) {
    putCaret(view, caret);
    EXPECT_EQ(labelPixels(), 0) << caret;
  }
}

TEST(EditorDraw, ATableWithTheCaretInsideIsNotDrawn) {
  MarkdownTextView view;
  show(view, QSize(500, 200));
  view.loadText(QStringLiteral("| a | b |\n|---|--:|\n| 1 | 2 |\nx"));
  const QColor bg = Theme::contentBackground();
  auto headerPixel = [&] {
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    image.fill(bg);
    view.viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRectF header = blockBand(view, 0);
    // In the last column's right margin, past the end of the source line.
    return image.pixelColor(int(header.left()) + 90, int(header.center().y()));
  };
  putCaret(view, view.text().size());
  EXPECT_TRUE(near(headerPixel(), over(bg, Theme::inkNS(1), 0.05), 3));
  putCaret(view, 2);
  // Ink at 0.05 moves a channel by at most 13 of 255, so the tolerance is tight here; a wide one
  // would take the header band for background.
  EXPECT_TRUE(near(headerPixel(), bg, 1));
}

namespace {

// The regions the viewport is asked to paint, in viewport coordinates.
struct PaintRegions : QObject {
  QRegion region;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

}  // namespace

// A key paints its own line again while nothing moves, everything below once the line grows
// (no line is left where it was drawn before), and a caret that goes to another line paints
// the lines it left and entered.
TEST(EditorDraw, AKeyPaintsItsLineAndWhatItMoves) {
  MarkdownTextView view;
  show(view, QSize(400, 300));
  view.loadText(QStringLiteral("eins\nzwei\ndrei\nvier\nfünf\nsechs"));
  view.setFocus();
  PaintRegions paints;
  view.viewport()->installEventFilter(&paints);
  const auto band = [&](int block) {
    return blockBand(view, block).translated(0, -view.verticalScrollBar()->value()).toAlignedRect();
  };
  const auto type = [&](const QString& text) {
    // Paints are posted, not run at once. The first round gets rid of those still waiting, such as
    // the caret move's, so the region holds only what the typed text causes; the second round
    // delivers them.
    QCoreApplication::processEvents();
    paints.region = QRegion();
    typeText(&view, text);
    QCoreApplication::processEvents();
  };
  putCaret(view, 9);  // after "zwei"
  type(QStringLiteral("x"));
  EXPECT_TRUE(paints.region.intersects(band(1)));
  EXPECT_FALSE(paints.region.intersects(band(5)));
  type(QStringLiteral(" und noch viel mehr Text, bis die Zeile umbricht und wächst"));
  // Without a wrapped line nothing below would move, and the next check would say nothing.
  ASSERT_GT(view.document()->findBlockByNumber(1).layout()->lineCount(), 1);
  EXPECT_TRUE(paints.region.contains(band(5).center()));
  QCoreApplication::processEvents();
  paints.region = QRegion();
  putCaret(view, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(paints.region.contains(band(0).center()));
  EXPECT_TRUE(paints.region.contains(band(1).center()));
}
