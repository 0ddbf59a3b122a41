#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/look/SkyGradient.h"
#include "tests/support/TestSupport.h"

using testing_support::local;

namespace {

void expectColor(const QColor& c, double r, double g, double b, double tol = 0.001) {
  EXPECT_NEAR(c.redF(), r, tol);
  EXPECT_NEAR(c.greenF(), g, tol);
  EXPECT_NEAR(c.blueF(), b, tol);
  EXPECT_DOUBLE_EQ(c.alphaF(), 1.0);
}

QImage render(const QDateTime& moment, QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  SkyGradient::paint(p, QRectF(QPointF(0, 0), QSizeF(size)), moment, 16);
  return img;
}

}  // namespace

TEST(SkyGradient, HourIgnoresSeconds) {
  EXPECT_DOUBLE_EQ(SkyGradient::hour(local(2024, 5, 1, 12, 30, 59)), 12.5);
  EXPECT_DOUBLE_EQ(SkyGradient::hour(local(2024, 5, 1, 0, 0)), 0.0);
}

TEST(SkyGradient, ColoursInterpolateBetweenKeyframes) {
  // Midnight, the stroke of five and a minute before midnight.
  auto [top0, bottom0] = SkyGradient::colors(local(2024, 5, 1, 0, 0));
  expectColor(top0, 0.05, 0.08, 0.2);
  expectColor(bottom0, 0.11, 0.15, 0.3);
  auto [top5, bottom5] = SkyGradient::colors(local(2024, 5, 1, 5, 0));
  expectColor(top5, 0.16, 0.17, 0.36);
  expectColor(bottom5, 0.72, 0.36, 0.28);
  auto [top2359, bottom2359] = SkyGradient::colors(local(2024, 5, 1, 23, 59));
  expectColor(top2359, 0.05, 0.08, 0.2, 0.002);
  expectColor(bottom2359, 0.11, 0.15, 0.3, 0.002);
  // Noon: two thirds of the way from 10:00 to 13:00.
  auto [top12, bottom12] = SkyGradient::colors(local(2024, 5, 1, 12, 0));
  expectColor(top12, 0.203, 0.52, 0.86, 0.0005);
  expectColor(bottom12, 0.46, 0.70, 0.933, 0.0005);
}

TEST(SkyGradient, SunArcsAcrossTheDay) {
  struct Case {
    double hour;
    bool day;
    double x, y;
  };
  const Case cases[] = {{6.0, true, 0.08, 0.95},
                        {12.5, true, 0.5, 0.10},
                        {19.0, true, 0.92, 0.95},
                        {19.0 + 1 / 60.0, false, 0, 0},
                        {5.0 + 59 / 60.0, false, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SkyGradient::isDaytime(c.hour), c.day) << c.hour;
    if (!c.day) continue;
    const QPointF p = SkyGradient::sunPosition(c.hour);
    EXPECT_NEAR(p.x(), c.x, 1e-9) << c.hour;
    EXPECT_NEAR(p.y(), c.y, 1e-9) << c.hour;
  }
}

TEST(SkyGradient, PaintsSunByDayAndStarsByNight) {
  const QSize size(400, 200);
  // Noon: the sun's glow brightens the top middle above the plain sky colour.
  const QImage noon = render(local(2024, 5, 1, 12, 30), size);
  const QColor top = SkyGradient::colors(local(2024, 5, 1, 12, 30)).first;
  const QColor nearSun = noon.pixelColor(200, 22);
  EXPECT_GT(nearSun.redF(), top.redF() + 0.2);
  // Outside the rounded corner nothing is drawn.
  EXPECT_EQ(noon.pixelColor(0, 0).alpha(), 0);

  // Night: star 2 sits at (0.8, 0.14) and is brighter than the sky around it.
  const QImage night = render(local(2024, 5, 1, 23, 0), size);
  const QColor star = night.pixelColor(320, 28);
  const QColor sky = night.pixelColor(300, 28);
  EXPECT_GT(star.redF(), sky.redF() + 0.2);
  // The shade darkens the left side relative to the right at the same height.
  EXPECT_LT(night.pixelColor(10, 100).blueF(), night.pixelColor(350, 100).blueF());
}

TEST(SkyGradient, BackgroundWidgetRepaintsOnANewMoment) {
  SkyBackground view(local(2024, 5, 1, 8, 0), 12);
  view.resize(200, 100);
  const QImage morning = view.grab().toImage();
  view.setNow(local(2024, 5, 1, 22, 0));
  const QImage evening = view.grab().toImage();
  EXPECT_NE(morning.pixelColor(100, 50), evening.pixelColor(100, 50));
  EXPECT_EQ(view.radius(), 12);
}
