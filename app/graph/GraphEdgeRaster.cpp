#include "app/graph/GraphEdgeRaster.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRgba64>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Each 8-bit channel of `x` times `a` / 255, rounded as Qt's blending rounds it.
inline uint byteMul(uint x, uint a) {
  constexpr quint64 lanes = 0x00ff00ff00ff00ffULL;
  quint64 t = ((quint64(x) | (quint64(x) << 24)) & lanes) * a;
  t = ((t + ((t >> 8) & lanes) + 0x0080008000800080ULL) >> 8) & lanes;
  return uint(t) | uint(t >> 24);
}

// 16.16 quotient of two 26.6 numbers, truncated.
inline int fixedDiv(int x, int y) {
  if (std::abs(x) > 0x7fff) return int((qint64(x) << 16) / y);
  return (x * 65536) / y;
}

}  // namespace

GraphEdgeRaster::Ramp GraphEdgeRaster::ramp(const QColor& from, const QColor& to, int coverage) {
  Ramp r;
  const QRgb a = from.rgba(), b = to.rgba();
  for (int level = 0; level <= levels; ++level) {
    const double t = double(level) / levels;
    const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    const QRgba64 pen = qPremultiply(QColor(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)),
                                            mix(qBlue(a), qBlue(b)), mix(qAlpha(a), qAlpha(b)))
                                         .rgba64());
    const auto cover = [coverage](quint16 v) { return quint16((uint(v) * uint(coverage)) >> 8); };
    r[size_t(level)] = QRgba64::fromRgba64(cover(pen.red()), cover(pen.green()), cover(pen.blue()),
                                           cover(pen.alpha()))
                           .toArgb32();
  }
  return r;
}

int GraphEdgeRaster::coverage(double width, double scale) {
  return std::clamp(int(256 * width * scale), 0, 256);
}

std::optional<GraphEdgeRaster::Target> GraphEdgeRaster::target(QPainter& painter) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return std::nullopt;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return std::nullopt;
  const QImage& image = *static_cast<QImage*>(device);
  if (image.format() != QImage::Format_ARGB32_Premultiplied &&
      image.format() != QImage::Format_RGB32)
    return std::nullopt;
  if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
    return std::nullopt;
  const QTransform matrix = painter.deviceTransform();
  if (matrix.type() > QTransform::TxScale || matrix.m11() != matrix.m22() || matrix.m11() <= 0)
    return std::nullopt;

  QRect clip = image.rect();
  const QRegion system = engine->systemClip();
  if (!system.isEmpty()) {
    if (system.rectCount() != 1) return std::nullopt;
    clip &= system.boundingRect();
  }
  if (painter.hasClipping()) {
    if (painter.clipRegion().rectCount() > 1) return std::nullopt;
    // A clip rectangle in device pixels, rounded as the raster engine rounds it.
    const QRectF r = matrix.mapRect(painter.clipBoundingRect());
    clip &= QRect(QPoint(qRound(r.left()), qRound(r.top())),
                  QPoint(qRound(r.right()) - 1, qRound(r.bottom()) - 1));
  }
  Target t;
  // The painter writes into this very buffer; the const access keeps the image from
  // detaching from it.
  t.bits = const_cast<uchar*>(image.constBits());
  t.bytesPerLine = image.bytesPerLine();
  t.device = image.size();
  t.clip = clip;
  t.matrix = matrix;
  t.scale = matrix.m11();
  return t;
}

void GraphEdgeRaster::begin(const Target& target) {
  m_target = target;
  m_target.clip &= QRect(QPoint(0, 0), target.device);
  m_lines.clear();
}

void GraphEdgeRaster::add(QPointF a, QPointF b, const Ramp& ramp) {
  const QPointF p = m_target.matrix.map(a), q = m_target.matrix.map(b);
  if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(q.x()) ||
      !std::isfinite(q.y()))
    return;
  if (a == b) {  // a point, at the nearest pixel
    const int x = qRound(p.x()), y = qRound(p.y());
    m_lines.push_back({true, y, y + 1, qint64(x) << 16, 0, 0, 0, y, y, ramp.data()});
    return;
  }

  // Clipped to a pixel around the device first: the steps start from where the clip cuts.
  double x1 = p.x(), y1 = p.y(), x2 = q.x(), y2 = q.y();
  const double xmin = -1, ymin = -1;
  const double xmax = m_target.device.width() + 1, ymax = m_target.device.height() + 1;
  // One axis at a time: `u` along it, `v` the other coordinate, moved with the cut.
  const auto clip = [](double& u1, double& v1, double& u2, double& v2, double lo, double hi) {
    if (u1 < lo) {
      if (u2 <= lo) return false;
      v1 += (v2 - v1) / (u2 - u1) * (lo - u1);
      u1 = lo;
    } else if (u1 > hi) {
      if (u2 >= hi) return false;
      v1 += (v2 - v1) / (u2 - u1) * (hi - u1);
      u1 = hi;
    }
    if (u2 < lo) {
      v2 += (v2 - v1) / (u2 - u1) * (lo - u2);
      u2 = lo;
    } else if (u2 > hi) {
      v2 += (v2 - v1) / (u2 - u1) * (hi - u2);
      u2 = hi;
    }
    return true;
  };
  if (!clip(x1, y1, x2, y2, xmin, xmax) || !clip(y1, x1, y2, x2, ymin, ymax)) return;

  // 26.6 fixed point; one step per pixel of the longer axis, from the first pixel centre
  // at or after the start to the last before the end.
  int ax = int(x1 * 64.), ay = int(y1 * 64.), bx = int(x2 * 64.), by = int(y2 * 64.);
  const bool vertical = std::abs(bx - ax) < std::abs(by - ay);
  if (!vertical && bx == ax) return;
  if (!vertical) {
    std::swap(ax, ay);
    std::swap(bx, by);
  }
  if (ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int inc = fixedDiv(bx - ax, by - ay);
  const int first = (ay + 32) >> 6, end = (by + 32) >> 6;
  if (first == end) return;
  const int round = inc > 0 ? 32 : 0;
  const qint64 minor = qint64(ax) * 1024 + ((((first * 64) + round - ay)) * qint64(inc) >> 6);

  // The ramp's place at each step's pixel centre, along the whole (unclipped) edge.
  const double from = vertical ? p.y() : p.x(), to = vertical ? q.y() : q.x();
  const double scale = double(levels) * 65536;
  const double per = to != from ? 1 / (to - from) : 0;
  const qint64 level = std::llround((first + 0.5 - from) * per * scale);
  const qint64 levelInc = std::llround(per * scale);

  Line line{vertical, first, end, minor, inc, level, levelInc, 0, 0, ramp.data()};
  if (vertical) {
    line.top = first;
    line.bottom = end - 1;
  } else {
    const int r0 = int(minor >> 16), r1 = int((minor + qint64(end - 1 - first) * inc) >> 16);
    line.top = std::min(r0, r1);
    line.bottom = std::max(r0, r1);
  }
  m_lines.push_back(line);
}

