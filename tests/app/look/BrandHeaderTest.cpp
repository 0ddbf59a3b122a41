/*
 * Checks the brand header in two ways: by the rectangles it reports for its mark and title, and by
 * the colours found when it is painted in each look. The colour test draws the header into an
 * image without showing a window, saves the picture, and then searches areas given by the header's
 * own rectangles, so it relies on the geometry that the first test pins down.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "app/look/BrandHeader.h"
#include "app/look/Theme.h"
#include "tests/app/look/ScopedLook.h"

namespace {

int distance(const QColor& a, const QColor& b) {
  // Sums the three channel differences, so the range is 0 to 765: a pixel off by 10 in each
  // channel is at distance 30.
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

// The header drawn over the look's content colour, as a window shows it.
QImage render(Look::BrandHeader& header) {
  QImage image(header.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Theme::contentBackground());
  QPainter painter(&image);
  // With DrawChildren alone the widget's window background is left out, so the content colour
  // stays visible behind the mark and title.
  header.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  painter.end();
  return image;
}

}  // namespace

TEST(BrandHeader, TheMarkAndTitleSitAgainstTheTrailingEdgeOrTheMarkAloneIsCentred) {
  EXPECT_TRUE(Look::BrandHeader::mascot().has_value());  // the bundled menu-bar image
  struct Case {
    bool iconMode;
    double padding;
  };
  for (const Case c : {Case{false, 0}, Case{false, 14}, Case{true, 14}}) {
    SCOPED_TRACE(testing::Message() << c.iconMode << " " << c.padding);
    Look::BrandHeader header(c.iconMode, c.padding);
    header.resize(240, 28);
    EXPECT_EQ(header.accessibleName(), "Tamblix!");
    const QRectF mark = header.markRect();
    EXPECT_EQ(mark.size(), QSizeF(16, 16));
    EXPECT_DOUBLE_EQ(mark.center().y(), 14);
    if (c.iconMode) {
      // Half of the 240 px width: the padding of 14 does not shift a lone mark.
      EXPECT_DOUBLE_EQ(mark.center().x(), 120);
      EXPECT_TRUE(header.titleRect().isEmpty());
    } else {
      // With padding 14 the title ends at 226. QRectF's right is left plus width, without the
      // one-pixel offset of QRect.
      EXPECT_DOUBLE_EQ(header.titleRect().right(), 240 - c.padding);
      EXPECT_DOUBLE_EQ(header.titleRect().left() - mark.right(), 6);
    }
  }
}

TEST(BrandHeader, TheMascotTakesTheAccentAndTheTitleTheInkInEveryLook) {
  const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(dir);
  const QList<std::pair<QString, LookPalette>> looks{
      {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}, {"dark", ScopedLook::dark()}};
  for (const auto& [name, look] : looks) {
    SCOPED_TRACE(name.toStdString());
    ScopedLook scoped(look);
    Look::BrandHeader header(false, 0);
    // The 40 extra pixels leave an empty strip at the left, which the last check needs.
    header.resize(header.sizeHint().width() + 40, 28);
    const QImage image = render(header);
    image.save(dir + "/brand-header-" + name + ".png");
    // Some pixel of the mark is the accent, some of the title is near the full ink, and
    // nothing is drawn left of the mark.
    auto any = [&](const QRectF& area, const QColor& colour, int tolerance) {
      // Rounds outward to whole pixels and clips to the image. An empty area runs no loop and
      // gives false.
      const QRect r = area.toAlignedRect() & image.rect();
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          if (distance(image.pixelColor(x, y), colour) <= tolerance) return true;
      return false;
    };
    EXPECT_TRUE(any(header.markRect(), Theme::accent(), 30));
    EXPECT_TRUE(any(header.titleRect(),
                    Theme::composite(Theme::contentBackground(), Theme::inkNS(0.92)), 40));
    // The tolerance is looser than for the mark, which makes this check stricter: even a faint
    // accent tint in the strip fails.
    EXPECT_FALSE(any(QRectF(0, 0, header.markRect().left() - 1, 28), Theme::accent(), 60));
  }
}
