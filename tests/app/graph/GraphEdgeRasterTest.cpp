#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <random>

#include "app/graph/GraphEdgeRaster.h"

namespace {

// An image of `size` device pixels at `scale`, cleared to `ground`, painted as the canvas
// paints: clipped to its rectangle, without antialiasing.
QImage painted(QSize size, double scale, QColor ground,
               const std::function<void(QPainter&)>& paint) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(ground);
  QPainter p(&image);
  p.setClipRect(QRectF(QPointF(0, 0), QSizeF(size) / scale));
  paint(p);
  return image;
}

QPen thinPen(const QBrush& brush, double width) {
  return QPen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// The lines through our raster, all in one pass.
void raster(QPainter& p, const QList<QLineF>& lines, const QColor& from, const QColor& to,
            double width) {
  const std::optional<GraphEdgeRaster::Target> target = GraphEdgeRaster::target(p);
  ASSERT_TRUE(target);
  const GraphEdgeRaster::Ramp ramp =
      GraphEdgeRaster::ramp(from, to, GraphEdgeRaster::coverage(width, target->scale));
  GraphEdgeRaster r(*target);
  for (const QLineF& l : lines) r.add(l.p1(), l.p2(), ramp);
  r.draw();
}

int largestDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return worst;
}

int lit(const QImage& image, QColor ground) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) != ground;
  return n;
}

struct Case {
  const char* name;
  QLineF line;
};
// In a 1200 × 200 image: several bands of rows, lines inside and crossing the borders.
const Case cases[] = {
    {"short", {{40.3, 50.7}, {52.9, 55.1}}},
    {"long", {{10.2, 20.6}, {1180.4, 170.3}}},
    {"steep", {{300.5, 5.25}, {310.75, 190.4}}},
    {"steep backwards", {{420.1, 195.9}, {405.6, 3.3}}},
    {"diagonal", {{500, 10}, {680, 190}}},
    {"horizontal", {{20, 100.5}, {900, 100.5}}},
    {"vertical", {{600.5, 2}, {600.5, 198}}},
    {"shallow up", {{1150.8, 150.2}, {700.3, 140.9}}},
    {"crossing the left and bottom", {{-80.4, 30.2}, {90.7, 260.6}}},
    {"crossing the image", {{-300, -40}, {1500, 260}}},
    {"out of sight", {{-50, -20}, {-10, 250}}},
    {"under a pixel", {{70.2, 70.2}, {70.6, 70.5}}},
    {"a point", {{80.4, 90.6}, {80.4, 90.6}}},
};

}  // namespace

// Our pixels are exactly the ones Qt lights for the same thin pen and line drawn alone, in
// the same colour, at either pen width and on a display of 1.5 times the density. (Qt sets
// a line of no length as a point, through another blend that may round a level apart.)
TEST(GraphEdgeRasterTest, LightsQtsPixelsInQtsColourForEveryKindOfLine) {
  const QColor ground(20, 30, 60);
  const QColor ink(230, 102, 51, 56);  // an 8-bit pen colour, as the canvas's edges take
  for (const double scale : {1.0, 1.5})
    for (const double width : {0.5, 1.0 / scale})
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at width " << width << " scale " << scale);
        const QSize size(1200, 200);
        const QLineF line(c.line.p1() / scale, c.line.p2() / scale);
        const QImage qt = painted(size, scale, ground, [&](QPainter& p) {
          p.setPen(thinPen(ink, width));
          p.drawLine(line);
        });
        const QImage ours =
            painted(size, scale, ground, [&](QPainter& p) { raster(p, {line}, ink, ink, width); });
        EXPECT_LE(largestDifference(qt, ours), c.line.length() > 0 ? 0 : 1);
        EXPECT_EQ(lit(qt, ground), lit(ours, ground));
      }
  // Many lines of one colour in one pass, across several bands of rows, against Qt's lines.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> x(-100, 1300), y(-60, 260);
  QList<QLineF> lines;
  for (int i = 0; i < 400; ++i) lines.append(QLineF(x(random), y(random), x(random), y(random)));
  // Also clipped to a part of the image, as a widget among others may be.
  for (const QRectF clip : {QRectF(0, 0, 1200, 200), QRectF(101, 23, 900, 150)}) {
    const QImage qt = painted({1200, 200}, 1, ground, [&](QPainter& p) {
      p.setClipRect(clip, Qt::IntersectClip);
      p.setPen(thinPen(ink, 0.5));
      for (const QLineF& l : lines) p.drawLine(l);
    });
    const QImage ours = painted({1200, 200}, 1, ground, [&](QPainter& p) {
      p.setClipRect(clip, Qt::IntersectClip);
      raster(p, lines, ink, ink, 0.5);
    });
    EXPECT_EQ(largestDifference(qt, ours), 0) << clip.x();
  }
}

// A two-colour line runs through the same colours as Qt's gradient pen from end to end, on
// the same pixels, whichever way it runs.
TEST(GraphEdgeRasterTest, RunsFromColourToColourAsAGradientPen) {
  const QColor from(232, 32, 13, 56), to(92, 217, 148, 56);
  const QColor ground(10, 12, 30);
  for (const Case& c : cases) {
    if (c.line.length() < 1) continue;
    SCOPED_TRACE(c.name);
    const QImage qt = painted({1200, 200}, 1, ground, [&](QPainter& p) {
      QLinearGradient g(c.line.p1(), c.line.p2());
      g.setColorAt(0, from);
      g.setColorAt(1, to);
      p.setPen(thinPen(g, 0.5));
      p.drawLine(c.line);
    });
    const QImage ours =
        painted({1200, 200}, 1, ground, [&](QPainter& p) { raster(p, {c.line}, from, to, 0.5); });
    EXPECT_LE(largestDifference(qt, ours), 2);
    EXPECT_EQ(lit(qt, ground), lit(ours, ground));
  }
}

// Where the painter's pixels can't be written as they are, no target is offered.
TEST(GraphEdgeRasterTest, OffersATargetOnlyWhereItsPixelsCanBeWritten) {
  QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.translate(10, 5);
    p.setClipRect(QRectF(0, 0, 50, 40));
    const std::optional<GraphEdgeRaster::Target> t = GraphEdgeRaster::target(p);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->clip, QRect(10, 5, 50, 40));
    EXPECT_EQ(t->device, QSize(100, 80));
  }
  const std::pair<const char*, std::function<void(QPainter&)>> refused[] = {
      {"turned", [](QPainter& p) { p.rotate(10); }},
      {"stretched", [](QPainter& p) { p.scale(1, 2); }},
      {"half opaque", [](QPainter& p) { p.setOpacity(0.5); }},
      {"another blend", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }},
      {"clipped to a round shape",
       [](QPainter& p) {
         QPainterPath round;
         round.addEllipse(QRectF(0, 0, 60, 60));
         p.setClipPath(round);
       }},
  };
  for (const auto& [name, setUp] : refused) {
    SCOPED_TRACE(name);
    QPainter p(&image);
    setUp(p);
    EXPECT_FALSE(GraphEdgeRaster::target(p));
  }
  QImage straight(100, 80, QImage::Format_ARGB32);
  QPainter p(&straight);
  EXPECT_FALSE(GraphEdgeRaster::target(p));
}
