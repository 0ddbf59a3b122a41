#include "app/graph/GraphSprites.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "app/graph/GraphEdgeRaster.h"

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

// A light's image, and in each row the columns from its first to its last pixel that is not
// clear (first > last for a clear row): the corners and the rim stay untouched.
struct Sprite {
  QImage image;
  std::vector<std::pair<int, int>> rows;
};

struct Cache {
  QHash<Key, Sprite> images;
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

namespace {

// Where a ring's sprite lands: its image and its top left corner in device pixels.
struct Placed {
  const Sprite* sprite = nullptr;  // none: nothing of the ring is left to draw
  QPoint corner;
};

// The sprite of a ring for a painter with the given device transform, made on first use;
// none where the ring is painted in place (the painter turns or shears, the ring is large or
// has more stops than a sprite keeps, the centre is not finite).
std::optional<Placed> place(const QTransform& device, QPointF p, double inner, double outer,
                            std::initializer_list<QColor> stops) {
  const double scale = device.m11();
  const bool plain = device.type() <= QTransform::TxScale && device.m22() == scale && scale > 0;
  if (!plain || outer * scale > largestSprite || stops.size() > 3 || !std::isfinite(p.x()) ||
      !std::isfinite(p.y()))
    return std::nullopt;

  Key key;
  for (const QColor& c : stops) key.stops[key.count++] = c.rgba64();
  key.outer = bucket(outer);
  key.inner = inner * scale < 0.05 ? noHole : bucket(inner);
  key.scale = int(std::lround(scale * 100));
  if (key.inner != noHole && key.inner >= key.outer) return Placed{};  // nothing left of the ring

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
    Sprite sprite{image, {}};
    for (int y = 0; y < side; ++y) {
      const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
      int first = 0, last = side - 1;
      while (first < side && row[first] == 0) ++first;
      while (last >= first && row[last] == 0) --last;
      sprite.rows.emplace_back(first, last);
    }
    if (c.bytes + image.sizeInBytes() > cacheBytes) {
      c.images.clear();
      c.bytes = 0;
    }
    c.bytes += image.sizeInBytes();
    ++c.made;
    it = c.images.insert(key, sprite);
  }

  // The centre on a whole device pixel, so that the image is copied, not resampled.
  const QImage& image = it->image;
  const QPointF at = device.map(p) - QPointF(image.width() / 2.0, image.height() / 2.0);
  return Placed{&*it, QPoint(int(std::round(at.x())), int(std::round(at.y())))};
}

// Source-over of premultiplied pixels: d = s + d · (255 − alpha of s) / 255 in each channel,
// with the painter's rounding, (x + x / 256 + 128) / 256 of the product x. A source pixel
// that is opaque or clear then gives the source or the destination, as the painter's copy
// and skip do.
void blendRow(quint32* d, const quint32* s, int n) {
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i full = _mm_set1_epi16(0xff);
  for (; i + 4 <= n; i += 4) {
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xffff) continue;  // clear: no change
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i alpha = _mm_srli_epi32(src, 24);
    alpha = _mm_sub_epi16(full, _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16)));
    const auto scaled = [&](__m128i pixels, __m128i a) {
      const __m128i x = _mm_mullo_epi16(pixels, a);
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), half), 8);
    };
    const __m128i low = scaled(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi32(alpha, alpha));
    const __m128i high = scaled(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi32(alpha, alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_add_epi8(src, _mm_packus_epi16(low, high)));
  }
#endif
  for (; i < n; ++i) {
    if (s[i] == 0) continue;
    const quint32 a = 255 - (s[i] >> 24);
    const auto mul = [a](quint32 x) {
      x *= a;
      return ((x + ((x >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    };
    d[i] = s[i] + (mul(d[i] & 0xff00ff) | (mul((d[i] >> 8) & 0xff00ff) << 8));
  }
}

}  // namespace

void ring(QPainter& ctx, QPointF p, double inner, double outer, std::initializer_list<QColor> stops,
          double opacity) {
  if (!(outer > 0) || stops.size() == 0 || !(opacity > 0)) return;
  inner = std::clamp(inner, 0.0, outer);
  const QTransform& device = ctx.deviceTransform();
  const std::optional<Placed> placed = place(device, p, inner, outer, stops);
  const double before = ctx.opacity();
  if (opacity != 1) ctx.setOpacity(before * opacity);
  if (!placed)
    paintRing(ctx, p, inner, outer, stops);
  else if (placed->sprite)
    ctx.drawImage(device.inverted().map(QPointF(placed->corner)), placed->sprite->image);
  if (opacity != 1) ctx.setOpacity(before);
}

struct Pass::Target : GraphEdgeRaster::Target {};

Pass::Pass(QPainter& ctx) : m_ctx(ctx) {
  if (const std::optional<GraphEdgeRaster::Target> target = GraphEdgeRaster::target(ctx)) {
    m_target = std::make_unique<Target>(Target{*target});
    m_target->clip &= QRect(QPoint(0, 0), target->device);
  }
}

Pass::~Pass() = default;

bool Pass::direct() const { return m_target != nullptr; }

bool Pass::line(QPointF a, QPointF b, const GraphEdgeRaster::Ramp& ramp) {
  if (!m_target) return false;
  // Drawn at once, so that the line keeps its place among the lights of the pass.
  m_lines.begin(*m_target);
  m_lines.add(a, b, ramp);
  m_lines.draw();
  return true;
}

void Pass::ring(QPointF p, double inner, double outer, std::initializer_list<QColor> stops,
                double opacity) {
  if (!m_target || opacity != 1) {
    GraphSprites::ring(m_ctx, p, inner, outer, stops, opacity);
    return;
  }
  if (!(outer > 0) || stops.size() == 0) return;
  inner = std::clamp(inner, 0.0, outer);
  const std::optional<Placed> placed = place(m_target->matrix, p, inner, outer, stops);
  if (!placed) {
    paintRing(m_ctx, p, inner, outer, stops);
    return;
  }
  if (!placed->sprite) return;
  const QImage& image = placed->sprite->image;
  const QPoint corner = placed->corner;
  const QRect area = QRect(corner, image.size()) & m_target->clip;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto [first, last] = placed->sprite->rows[size_t(y - corner.y())];
    const int from = std::max(area.left(), corner.x() + first);
    const int to = std::min(area.right(), corner.x() + last);
    if (from > to) continue;
    blendRow(
        reinterpret_cast<quint32*>(m_target->bits + y * m_target->bytesPerLine) + from,
        reinterpret_cast<const quint32*>(image.constScanLine(y - corner.y())) + (from - corner.x()),
        to - from + 1);
  }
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
