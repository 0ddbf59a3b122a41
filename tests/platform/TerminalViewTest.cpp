#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "platform/TerminalView.h"

namespace {

QFont monoFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(14);
  return f;
}

struct ShownView {
  TerminalView view{monoFont(), 100};
  explicit ShownView(int rows = 5) {
    const QSize cell = view.cellSize();
    view.resize(cell.width() * 30 + 1, cell.height() * rows);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
  }
  QImage picture() { return view.grab().toImage(); }
};

// The box of pixels that differ from the background.
QRect inkBox(const QImage& image, QColor background) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

// Rows drawn for earlier paints are reused only while they still show the same thing: a view
// that painted every step in between looks exactly like one that paints the end state once.
TEST(TerminalView, AViewThatPaintedEveryStepLooksLikeAFreshOne) {
  const QByteArray steps[] = {
      "\x1b[31mrot\x1b[0m eins\r\nzwei \x1b[1;44mblau\x1b[0m\r\n",
      "drei\r\nvier\r\nf\xc3\xbcnf \xe4\xb8\xad\r\nsechs\r\nsieben",
      "\x1b[2;3H\x1b[7mXY\x1b[0m\x1b[5;1H\x1b[K\x1b[38;2;10;200;30;48;2;90;0;120mbu\x1b[3mnt\x1b["
      "0m",
  };
  TerminalView::Colors other;
  other.foreground = QColor(20, 20, 20);
  other.background = QColor(250, 245, 230);

  ShownView stepwise;
  QImage last = stepwise.picture();
  const auto repaintedDiffers = [&] {
    const QImage now = stepwise.picture();
    const bool differs = now != last;
    last = now;
    return differs;
  };
  stepwise.view.display(steps[0]);
  EXPECT_TRUE(repaintedDiffers());
  stepwise.view.display(steps[1]);  // scrolls two lines out of the top
  EXPECT_TRUE(repaintedDiffers());
  stepwise.view.scrollBy(2);
  EXPECT_TRUE(repaintedDiffers());
  stepwise.view.scrollBy(-1);
  EXPECT_TRUE(repaintedDiffers());
  stepwise.view.setColors(other);
  EXPECT_TRUE(repaintedDiffers());
  stepwise.view.scrollBy(-1);
  stepwise.view.display(steps[2]);  // changes rows in place
  EXPECT_TRUE(repaintedDiffers());

  ShownView fresh;
  for (const QByteArray& step : steps) fresh.view.display(step);
  fresh.view.setColors(other);
  EXPECT_EQ(stepwise.picture(), fresh.picture());
}

// Concealed text is drawn in the background's colour, on a coloured background too; copying
// still gives it.
TEST(TerminalView, ConcealedTextShowsOnlyItsBackground) {
  ShownView concealed, blank;
  concealed.view.display("\x1b[8mGeheim \x1b[41mRot\x1b[7mX");
  blank.view.display("       \x1b[41m   \x1b[7m ");
  EXPECT_EQ(concealed.picture(), blank.picture());
  EXPECT_EQ(concealed.view.screen().text({0, 0}, {29, 0}), "Geheim RotX");
  ShownView shown;
  shown.view.display("Geheim \x1b[41mRot\x1b[7mX");
  EXPECT_NE(shown.picture(), blank.picture());
}

// Double-width lines are drawn twice as wide; a double-height pair twice as tall as well.
TEST(TerminalView, DoubleSizedLinesAreDrawnLarger) {
  const QColor background = TerminalView::Colors{}.background;
  ShownView normal, wide, tall;
  normal.view.display("MM");
  wide.view.display("\x1b#6MM");
  tall.view.display("\x1b#3MM\r\n\x1b#4MM");
  const QSize cell = normal.view.cellSize();
  const QRect one = inkBox(normal.picture(), background);
  const QRect across = inkBox(wide.picture(), background);
  const QRect big = inkBox(tall.picture(), background);
  ASSERT_FALSE(one.isEmpty());
  EXPECT_LE(one.right(), 2 * cell.width());
  EXPECT_GT(across.right(), 3 * cell.width());
  EXPECT_LE(across.right(), 4 * cell.width() + 1);
  EXPECT_NEAR(across.width(), 2 * one.width(), 3);
  EXPECT_NEAR(across.height(), one.height(), 1);  // antialiasing under the scale
  EXPECT_NEAR(big.width(), 2 * one.width(), 3);
  EXPECT_NEAR(big.height(), 2 * one.height(), 3);
  // The halves meet: the top half reaches its row's bottom, the bottom half starts at its top.
  EXPECT_GE(big.bottom(), cell.height());
  EXPECT_LT(big.top(), cell.height());
}

