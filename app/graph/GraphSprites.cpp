#include "app/graph/GraphSprites.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <climits>
#include <cmath>

namespace GraphSprites {

namespace {

// Radii are kept as powers of this step.
constexpr double radiusStep = 1.025;
// Beyond this radius in device pixels a light is painted directly (few, and large to keep).
constexpr double largestSprite = 160;
// The cache is emptied when its images pass this size.
constexpr qint64 cacheBytes = 24LL * 1024 * 1024;
constexpr int noHole = SHRT_MIN;

struct Key {
  QRgba64 stops[3] = {};
  int count = 0;
  int inner = noHole;
  int outer = 0;
  int scale = 100;  // device pixels per point, in hundredths
  bool operator==(const Key&) const = default;
};

size_t qHash(const Key& k, size_t seed = 0) {
  return qHashMulti(seed, quint64(k.stops[0]), quint64(k.stops[1]), quint64(k.stops[2]), k.count,
                    k.inner, k.outer, k.scale);
}

int bucket(double radius) { return int(std::lround(std::log(radius) / std::log(radiusStep))); }
double radiusOf(int bucket) { return std::pow(radiusStep, bucket); }

struct Cache {
  QHash<Key, QImage> images;
  qint64 bytes = 0;
  qint64 made = 0;
};

// Discs: the centre's place within its device pixel in steps of 1/32, the radius in steps of
// 1/64 device pixel. The rasterizer itself puts outline points on 1/64 steps, so a disc from
// its image differs from one filled in place by a few levels on its rim pixels at most.
constexpr int discSteps = 32;
// Larger discs are few on any canvas and filled in place.
constexpr double largestDisc = 6;
// A disc's images are made once the disc has been asked for this often: a zoom changes the
// radii every frame, and making images for one frame costs more than filling in place.
constexpr int discUses = 64;
constexpr qint64 discBytes = 8LL * 1024 * 1024;

struct DiscFamily {
  QRgba64 color;
  int radius = 0;  // in 1/64 device pixels
  bool operator==(const DiscFamily&) const = default;
};
size_t qHash(const DiscFamily& k, size_t seed = 0) {
  return qHashMulti(seed, quint64(k.color), k.radius);
}
struct DiscKey {
  DiscFamily family;
  int phase = 0;  // x · discSteps + y
  bool operator==(const DiscKey&) const = default;
};
size_t qHash(const DiscKey& k, size_t seed = 0) {
  return qHashMulti(seed, qHash(k.family), k.phase);
}

struct DiscCache {
  QHash<DiscFamily, int> uses;
  QHash<DiscKey, QImage> images;
  qint64 bytes = 0;
};

DiscCache& discCache() {
  static DiscCache c;
  return c;
}

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

void paintRing(QPainter& ctx, QPointF p, double inner, double outer,
               std::initializer_list<QColor> stops) {
  if (!(outer > 0)) return;
  inner = std::clamp(inner, 0.0, outer);
  // The gradient runs from the inner circle to the outer one (an extended radial gradient),
  // so its stops depend on the colours alone: equal colours share one colour table of the
  // gradient cache.
  QRadialGradient g(p, outer, p, inner);
  const int n = int(stops.size());
  int i = 0;
  for (const QColor& c : stops) g.setColorAt(n == 1 ? 0 : double(i++) / (n - 1), c);
  ctx.setPen(Qt::NoPen);
  ctx.setBrush(g);
  if (inner > 0) {
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(p, outer, outer);
    ring.addEllipse(p, inner, inner);
    ctx.drawPath(ring);
  } else {
    ctx.drawEllipse(p, outer, outer);
  }
}

void ring(QPainter& ctx, QPointF p, double inner, double outer, std::initializer_list<QColor> stops,
          double opacity) {
  if (!(outer > 0) || stops.size() == 0 || !(opacity > 0)) return;
  inner = std::clamp(inner, 0.0, outer);
  const QTransform& device = ctx.deviceTransform();
  const double scale = device.m11();
  const bool plain = device.type() <= QTransform::TxScale && device.m22() == scale && scale > 0;
  if (!plain || outer * scale > largestSprite || stops.size() > 3 || !std::isfinite(p.x()) ||
      !std::isfinite(p.y())) {
    const double before = ctx.opacity();
    ctx.setOpacity(before * opacity);
    paintRing(ctx, p, inner, outer, stops);
    ctx.setOpacity(before);
    return;
  }

  Key key;
  for (const QColor& c : stops) key.stops[key.count++] = c.rgba64();
  key.outer = bucket(outer);
  key.inner = inner * scale < 0.05 ? noHole : bucket(inner);
  key.scale = int(std::lround(scale * 100));
  if (key.inner != noHole && key.inner >= key.outer) return;  // nothing left of the ring

  Cache& c = cache();
  auto it = c.images.constFind(key);
  if (it == c.images.cend()) {
    const double r = radiusOf(key.outer) * scale;
    const double hole = key.inner == noHole ? 0 : radiusOf(key.inner) * scale;
    const int side = int(std::ceil(2 * r)) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      const QColor colors[3] = {QColor(key.stops[0]), QColor(key.stops[1]), QColor(key.stops[2])};
      const QPointF centre(side / 2.0, side / 2.0);
      switch (key.count) {
        case 1:
          paintRing(painter, centre, hole, r, {colors[0]});
          break;
        case 2:
          paintRing(painter, centre, hole, r, {colors[0], colors[1]});
          break;
        default:
          paintRing(painter, centre, hole, r, {colors[0], colors[1], colors[2]});
      }
    }
    image.setDevicePixelRatio(scale);
    if (c.bytes + image.sizeInBytes() > cacheBytes) {
      c.images.clear();
      c.bytes = 0;
    }
    c.bytes += image.sizeInBytes();
    ++c.made;
    it = c.images.insert(key, image);
  }

