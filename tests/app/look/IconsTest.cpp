/*
 * Checks the way from a symbol name to a bundled SVG and on to a tinted image or icon. Names are
 * resolved to resource paths first; the drawing tests then look at pixels, mostly at their alpha,
 * because the tint supplies the colour and the shape only the coverage.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include "app/look/Icons.h"

namespace {

// Counts pixels that are drawn at all, and those whose colour is the tint.
struct Coverage {
  int drawn = 0;
  int tinted = 0;
};

// Fully transparent pixels are skipped. Soft edge pixels with an alpha of 200 or less count as
// drawn but not as tinted, and each colour channel may be off by 2 for rounding.
Coverage coverage(const QImage& img, const QColor& tint) {
  Coverage c;
  const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      const QColor px = argb.pixelColor(x, y);
      if (px.alpha() == 0) continue;
      ++c.drawn;
      if (px.alpha() > 200 && qAbs(px.red() - tint.red()) <= 2 &&
          qAbs(px.green() - tint.green()) <= 2 && qAbs(px.blue() - tint.blue()) <= 2)
        ++c.tinted;
    }
  }
  return c;
}

}  // namespace

TEST(Icons, EveryTableEntryIsABundledSvg) {
  const QStringList names = Icons::knownSymbols();
  // Without this bound an empty table would pass, since the loop would have nothing to check.
  ASSERT_GT(names.size(), 50);
  for (const QString& name : names) {
    const QString path = Icons::resourcePath(name);
    ASSERT_TRUE(QFile::exists(path)) << name.toStdString() << " -> " << path.toStdString();
    EXPECT_TRUE(QSvgRenderer(path).isValid()) << name.toStdString();
  }
}

TEST(Icons, FilledNamesUseTheFilledVariant) {
  EXPECT_TRUE(Icons::resourcePath("pin.fill").endsWith("-fill.svg"));
  EXPECT_FALSE(Icons::resourcePath("pin").endsWith("-fill.svg"));
  EXPECT_NE(Icons::resourcePath("pin"), Icons::resourcePath("pin.fill"));
}

TEST(Icons, UnknownNamesDrawTheFallback) {
  // An unknown name, an empty one and one in the wrong case all take the same path: lookup is
  // case-sensitive, and the fallback must really leave pixels, not just return an image.
  for (const QString& name : {QString("no.such.symbol"), QString(), QString("Pin.Fill")}) {
    EXPECT_FALSE(Icons::isKnown(name));
    EXPECT_EQ(Icons::resourcePath(name), Icons::resourcePath(Icons::fallbackSymbol()));
    EXPECT_GT(coverage(Icons::image(name, 24, Qt::black), Qt::black).drawn, 20);
  }
}

TEST(Icons, DrawsInTheRequestedTint) {
  const QColor accent(0xE8, 0x20, 0x0D);
  const QImage img = Icons::image("gearshape", 32, accent);
  EXPECT_EQ(img.size(), QSize(32, 32));
  const Coverage c = coverage(img, accent);
  EXPECT_GT(c.tinted, 30);
  EXPECT_GT(c.drawn, c.tinted / 2);
  // Nothing outside the shape: the corners stay transparent.
  EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
}

TEST(Icons, TintAlphaAndDevicePixelRatioAreKept) {
  QColor half = Qt::white;
  half.setAlphaF(0.5f);
  // The size is in logical pixels: 20 at a ratio of 2.0 gives 40 x 40 real ones.
  const QImage img = Icons::image("checkmark", 20, half, 2.0);
  EXPECT_EQ(img.size(), QSize(40, 40));
  EXPECT_DOUBLE_EQ(img.devicePixelRatio(), 2.0);
  int maxAlpha = 0;
  const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) maxAlpha = qMax(maxAlpha, qAlpha(argb.pixel(x, y)));
  // Half of 255 is 127.5, so the most opaque pixel should be near 128; a tint alpha that was
  // dropped would give 255.
  EXPECT_NEAR(maxAlpha, 128, 2);
}

TEST(Icons, IconServesStandardWidgetsAndDimsWhenDisabled) {
  const QIcon icon = Icons::icon("xmark", Qt::black);
  ASSERT_FALSE(icon.isNull());
  const QImage normal = icon.pixmap(QSize(24, 24)).toImage();
  const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
  int normalMax = 0, disabledMax = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      normalMax = qMax(normalMax, normal.pixelColor(x, y).alpha());
      disabledMax = qMax(disabledMax, disabled.pixelColor(x, y).alpha());
    }
  }
  EXPECT_EQ(normalMax, 255);
  // 102 is 40 % of 255: the disabled icon keeps its shape at reduced opacity.
  EXPECT_NEAR(disabledMax, 102, 2);
}
