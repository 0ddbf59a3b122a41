#include "core/board/BoardGrid.h"

#include <algorithm>
#include <limits>

#include "core/board/CodePointOrder.h"

namespace {

qint64 saturatingAdd(qint64 a, qint64 b) {
  qint64 sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
  return sum;
}

bool columnsOverlap(const GridRect& a, const GridRect& b) {
  return a.col < saturatingAdd(b.col, b.w) && b.col < saturatingAdd(a.col, a.w);
}

}  // namespace

qint64 GridRect::bottom() const { return saturatingAdd(row, h); }

bool GridRect::intersects(const GridRect& o) const {
  return columnsOverlap(*this, o) && row < o.bottom() && o.row < bottom();
}

GridRect GridRect::clamped(qint64 columns) const {
  const qint64 n = std::max<qint64>(columns, 1);
  GridRect r;
  r.w = std::min(std::max<qint64>(w, 1), n);
  r.col = std::min(std::max<qint64>(col, 0), n - r.w);
  r.row = std::max<qint64>(row, 0);
  r.h = std::max<qint64>(h, 1);
  return r;
}

namespace BoardGrid {

QHash<QString, GridRect> resolve(const QList<Item>& items, qint64 columns,
                                 const std::optional<QString>& pinned, bool compact) {
  struct Entry {
    QString id;
    GridRect rect;
    qsizetype position;
    bool pinned;
  };
  std::vector<Entry> entries;
  entries.reserve(items.size());
  for (qsizetype i = 0; i < items.size(); ++i)
    entries.push_back(
        {items[i].id, items[i].rect.clamped(columns), i, pinned && items[i].id == *pinned});
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.pinned != b.pinned) return a.pinned;
    if (a.rect.row != b.rect.row) return a.rect.row < b.rect.row;
    if (a.rect.col != b.rect.col) return a.rect.col < b.rect.col;
    return a.position < b.position;
  });

  QList<GridRect> placed;
  placed.reserve(qsizetype(entries.size()));
  QHash<QString, GridRect> result;
  for (const Entry& e : entries) {
    GridRect r = e.rect;
    // Each push moves the card to a bottom below its row, so the scan ends.
    for (qsizetype i = 0; i < placed.size();) {
      if (placed[i].intersects(r)) {
        r.row = placed[i].bottom();
        i = 0;
      } else {
        ++i;
      }
    }
    placed.append(r);
    result.insert(e.id, r);
  }
  if (!compact) return result;

  QHash<QString, GridRect> out;
  QList<GridRect> settled;
  if (pinned) {
    const auto it = result.constFind(*pinned);
    if (it != result.cend()) {
      out.insert(*pinned, *it);
      settled.append(*it);
    }
  }
  struct Rest {
    QString key;  // the id in code-point order
    QString id;
    GridRect rect;
  };
  std::vector<Rest> rest;
  for (auto it = result.cbegin(); it != result.cend(); ++it)
    if (!pinned || it.key() != *pinned)
      rest.push_back({CodePointOrder::key(it.key()), it.key(), *it});
  std::sort(rest.begin(), rest.end(), [](const Rest& a, const Rest& b) {
    if (a.rect.row != b.rect.row) return a.rect.row < b.rect.row;
    if (a.rect.col != b.rect.col) return a.rect.col < b.rect.col;
    return CodePointOrder::less(a.key, b.key);
  });
  for (Rest& r : rest) {
    // Moving up one row at a time stops directly below the lowest settled card in the same
    // columns that ends at or above the card's row; nothing else can be in the way, since
    // the cards settled so far never overlap it where it stands.
    qint64 stop = 0;
    for (const GridRect& s : settled)
      if (columnsOverlap(s, r.rect) && s.bottom() <= r.rect.row) stop = std::max(stop, s.bottom());
    r.rect.row = std::min(r.rect.row, stop);
    out.insert(r.id, r.rect);
    settled.append(r.rect);
  }
  return out;
}

GridRect firstFit(qint64 w, qint64 h, qint64 columns, const QList<GridRect>& occupied,
                  const std::optional<ColumnRange>& allowedCols) {
  const qint64 n = std::max<qint64>(columns, 1);
  const qint64 width = std::min(std::max<qint64>(w, 1), n);
  const qint64 height = std::max<qint64>(h, 1);
  const qint64 last = n - width;
  qint64 low = 0;
  qint64 high = last;
  if (allowedCols) {
    const qint64 l = std::max<qint64>(allowedCols->first, 0);
    const qint64 u = std::min(allowedCols->second, last);
    if (l <= u) {
      low = l;
      high = u;
    }
  }
  // The first free row of a scan row by row is 0 or the bottom of an occupied card: a slot
  // that is taken one row higher is taken by a card ending just there. Testing only those
  // rows gives the same answer without walking every row of a tall board.
  QList<qint64> rows{0};
  for (const GridRect& o : occupied) rows.append(std::max<qint64>(o.bottom(), 0));
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (qint64 row : rows) {
    for (qint64 c = low; c <= high; ++c) {
      const GridRect candidate{c, row, width, height};
      if (std::none_of(occupied.cbegin(), occupied.cend(),
                       [&](const GridRect& o) { return o.intersects(candidate); }))
        return candidate;
    }
  }
  // Below every card all is free; reached only when saturated sums hide that row.
  return {low, rows.last(), width, height};
}

qint64 height(const QList<GridRect>& rects) {
  qint64 h = 0;
  for (const GridRect& r : rects) h = std::max(h, r.bottom());
  return h;
}

}  // namespace BoardGrid
