#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include "core/board/BoardGrid.h"
#include "core/board/CardDrag.h"
#include "core/board/WidgetStyle.h"

// The start board's geometry in points: equal columns that fill the measured width, rows of
// 32 points, one gap between neighbouring columns and rows and none at the outer edges. The
// page style's minimum column width and gap are clamped here as reading clamps them, so a
// style set in memory can never divide by zero or give fewer than one column.
struct BoardMetrics {
  static constexpr qreal rowHeight = 32;
  static constexpr qint64 minColumnLow = 200, minColumnHigh = 420;
  static constexpr qint64 gapLow = 4, gapHigh = 24;

  qreal gridWidth = 900;
  qint64 minColumn = 280;  // always within 200…420
  qint64 gap = 12;         // always within 4…24

  BoardMetrics() = default;
  BoardMetrics(qreal gridWidth, qint64 minColumn, qint64 gap);
  static BoardMetrics of(const DashboardPageStyle& page, qreal gridWidth);

  // At least 1; a grid narrower than one column has one as wide as the grid.
  qint64 columns() const;
  qreal columnWidth() const;
  qreal columnStep() const { return columnWidth() + gap; }
  qreal rowStep() const { return rowHeight + gap; }
  // Top-left corner of a rectangle relative to the grid's top-left corner.
  QPointF origin(const GridRect& r) const;
  // A card's size, the gaps it spans included.
  QSizeF size(const GridRect& r) const;
  qreal width(qint64 columnsSpanned) const;
  qreal height(qint64 rowsSpanned) const;
  // Rows a self-sizing card asks for: its measured natural height in whole rows, else its
  // stored height, never fewer than the kind's least rows.
  qint64 rows(qint64 minRows, std::optional<qreal> measured, qint64 storedRows) const;
  // The board's least height: the lowest card's bottom, and never under three rows.
  qreal boardHeight(const QList<GridRect>& rects) const;

  // The cells a card drag aims at: a move shifts by whole steps rounded to the nearest (the
  // size kept, the card inside the columns, never above row 0); a resize keeps the top-left
  // corner and rounds the pointer's size to whole cells (at least one column and `minRows`
  // rows, at most to the last column).
  GridRect target(const CardDrag& drag, qint64 minRows) const;
  // The dragged card's size while it follows the pointer: a moved card keeps its start
  // size; a resized one grows smoothly, at least one column and `minRows` rows high, never
  // past the grid's right edge.
  QSizeF draggedSize(const CardDrag& drag, qint64 minRows) const;
};