// Blinking text blinks on one timer that runs only while such text is on screen and motion
// is not reduced; it is hidden in one phase.
TEST(TerminalView, BlinkingRunsOnlyWhileBlinkingTextIsShown) {
  ShownView view, blank;
  const QImage empty = blank.picture();
  view.view.display("\x1b[5mBlinkt\x1b[25m fest");
  const QImage shown = view.picture();
  EXPECT_TRUE(view.view.isBlinking());
  // The hidden phase shows the steady text only.
  ShownView steady;
  steady.view.display("       fest");
  const QImage hidden = steady.picture();
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.picture() == hidden; }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.picture() == shown; }, 3000));

  view.view.display("\x1b[2J");
  EXPECT_EQ(view.picture(), empty);
  EXPECT_FALSE(view.view.isBlinking());

  // Reduced motion: the text stays shown and no timer runs, also when it comes in the hidden
  // phase.
  view.view.display("\x1b[H\x1b[5mBlinkt\x1b[25m fest");
  view.picture();
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.picture() == hidden; }, 3000));
  view.view.setMotionReduced(true);
  EXPECT_FALSE(view.view.isBlinking());
  EXPECT_EQ(view.picture(), shown);
  EXPECT_FALSE(view.view.isBlinking());
  view.view.setMotionReduced(false);
  view.picture();
  EXPECT_TRUE(view.view.isBlinking());
  view.view.hide();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view.view.isBlinking(); }, 3000));
}

// The timer stops once no blinking cell is left on screen, however the text went.
TEST(TerminalView, BlinkingStopsWhenTheLastBlinkingCellLeavesTheScreen) {
  const struct {
    const char* name;
    QByteArray gone;
  } cases[] = {
      {"scrolled away", "\r\n\r\n\r\n\r\n\r\n"},
      {"overwritten", "\r\x1b[25mEinmal"},
      {"line erased", "\x1b[2K"},
      {"line deleted", "\x1b[M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShownView view;
    view.view.display("\x1b[5mBlink\x1b[25m");
    view.picture();
    ASSERT_TRUE(view.view.isBlinking());
    view.view.display(c.gone);
    view.picture();
    EXPECT_FALSE(view.view.isBlinking());
    // Scrolled back into view, the line blinks again.
    view.view.scrollBy(5);
    view.picture();
    EXPECT_EQ(view.view.isBlinking(), view.view.screen().scrollbackCount() > 0);
  }
}

// On a double-width line the pointer selects the characters drawn under it, and the
// selection is drawn over them.
TEST(TerminalView, SelectingOnADoubleWidthLineTakesTheCharactersUnderThePointer) {
  ShownView view;
  view.view.display("\x1b#6abcdefgh");
  const QSize cell = view.view.cellSize();
  const QImage before = view.picture();
  const auto mouse = [&](QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, view.view.mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&view.view, &e);
  };
  // From the right half of the drawn "b" (cells 2 and 3) to the left half of "e" (8 and 9).
  const qreal middle = cell.height() / 2.0;
  mouse(QEvent::MouseButtonPress, QPointF(3.5 * cell.width(), middle));
  mouse(QEvent::MouseMove, QPointF(8.5 * cell.width(), middle));
  mouse(QEvent::MouseButtonRelease, QPointF(8.5 * cell.width(), middle));
  EXPECT_EQ(view.view.selectedText(), "bcde");
  // The highlight starts where "b" is drawn.
  const QImage after = view.picture();
  const QPoint leftOfB(int(2.2 * cell.width()), int(middle));
  EXPECT_NE(after.pixelColor(leftOfB), before.pixelColor(leftOfB));
}