void GraphEdgeRaster::drawBand(Line& l, int top, int bottom) {
  const QRect& clip = m_target.clip;
  const int left = clip.left(), right = clip.right();
  uchar* const bits = m_target.bits;
  const qsizetype stride = m_target.bytesPerLine;
  const auto blend = [&](int x, int y, qint64 k) {
    const qint64 level = (l.level + k * l.levelInc + 32768) >> 16;
    const QRgb c = l.ramp[std::clamp<qint64>(level, 0, levels)];
    uint* pixel = reinterpret_cast<uint*>(bits + y * stride) + x;
    *pixel = c + byteMul(*pixel, 255 - qAlpha(c));
  };
  if (l.vertical) {
    // One step a row: the band's rows are the steps.
    const qint64 k1 = std::min<qint64>(l.end - l.start, bottom - l.start);
    for (qint64 k = std::max<qint64>(0, top - l.start); k < k1; ++k)
      if (const int x = int((l.minor + k * l.inc) >> 16); x >= left && x <= right)
        blend(x, l.start + int(k), k);
  } else if (l.inc >= 0) {
    for (; l.next < l.last; ++l.next) {
      const int y = int((l.minor + l.next * l.inc) >> 16);
      if (y >= bottom) break;
      if (y >= top) blend(l.start + int(l.next), y, l.next);
    }
  } else {
    for (; l.last > l.next; --l.last) {
      const qint64 k = l.last - 1;
      const int y = int((l.minor + k * l.inc) >> 16);
      if (y >= bottom) break;
      if (y >= top) blend(l.start + int(k), y, k);
    }
  }
}

void GraphEdgeRaster::draw() {
  const QRect clip = m_target.clip;
  if (clip.isEmpty()) {
    m_lines.clear();
    return;
  }
  // Bands of rows a few hundred kilobytes tall at most, each finished before the next; each
  // line joins at the band of its top row.
  const int rows = std::max(1, int(256 * 1024 / std::max<qsizetype>(4, m_target.bytesPerLine)));
  const int bands = (clip.height() + rows - 1) / rows;
  std::vector<int>& firstOfBand = m_firstOfBand;
  firstOfBand.assign(size_t(bands) + 1, 0);
  const auto bandOf = [&](const Line& l) { return std::max(0, l.top - clip.top()) / rows; };
  for (const Line& l : m_lines)
    if (l.top <= clip.bottom() && l.bottom >= clip.top()) ++firstOfBand[size_t(bandOf(l)) + 1];
  for (int b = 0; b < bands; ++b) firstOfBand[size_t(b) + 1] += firstOfBand[size_t(b)];
  m_order.resize(size_t(firstOfBand.back()));
  m_filled.assign(firstOfBand.begin(), firstOfBand.end() - 1);
  for (Line& l : m_lines)
    if (l.top <= clip.bottom() && l.bottom >= clip.top()) {
      // The steps of columns outside the clip are never drawn.
      l.next = std::max(0, clip.left() - l.start);
      l.last = std::min(l.end, clip.right() + 1) - l.start;
      m_order[size_t(m_filled[size_t(bandOf(l))]++)] = &l;
    }

  m_active.clear();
  for (int b = 0; b < bands; ++b) {
    const int top = clip.top() + b * rows, bottom = std::min(top + rows, clip.bottom() + 1);
    std::erase_if(m_active, [top](const Line* l) { return l->bottom < top; });
    m_active.insert(m_active.end(), m_order.begin() + firstOfBand[size_t(b)],
                    m_order.begin() + firstOfBand[size_t(b) + 1]);
    for (Line* l : m_active) drawBand(*l, top, bottom);
  }
  m_lines.clear();
}
