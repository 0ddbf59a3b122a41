#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>

#include "app/graph/GraphSprites.h"

namespace {

QImage painted(const std::function<void(QPainter&)>& paint, double scale = 1) {
  QImage image(int(120 * scale), int(120 * scale), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  return image;
}

// The largest difference of any channel of any pixel farther than `from` device pixels from
// `centre`.
int largestDifference(const QImage& a, const QImage& b, QPointF centre, double from) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) <= from) continue;
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return worst;
}

}  // namespace

// A light from the cache looks like the gradient painted in place, off whole pixels, with a
// hole, through three stops, at an opacity, and on a display of twice the density; a second
// light of the same look makes no new image.
TEST(GraphSprites, CachedLightsMatchThePaintedGradient) {
  const QColor accent(232, 32, 13);
  struct Case {
    QPointF centre;
    double inner, outer, opacity, scale;
    std::vector<QColor> stops;
  };
  const Case cases[] = {
      {{60.3, 58.7}, 0, 24, 1, 1, {QColor(255, 255, 255, 200), QColor(255, 255, 255, 0)}},
      {{61.5, 60.5}, 5.2, 31, 1, 1, {accent, QColor(232, 32, 13, 30), QColor(232, 32, 13, 0)}},
      {{59.8, 60.2}, 0, 9, 0.4, 1, {QColor(200, 220, 255, 90), QColor(200, 220, 255, 0)}},
      {{60.25, 60.75}, 3, 20, 1, 2, {accent, QColor(232, 32, 13, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outer);
    const auto stops = [&](auto&& draw) {
      if (c.stops.size() == 2) return draw({c.stops[0], c.stops[1]});
      return draw({c.stops[0], c.stops[1], c.stops[2]});
    };
    const QImage exact = painted(
        [&](QPainter& p) {
          p.setOpacity(c.opacity);
          stops([&](std::initializer_list<QColor> s) {
            GraphSprites::paintRing(p, c.centre, c.inner, c.outer, s);
          });
        },
        c.scale);
    const QImage cached = painted(
        [&](QPainter& p) {
          stops([&](std::initializer_list<QColor> s) {
            GraphSprites::ring(p, c.centre, c.inner, c.outer, s, c.opacity);
          });
        },
        c.scale);
    // Half a pixel of shift and 2.5 % of radius move a soft gradient by a few levels only: the
    // steepest here falls by 225 levels over 13 pixels
    // (the hole's sharp rim is covered by the node's disc where it is used).
    const double rim = c.inner > 0 ? (c.inner + 1.5) * c.scale : -1;
    EXPECT_LE(largestDifference(exact, cached, c.centre * c.scale, rim), 16);
    const qint64 before = GraphSprites::made();
    painted(
        [&](QPainter& p) {
          stops([&](std::initializer_list<QColor> s) {
            GraphSprites::ring(p, c.centre + QPointF(0.2, 0.1), c.inner, c.outer, s, c.opacity);
          });
        },
        c.scale);
    EXPECT_EQ(GraphSprites::made(), before);
  }
}

// A small disc copied from its images matches the disc filled in place but for a few levels
// on its rim pixels (its centre moves by at most 1/64 pixel), off whole pixels and on a display of twice the density, once it is asked for often enough
// to be kept; a large disc is always filled in place.
TEST(GraphSprites, CachedDiscsMatchTheFilledEllipse) {
  struct Case {
    QPointF centre;
    double radius, scale;
    QColor fill;
  };
  const Case cases[] = {
      {{60.3, 58.71}, 2.5, 1, QColor(232, 32, 13)},
      {{59.97, 60.5}, 2.6, 2, QColor(91, 141, 239, 46)},
      {{61.6, 60.2}, 20, 1, QColor(76, 175, 122)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    const QImage exact = painted(
        [&](QPainter& p) {
          p.setPen(Qt::NoPen);
          p.setBrush(c.fill);
          p.drawEllipse(c.centre, c.radius, c.radius);
        },
        c.scale);
    for (int use = 0; use < 80; ++use)
      painted([&](QPainter& p) { GraphSprites::disc(p, QPointF(use % 7, 3), c.radius, c.fill); },
              c.scale);
    const qint64 before = GraphSprites::made();
    const QImage cached =
        painted([&](QPainter& p) { GraphSprites::disc(p, c.centre, c.radius, c.fill); }, c.scale);
    EXPECT_LE(largestDifference(exact, cached, QPointF(), -1), 8);
    if (c.radius * c.scale > 6)
      EXPECT_EQ(GraphSprites::made(), before);
    else
      EXPECT_EQ(GraphSprites::made(), before + 1);
  }
}

// A pass writes its lights into the image's pixels exactly as the painter draws their images:
// over a background of every kind of pixel, at the edges of the image and of a clip, on both
// pixel formats it writes; under an opacity it hands the lights to the painter.
TEST(GraphSprites, APassWritesLightsAsThePainterDrawsThem) {
  const QColor accent(232, 32, 13);
  const auto lights = [&](auto&& ring) {
    for (int k = 0; k < 40; ++k) {
      const QPointF centre(-6 + k * 3.37, 4 + (k * 53) % 117 + 0.3);
      const double outer = 3 + (k % 9) * 2.1;
      ring(centre, k % 3 == 0 ? 0.0 : outer / 3, outer,
           {QColor(232, 32, 13, 40 + k * 5), QColor(200, 220, 255, k % 2 ? 255 : 30),
            QColor(232, 32, 13, 0)});
    }
    ring(QPointF(60, 60), 0, 12, {accent, QColor(232, 32, 13, 0)});
    ring(QPointF(60, 60), 0, 0.5, {QColor(Qt::white)});  // fully opaque in its centre
  };
  struct Case {
    QImage::Format format;
    double opacity;
    bool clip;
    bool direct;
  };
  const Case cases[] = {
      {QImage::Format_ARGB32_Premultiplied, 1, false, true},
      {QImage::Format_ARGB32_Premultiplied, 1, true, true},
      {QImage::Format_RGB32, 1, true, true},
      {QImage::Format_ARGB32_Premultiplied, 0.6, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format) * 10 + int(c.clip));
    QImage background(120, 120, c.format);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) {
        const int a = (x * 7 + y * 13) % 256;  // clear, faint, half and opaque pixels
        background.setPixel(x, y, qPremultiply(qRgba(x * 2, 255 - y * 2, (x * y) % 256, a)));
      }
    const auto draw = [&](bool pass) {
      QImage image = background.copy();
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setOpacity(c.opacity);
      if (c.clip) p.setClipRect(QRectF(17, 9, 70, 95));
      GraphSprites::Pass direct(p);
      EXPECT_EQ(direct.direct(), c.direct);
      lights([&](QPointF centre, double inner, double outer, std::initializer_list<QColor> s) {
        if (pass)
          direct.ring(centre, inner, outer, s);
        else
          GraphSprites::ring(p, centre, inner, outer, s);
      });
      p.end();
      return image;
    };
    const QImage painter = draw(false);
    EXPECT_NE(painter, background);
    EXPECT_EQ(draw(true), painter);
  }
}
