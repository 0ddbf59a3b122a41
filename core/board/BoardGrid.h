#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The start page's grid: cards occupy whole cells of equal columns and fixed-height rows.
// A rectangle is taken as given; only clamping makes it fit a grid. The engine pushes
// overlapping cards down and, on request, closes the gaps above them. Sums saturate at
// the 64-bit limits so that no stored coordinate can overflow.
struct GridRect {
  qint64 col = 0;  // first column, 0 at the left
  qint64 row = 0;  // first row, 0 at the top; rows grow downward without limit
  qint64 w = 1;    // width in columns
  qint64 h = 1;    // height in rows

  qint64 bottom() const;  // the first row below the rectangle
  // Sharing only an edge is no overlap.
  bool intersects(const GridRect& other) const;
  // Width into 1…n, column into 0…n − width (moved left, never narrowed), row at least 0,
  // height at least 1; n is the column count raised to 1.
  GridRect clamped(qint64 columns) const;
  bool operator==(const GridRect&) const = default;
};

namespace BoardGrid {

struct Item {
  QString id;
  GridRect rect;
};
// A closed range of column indices.
using ColumnRange = std::pair<qint64, qint64>;

// Clamps every rectangle, places the items pinned first, then by row, column and input
// order, each pushed below the first placed card it overlaps until it overlaps none; with
// `compact` every card but the pinned one then moves up as far as it can. One entry per
// distinct id (the last placed wins), no two of them overlapping.
QHash<QString, GridRect> resolve(const QList<Item>& items, qint64 columns,
                                 const std::optional<QString>& pinned, bool compact);
// The topmost free slot of the size, leftmost within its row, among the allowed columns
// (every column when the range is absent or lies wholly outside the grid).
GridRect firstFit(qint64 w, qint64 h, qint64 columns, const QList<GridRect>& occupied,
                  const std::optional<ColumnRange>& allowedCols = std::nullopt);
// The greatest bottom; 0 for none.
qint64 height(const QList<GridRect>& rects);

}  // namespace BoardGrid