  // The centre on a whole device pixel, so that the image is copied, not resampled.
  const QImage& image = *it;
  const QPointF at = device.map(p) - QPointF(image.width() / 2.0, image.height() / 2.0);
  const QPointF corner(std::round(at.x()), std::round(at.y()));
  const double before = ctx.opacity();
  if (opacity != 1) ctx.setOpacity(before * opacity);
  ctx.drawImage(device.inverted().map(corner), image);
  if (opacity != 1) ctx.setOpacity(before);
}

void disc(QPainter& ctx, QPointF p, double r, const QColor& fill) {
  if (!(r > 0)) return;
  const QTransform& device = ctx.deviceTransform();
  const double scale = device.m11();
  const bool plain = device.type() <= QTransform::TxScale && device.m22() == scale && scale > 0;
  const double deviceRadius = r * scale;
  const QPointF d = plain ? device.map(p) : QPointF();
  if (!plain || deviceRadius > largestDisc || !std::isfinite(d.x()) || !std::isfinite(d.y()) ||
      std::abs(d.x()) > 1e6 || std::abs(d.y()) > 1e6) {
    ctx.setPen(Qt::NoPen);
    ctx.setBrush(fill);
    ctx.drawEllipse(p, r, r);
    return;
  }
  DiscCache& c = discCache();
  if (c.uses.size() > 4096) c.uses.clear();  // radii of zooms long past
  const DiscFamily family{fill.rgba64(), int(std::lround(deviceRadius * 64))};
  int& uses = c.uses[family];
  if (uses < discUses) {
    ++uses;
    ctx.setPen(Qt::NoPen);
    ctx.setBrush(fill);
    ctx.drawEllipse(p, r, r);
    return;
  }
  // The centre as a whole device pixel and a step within it.
  int x = int(std::floor(d.x())), y = int(std::floor(d.y()));
  int fx = int(std::lround((d.x() - x) * discSteps)),
      fy = int(std::lround((d.y() - y) * discSteps));
  if (fx == discSteps) fx = 0, ++x;
  if (fy == discSteps) fy = 0, ++y;
  const DiscKey key{family, fx * discSteps + fy};
  const int margin = int(std::ceil(family.radius / 64.0)) + 1;
  auto it = c.images.constFind(key);
  if (it == c.images.cend()) {
    const int side = 2 * margin + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgba64(family.color));
      const double radius = family.radius / 64.0;
      painter.drawEllipse(QPointF(margin + double(fx) / discSteps, margin + double(fy) / discSteps),
                          radius, radius);
    }
    image.setDevicePixelRatio(scale);
    if (c.bytes + image.sizeInBytes() > discBytes) {
      c.images.clear();
      c.bytes = 0;
    }
    c.bytes += image.sizeInBytes();
    ++cache().made;
    it = c.images.insert(key, image);
  }
  ctx.drawImage(device.inverted().map(QPointF(x - margin, y - margin)), *it);
}

qint64 made() { return cache().made; }

}  // namespace GraphSprites
