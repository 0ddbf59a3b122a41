/*
 * Turns a measured grid width and a page style into column and row steps and uses them both ways:
 * cells to points for placing cards, points back to cells for drags and measured heights. The
 * constructor clamps its inputs; the column count and then the column width are derived from them
 * again on each call. A size of n cells is n steps less one gap, so turning a size back into cells
 * adds one gap before dividing.
 */
#include "core/board/BoardMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Halves away from zero; a value beyond the 64-bit range saturates.
qint64 nearest(double v) {
  const double r = std::round(v);
  // The negated comparison also catches NaN, which would fail a plain one. Casting NaN or a value
  // outside the 64-bit range to qint64 is undefined, so both limits are handled before the cast.
  if (!(r > -9.2e18)) return std::numeric_limits<qint64>::min();
  if (!(r < 9.2e18)) return std::numeric_limits<qint64>::max();
  return qint64(r);
}

qint64 saturatingAdd(qint64 a, qint64 b) {
  qint64 sum = 0;
  // Addition overflows only when both operands have the same sign, so the sign of b alone tells
  // which end was passed.
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
  return sum;
}

}  // namespace

BoardMetrics::BoardMetrics(qreal width, qint64 minColumnWidth, qint64 gapWidth)
    : gridWidth(std::max<qreal>(0, width)),
      minColumn(std::clamp(minColumnWidth, minColumnLow, minColumnHigh)),
      gap(std::clamp(gapWidth, gapLow, gapHigh)) {}

BoardMetrics BoardMetrics::of(const DashboardPageStyle& page, qreal gridWidth) {
  return BoardMetrics(gridWidth, page.minColumn, page.gap);
}

qint64 BoardMetrics::columns() const {
  // The last column has no gap after it, so one gap is added to the width first: 900 points with a
  // minimum of 280 and a gap of 12 give 912 / 292 = 3.12, so 3 columns.
  const double n = std::trunc((gridWidth + gap) / double(minColumn + gap));
  return std::max<qint64>(1, qint64(n));
}

qreal BoardMetrics::columnWidth() const {
  const qint64 n = columns();
  return (gridWidth - qreal(n - 1) * gap) / qreal(n);
}

QPointF BoardMetrics::origin(const GridRect& r) const {
  return {columnStep() * qreal(r.col), rowStep() * qreal(r.row)};
}

qreal BoardMetrics::width(qint64 spanned) const {
  return columnWidth() * qreal(spanned) + qreal(spanned - 1) * gap;
}

qreal BoardMetrics::height(qint64 spanned) const { return qreal(spanned) * rowStep() - gap; }

QSizeF BoardMetrics::size(const GridRect& r) const { return {width(r.w), height(r.h)}; }

qint64 BoardMetrics::rows(qint64 minRows, std::optional<qreal> measured, qint64 storedRows) const {
  if (measured) {
    // Rounds up so that the content is not cut off: 100 measured points with a gap of 12 give 112
    // / 44 = 2.55, so 3 rows.
    const double n = std::ceil((*measured + gap) / rowStep());
    return std::max(minRows, nearest(n));
  }
  return std::max(minRows, storedRows);
}

qreal BoardMetrics::boardHeight(const QList<GridRect>& rects) const {
  return height(std::max<qint64>(BoardGrid::height(rects), 3));
}

GridRect BoardMetrics::target(const CardDrag& d, qint64 minRows) const {
  const qint64 n = std::max<qint64>(1, columns());
  const GridRect& s = d.start;
  GridRect r;
  if (d.kind == CardDrag::Kind::move) {
    const qint64 dc = nearest(d.translation.width() / columnStep());
    const qint64 dr = nearest(d.translation.height() / rowStep());
    r.w = std::clamp<qint64>(s.w, 1, n);
    r.h = std::max<qint64>(s.h, 1);
    // The width is limited before the column, because the upper bound n - r.w is only a valid
    // range once r.w is at most n.
    r.col = std::clamp<qint64>(saturatingAdd(s.col, dc), 0, n - r.w);
    r.row = std::max<qint64>(saturatingAdd(s.row, dr), 0);
    return r;
  }
  const double pixelWidth = width(s.w) + d.translation.width();
  const double pixelHeight = height(s.h) + d.translation.height();
  // With three columns of 292 points and a gap of 12, a one-column card pulled 160 points wider
  // gives (292 + 160 + 12) / 304 = 1.53 and snaps to 2 columns.
  const qint64 w = nearest((pixelWidth + gap) / columnStep());
  const qint64 h = nearest((pixelHeight + gap) / rowStep());
  r.col = s.col;
  r.row = s.row;
  // The inner maximum keeps the limit at one column even when the start column lies at or beyond
  // the last one.
  r.w = std::min(std::max<qint64>(w, 1), std::max<qint64>(1, n - s.col));
  r.h = std::max(h, minRows);
  return r;
}

QSizeF BoardMetrics::draggedSize(const CardDrag& d, qint64 minRows) const {
  const GridRect& s = d.start;
  if (d.kind == CardDrag::Kind::move) return size(s);
  const qint64 room = columns() - s.col;
  const qreal w =
      std::min(width(room), std::max(columnWidth(), width(s.w) + d.translation.width()));
  const qreal h = std::max(height(minRows), height(s.h) + d.translation.height());
  return {w, h};
}