// Box lines meet edge to edge: a box's sides, single or double, run unbroken from its top to
// its bottom, in normal rows and across both halves of each double-height pair and from pair
// to pair, and its top runs unbroken from side to side.
TEST(TerminalView, BoxLinesRunUnbrokenAcrossCellsRowsAndDoubleHeightHalves) {
  const struct {
    const char* look;
    QColor ink, paper;
  } looks[] = {
      {"dark", QColor(230, 230, 230), QColor(30, 30, 30)},
      {"light", QColor(20, 20, 20), QColor(255, 255, 255)},
      {"beige", QColor(70, 55, 40), QColor(245, 238, 220)},
  };
  // A box of single and one of double lines in four normal rows, then one in three
  // double-height pairs.
  const QByteArray boxes =
      "┌──┐  ╔══╗\r\n"
      "│  │  ║  ║\r\n"
      "├──┤  ╠══╣\r\n"
      "└──┘  ╚══╝\r\n"
      "\x1b#3┌─┐\r\n\x1b#4┌─┐\r\n"
      "\x1b#3│ │\r\n\x1b#4│ │\r\n"
      "\x1b#3└─┘\r\n\x1b#4└─┘";
  const struct {
    const char* name;
    int firstRow, lastRow;  // the rows the box takes
    int rowsPerLine;
    int sides[2];  // the cells its sides are drawn in
  } shapes[] = {{"normal rows", 0, 3, 1, {0, 3}},
                {"double lines", 0, 3, 1, {6, 9}},
                {"double-height pairs", 4, 9, 2, {0, 4}}};
  // Each look as the screen shows it, and the dark one at device pixel ratios above 1 too.
  const struct {
    int look;
    qreal ratio;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {0, 2}, {0, 1.5}};
  const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(folder);
  for (const auto& c : cases) {
    const auto& look = looks[c.look];
    SCOPED_TRACE(testing::Message() << look.look << " at " << c.ratio);
    ShownView view(10);
    view.view.setColors({look.ink, look.paper, look.ink, QColor(255, 255, 255, 77)});
    view.view.display(boxes);
    QImage image;
    QString name = QString("/terminal-box-lines-") + look.look;
    if (c.ratio == 1) {
      image = view.picture();
    } else {
      image = QImage(QSizeF(view.view.size() * c.ratio).toSize(), QImage::Format_RGB32);
      image.setDevicePixelRatio(c.ratio);
      view.view.render(&image);
      name += QString("@%1x").arg(c.ratio);
    }
    ASSERT_TRUE(image.save(folder + name + ".png"));
    const qreal cellWidth = view.view.cellSize().width() * c.ratio;
    const qreal cellHeight = view.view.cellSize().height() * c.ratio;
    // Near the line's colour: within a quarter of the way from it to the background's.
    const auto distance = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
             std::abs(a.blue() - b.blue());
    };
    const auto inked = [&](int x, int y) {
      return 4 * distance(image.pixelColor(x, y), look.ink) <= distance(look.ink, look.paper);
    };
    for (const auto& shape : shapes) {
      SCOPED_TRACE(shape.name);
      const int top = int(shape.firstRow * cellHeight);
      const int bottom = int((shape.lastRow + 1) * cellHeight) - 1;
      const qreal line = shape.rowsPerLine * cellHeight;
      int sideX[2] = {-1, -1};
      for (int side = 0; side < 2; ++side) {
        // The side's outer line: the outermost column inked half way down the box's second
        // line, searched from a blank cell outside (the cell size is rounded up).
        const int middle = int(top + 1.5 * line);
        const int first = std::max(0, int((shape.sides[side] - 1) * cellWidth));
        const int last = int((shape.sides[side] + 2) * cellWidth) - 1;
        for (int i = 0; i <= last - first && sideX[side] < 0; ++i) {
          const int x = side == 0 ? first + i : last - i;
          if (inked(x, middle)) sideX[side] = x;
        }
        ASSERT_GE(sideX[side], 0);
        // From the top line, which lies in the first line, to the bottom line, in the last.
        int from = top;
        while (from <= bottom && !inked(sideX[side], from)) ++from;
        int to = bottom;
        while (to >= top && !inked(sideX[side], to)) --to;
        EXPECT_LT(from, top + line);
        EXPECT_GT(to, bottom - line);
        for (int y = from; y <= to; ++y) EXPECT_TRUE(inked(sideX[side], y)) << "gap at y " << y;
      }
      // The top line, side to side, at the height where the left side begins.
      int lineY = top;
      while (lineY <= bottom && !inked(sideX[0], lineY)) ++lineY;
      for (int x = sideX[0]; x <= sideX[1]; ++x) EXPECT_TRUE(inked(x, lineY)) << "gap at x " << x;
    }
  }
}
