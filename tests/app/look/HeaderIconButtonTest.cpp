/*
 * Exercises a round icon button through its properties, real mouse events and a grabbed picture.
 * Its colour comes from the current look until the host sets one.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/look/HeaderIconButton.h"
#include "app/look/Theme.h"
#include "tests/app/look/ScopedLook.h"

TEST(HeaderIconButton, IsARoundTwentyEightPointButtonWithoutFocusAndWithItsHelpAsTooltip) {
  HeaderIconButton b("folder", "Im Dateimanager <zeigen>");
  EXPECT_EQ(b.size(), QSize(28, 28));
  EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(b.help(), "Im Dateimanager <zeigen>");
  // The help text stays raw, while the tooltip is escaped so that Qt shows the angle brackets
  // instead of reading them as markup.
  EXPECT_EQ(b.toolTip(), "Im Dateimanager &lt;zeigen&gt;");
  QSignalSpy clicks(&b, &QAbstractButton::clicked);
  b.show();
  // The centre is (14, 14) and the radius 14: (1, 1) lies about 18.4 px away and misses, (14, 1)
  // lies 13 px away and hits, so two clicks count.
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(14, 14));
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(1, 1));  // a corner outside the circle
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(14, 1));
  EXPECT_EQ(clicks.size(), 2);
}

TEST(HeaderIconButton, DrawsInTheLooksInkOrTheHostsColour) {
  for (const LookPalette& look : {ScopedLook::dark(), ScopedLook::light()}) {
    ScopedLook scoped(look);
    HeaderIconButton b("xmark", "Schließen");
    EXPECT_EQ(b.shownColor(), Theme::inkNS(0.55));
    const QImage image = b.grab().toImage();
    // Pixel (0, 0) lies outside the circle and serves as the background to compare with.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) inked += image.pixel(x, y) != image.pixel(0, 0);
    EXPECT_GT(inked, 10);
    b.setColor(QColor(Qt::red));
    EXPECT_EQ(b.shownColor(), QColor(Qt::red));
  }
}
