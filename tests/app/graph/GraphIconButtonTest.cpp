/*
 * Renders the round graph button over a known base colour, compares single pixels with theme
 * colours in three looks, then clicks inside and outside its circle.
 */
#include "app/graph/GraphIconButton.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "app/look/Theme.h"
#include "tests/app/look/ScopedLook.h"

namespace {

// DrawChildren alone leaves out the widget's window background, so the base colour survives
// wherever the button itself paints nothing.
QImage draw(QWidget& w, const QColor& base) {
  QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(base);
  w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

// The tolerance applies to each channel on its own and leaves alpha out. The default of 3 absorbs
// rounding in blended colours; the border checks pass 1 because they must tell close colours
// apart.
bool near(const QColor& a, const QColor& b, int tol = 3) {
  return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol &&
         qAbs(a.blue() - b.blue()) <= tol;
}

// sendEvent delivers the event before it returns, so the hover state can be read on the next line
// without a real pointer.
void hover(QWidget& w, bool on) {
  if (on) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&w, &e);
  } else {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &e);
  }
}

}  // namespace

TEST(GraphIconButtonTest, SmallHasNoFillUntilHoveredNormalKeepsItsBorder) {
  for (const LookPalette& look : {ScopedLook::light(), ScopedLook::beige(), ScopedLook::dark()}) {
    ScopedLook scoped(look);
    const QColor base = Qt::red;  // anything the button would not paint
    GraphIconButton small("xmark", "Schließen", true);
    EXPECT_EQ(small.size(), QSize(24, 24));
    EXPECT_EQ(small.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(small.toolTip(), "Schließen");
    // Just inside the circle, away from the symbol.
    EXPECT_TRUE(near(draw(small, base).pixelColor(12, 2), base));
    hover(small, true);
    EXPECT_TRUE(small.hovering());
    EXPECT_TRUE(
        near(draw(small, base).pixelColor(12, 2), Theme::composite(base, Theme::ink(0.05))));

    GraphIconButton normal("gearshape", "Einstellungen", false);
    EXPECT_EQ(normal.size(), QSize(30, 30));
    QImage img = draw(normal, base);
    EXPECT_TRUE(near(img.pixelColor(15, 4), Theme::panelBackground()));
    // The border: the top edge is neither the window nor the plain fill.
    EXPECT_FALSE(near(img.pixelColor(15, 0), base, 1));
    EXPECT_FALSE(near(img.pixelColor(15, 0), Theme::panelBackground(), 1));
    EXPECT_TRUE(near(img.pixelColor(0, 0), base));  // outside the circle
    hover(normal, true);
    img = draw(normal, base);
    // The ink is expected over the base, not over the panel colour: hovering replaces the plain
    // fill instead of tinting it.
    EXPECT_TRUE(near(img.pixelColor(15, 4), Theme::composite(base, Theme::ink(0.05))));
    hover(normal, false);
    EXPECT_FALSE(normal.hovering());
  }
}

TEST(GraphIconButtonTest, OnlyTheCircleClicks) {
  GraphIconButton button("xmark", "Schließen", false);
  button.show();
  QSignalSpy clicked(&button, &QAbstractButton::clicked);
  // The circle has radius 15 around (15, 15), and this point is about 19.8 away from that centre.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));  // a corner, outside
  EXPECT_EQ(clicked.size(), 0);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_EQ(clicked.size(), 1);
}
