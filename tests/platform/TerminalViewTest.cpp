#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>

#include "platform/TerminalView.h"

namespace {

QFont monoFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(14);
  return f;
}

struct ShownView {
  TerminalView view{monoFont(), 100};
  ShownView() {
    const QSize cell = view.cellSize();
    view.resize(cell.width() * 30 + 1, cell.height() * 5);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
  }
  QImage picture() { return view.grab().toImage(); }
};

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
