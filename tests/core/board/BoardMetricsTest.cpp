#include "core/board/BoardMetrics.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

QString show(const GridRect& r) {
  return QStringLiteral("(%1,%2,%3,%4)").arg(r.col).arg(r.row).arg(r.w).arg(r.h);
}

CardDrag drag(CardDrag::Kind kind, GridRect start, qreal dx, qreal dy) {
  return {QStringLiteral("a"), kind, start, QSizeF(dx, dy)};
}

TEST(BoardMetricsTest, ColumnsAndGeometryFollowTheWidthAndTheClampedPageStyle) {
  struct Case {
    qreal width;
    qint64 minColumn, gap;
    qint64 columns;
    qreal columnWidth;
  };
  const QList<Case> cases{
      {900, 280, 12, 3, 292},     // 912 ÷ 292 = 3.12
      {150, 280, 12, 1, 150},     // narrower than one column
      {0, 280, 12, 1, 0},         // the first layout pass
      {904, 200, 4, 4, 223},      // exactly four columns of 200 fit
      {900, 0, 0, 4, 222},        // set in memory: clamped to 200 and 4
      {900, -5, -3, 4, 222},      // negative: the same
      {900, 10000, 100, 2, 438},  // clamped to 420 and 24
      {1300, 420, 24, 2, 638},
  };
  for (const Case& c : cases) {
    const BoardMetrics m(c.width, c.minColumn, c.gap);
    EXPECT_EQ(m.columns(), c.columns) << c.width << " " << c.minColumn << " " << c.gap;
    EXPECT_DOUBLE_EQ(m.columnWidth(), c.columnWidth) << c.width << " " << c.minColumn;
  }

  const BoardMetrics m(900, 280, 12);
  EXPECT_EQ(m.origin({1, 2, 1, 1}), QPointF(304, 88));
  EXPECT_EQ(m.size({0, 0, 2, 4}), QSizeF(596, 164));
  EXPECT_DOUBLE_EQ(m.boardHeight({}), 120);  // an empty board keeps three rows
  EXPECT_DOUBLE_EQ(m.boardHeight({{0, 0, 1, 2}, {1, 3, 1, 4}}), 7 * 44 - 12);
  // A stored page style is read through the clamp too.
  DashboardPageStyle page;
  page.minColumn = 0;
  page.gap = 0;
  EXPECT_EQ(BoardMetrics::of(page, 900).gap, 4);
  EXPECT_EQ(BoardMetrics::of(page, 900).minColumn, 200);
}

TEST(BoardMetricsTest, RowsOfASelfSizingCard) {
  struct Case {
    qint64 gap, minRows;
    std::optional<qreal> measured;
    qint64 stored, rows;
  };
  const QList<Case> cases{
      {12, 3, 120, 9, 3},                              // 132 ÷ 44 = 3
      {12, 3, 121, 9, 4},                              // a point more needs a fourth row
      {12, 2, 50, 9, 2},                               // the greeting card
      {12, 3, 10, 9, 3},                               // never under the kind's least rows
      {12, 3, std::nullopt, 7, 7},                     // not measured: the stored height
      {12, 3, std::nullopt, 1, 3}, {0, 3, 120, 9, 4},  // gap clamped to 4: 124 ÷ 36 = 3.4
  };
  for (const Case& c : cases)
    EXPECT_EQ(BoardMetrics(900, 280, c.gap).rows(c.minRows, c.measured, c.stored), c.rows)
        << c.gap << " " << c.measured.value_or(-1);
}

TEST(BoardMetricsTest, TargetOfAMoveOrResize) {
  using K = CardDrag::Kind;
  struct Case {
    CardDrag drag;
    qint64 minRows;
    GridRect target;
  };
  // 900 / 280 / 12: three columns of 292, a column step of 304 and a row step of 44.
  const QList<Case> cases{
      {drag(K::move, {0, 2, 1, 4}, 20, 20), 3, {0, 2, 1, 4}},   // under half a step
      {drag(K::move, {0, 2, 1, 4}, 152, 22), 3, {1, 3, 1, 4}},  // halves round away
      {drag(K::move, {0, 2, 1, 4}, 151, 21), 3, {0, 2, 1, 4}},
      {drag(K::move, {1, 2, 2, 4}, 5000, 0), 3, {1, 2, 2, 4}},      // stops where it fits
      {drag(K::move, {1, 2, 1, 4}, -5000, -500), 3, {0, 0, 1, 4}},  // never above row 0
      {drag(K::move, {0, 2, 1, 4}, 0, 10000), 3, {0, 229, 1, 4}},   // no limit downwards
      {drag(K::move, {0, 0, 5, 4}, 0, 0), 3, {0, 0, 3, 4}},         // wider than the grid
      {drag(K::resize, {1, 0, 1, 4}, -400, 0), 3, {1, 0, 1, 4}},    // at least a column
      {drag(K::resize, {1, 0, 1, 4}, 2000, 0), 3, {1, 0, 2, 4}},    // up to the last column
      {drag(K::resize, {0, 0, 1, 4}, 160, 0), 3, {0, 0, 2, 4}},
      {drag(K::resize, {0, 0, 1, 4}, 0, -400), 3, {0, 0, 1, 3}},  // least rows: 3
      {drag(K::resize, {0, 0, 1, 4}, 0, -400), 2, {0, 0, 1, 2}},  // the greeting card: 2
      {drag(K::resize, {0, 0, 1, 4}, 0, 23), 3, {0, 0, 1, 5}},
  };
  const BoardMetrics m(900, 280, 12);
  for (const Case& c : cases)
    EXPECT_EQ(show(m.target(c.drag, c.minRows)), show(c.target))
        << show(c.drag.start).toStdString() << " " << c.drag.translation.width() << ","
        << c.drag.translation.height();

  // A page style of 0 and 0 set in memory divides by the clamped steps.
  const BoardMetrics raw(900, 0, 0);
  EXPECT_EQ(show(raw.target(drag(K::move, {0, 0, 1, 3}, 226, 36), 3)), show({1, 1, 1, 3}));
  EXPECT_EQ(show(raw.target(drag(K::resize, {0, 0, 1, 3}, 226, 0), 3)), show({0, 0, 2, 3}));
}

TEST(BoardMetricsTest, DraggedCardSize) {
  using K = CardDrag::Kind;
  const BoardMetrics m(900, 280, 12);
  EXPECT_EQ(m.draggedSize(drag(K::move, {0, 0, 2, 4}, 300, 90), 3), QSizeF(596, 164));
  EXPECT_EQ(m.draggedSize(drag(K::resize, {0, 0, 1, 4}, 33, 10), 3), QSizeF(325, 174));
  EXPECT_EQ(m.draggedSize(drag(K::resize, {1, 0, 1, 4}, -500, -500), 3), QSizeF(292, 120));
  EXPECT_EQ(m.draggedSize(drag(K::resize, {1, 0, 1, 4}, -500, -500), 2), QSizeF(292, 76));
  EXPECT_EQ(m.draggedSize(drag(K::resize, {1, 0, 1, 4}, 5000, 0), 3), QSizeF(596, 164));
}

}  // namespace
