/*
 * Checks how cards, given as column, row, width and height in grid cells, are clamped, tested for
 * overlap, pushed apart, compacted and fitted into free space. Tables of small boards fix the
 * rules, and layouts are compared as sorted text. A slow, literal compaction written here acts as
 * the reference for the real one on random boards.
 */
#include "core/board/BoardGrid.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

#include "tests/support/TestSupport.h"

namespace {

QString show(const GridRect& r) {
  return QStringLiteral("(%1,%2,%3,%4)").arg(r.col).arg(r.row).arg(r.w).arg(r.h);
}

// "id(col,row,w,h)" in id order, so one failure shows the whole layout.
QStringList describe(const QHash<QString, GridRect>& map) {
  QStringList out;
  for (auto it = map.cbegin(); it != map.cend(); ++it) out << it.key() + show(*it);
  // QHash has no fixed order, so without sorting equal layouts could give different lists.
  std::sort(out.begin(), out.end());
  return out;
}

// The compaction rule as written: cards move up one row at a time.
QHash<QString, GridRect> compactStepwise(const QHash<QString, GridRect>& placed,
                                         const std::optional<QString>& pinned) {
  QHash<QString, GridRect> out;
  // The pinned card goes in first with its row untouched, so the others have to stop at it. A
  // pinned id that is not on the board counts as none.
  if (pinned && placed.contains(*pinned)) out.insert(*pinned, placed[*pinned]);
  QList<QString> ids;
  for (auto it = placed.cbegin(); it != placed.cend(); ++it)
    if (!pinned || it.key() != *pinned) ids.append(it.key());
  // Upper cards move first, so a lower card meets neighbours that already have their final place.
  // Column and then id settle ties, which keeps the order independent of the hash.
  std::sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
    const GridRect& ra = placed[a];
    const GridRect& rb = placed[b];
    if (ra.row != rb.row) return ra.row < rb.row;
    if (ra.col != rb.col) return ra.col < rb.col;
    return a < b;
  });
  for (const QString& id : ids) {
    GridRect r = placed[id];
    // The card stops at the first blocked row and never jumps over a neighbour into a gap higher
    // up. For example, a card at row 12 above which another fills rows 0 to 6 climbs to row 7.
    while (r.row > 0) {
      GridRect up = r;
      --up.row;
      if (std::any_of(out.cbegin(), out.cend(),
                      [&](const GridRect& o) { return o.intersects(up); }))
        break;
      r = up;
    }
    out.insert(id, r);
  }
  return out;
}

TEST(BoardGridTest, ClampsIntoTheColumns) {
  struct Case {
    GridRect in;
    qint64 columns;
    GridRect out;
  };
  // The width is limited first and the column then follows from it. Column 5 with width 2 on 4
  // columns moves to 4 - 2 = 2, while width 9 is cut to 4, which leaves only column 0.
  const Case cases[] = {
      {{0, 0, 1, 6}, 3, {0, 0, 1, 6}},
      {{5, 2, 2, 3}, 4, {2, 2, 2, 3}},     // moved left, not narrowed
      {{1, 0, 9, 3}, 4, {0, 0, 4, 3}},     // wider than the grid
      {{-3, -2, 0, -1}, 3, {0, 0, 1, 1}},  // negatives and empty sizes
      {{2, 4, 3, 2}, 0, {0, 4, 1, 2}},     // no columns acts as one
      {{2, 4, 3, 2}, -5, {0, 4, 1, 2}},
      {{0, 9000000000000000000, 1, 9000000000000000000},
       3,
       {0, 9000000000000000000, 1, 9000000000000000000}},  // rows and heights have no bound
  };
  for (const Case& c : cases)
    EXPECT_EQ(show(c.in.clamped(c.columns)), show(c.out)) << show(c.in).toStdString();
}

TEST(BoardGridTest, BottomIntersectionAndHeight) {
  EXPECT_FALSE(GridRect({0, 0, 1, 2}).intersects({0, 2, 1, 2}));  // a shared edge
  EXPECT_FALSE(GridRect({0, 0, 1, 2}).intersects({1, 0, 1, 2}));
  EXPECT_TRUE(GridRect({0, 0, 2, 2}).intersects({1, 1, 1, 1}));
  EXPECT_EQ(BoardGrid::height({}), 0);
  EXPECT_EQ(BoardGrid::height({{0, 2, 1, 6}}), 8);
  // The height is the lowest bottom edge, 2 + 6 = 8, not that of the card listed last, which ends
  // at 3.
  EXPECT_EQ(BoardGrid::height({{0, 2, 1, 6}, {1, 0, 1, 3}}), 8);
  // Sums saturate instead of overflowing.
  const qint64 max = std::numeric_limits<qint64>::max();
  EXPECT_EQ(GridRect({0, max - 1, 1, 5}).bottom(), max);
  // Both bottoms saturate at the maximum, so each card still ends below the other's top row. A sum
  // wrapped to a negative number would hide this overlap.
  EXPECT_TRUE(GridRect({0, max - 1, 1, 5}).intersects({0, max - 2, 1, 5}));
}

TEST(BoardGridTest, Resolves) {
  struct Case {
    const char* name;
    QList<BoardGrid::Item> items;
    qint64 columns;
    std::optional<QString> pinned;
    bool compact;
    QStringList expected;
  };
  // Cards are clamped before they are sorted, and input order breaks ties: in the first case a and
  // b both land in column 0, row 0, so a stays ahead although b began further left. In the rescan
  // case z starts at row 1, hits y and moves to row 3, where it now hits the pinned p on rows 4
  // and 5, and so ends at row 6. Going on from y without looking at p again would leave an
  // overlap.
  const Case cases[] = {
      {"one column stacks in sorted order",
       {{"a", {2, 0, 2, 3}}, {"b", {0, 0, 1, 2}}, {"c", {1, 1, 1, 1}}},
       0,
       std::nullopt,
       false,
       {"a(0,0,1,3)", "b(0,3,1,2)", "c(0,5,1,1)"}},
      {"the earlier input keeps a shared cell",
       {{"first", {0, 0, 1, 2}}, {"second", {0, 0, 1, 2}}},
       3,
       std::nullopt,
       false,
       {"first(0,0,1,2)", "second(0,2,1,2)"}},
      {"gaps stay without compaction",
       {{"a", {0, 5, 1, 2}}, {"b", {1, 9, 1, 2}}},
       2,
       std::nullopt,
       false,
       {"a(0,5,1,2)", "b(1,9,1,2)"}},
      {"a pinned card keeps its drop place, the others go below what they hit",
       {{"a", {0, 0, 1, 3}}, {"b", {1, 0, 1, 2}}, {"drag", {0, 0, 2, 2}}},
       2,
       QString("drag"),
       false,
       {"a(0,2,1,3)", "b(1,2,1,2)", "drag(0,0,2,2)"}},
      {"a pushed card scans again from the first placed card",
       {{"z", {0, 1, 1, 2}}, {"y", {0, 0, 1, 3}}, {"p", {0, 4, 1, 2}}},
       1,
       QString("p"),
       false,
       {"p(0,4,1,2)", "y(0,0,1,3)", "z(0,6,1,2)"}},
      {"compaction lifts free cards to the top",
       {{"a", {0, 5, 1, 2}}, {"b", {1, 9, 1, 2}}},
       2,
       std::nullopt,
       true,
       {"a(0,0,1,2)", "b(1,0,1,2)"}},
      {"compaction stops below a taller neighbour",
       {{"tall", {0, 0, 2, 7}}, {"low", {1, 12, 1, 2}}, {"side", {2, 3, 1, 1}}},
       3,
       std::nullopt,
       true,
       {"low(1,7,1,2)", "side(2,0,1,1)", "tall(0,0,2,7)"}},
      {"the pinned card keeps its row with empty rows above",
       {{"drag", {0, 6, 1, 2}}, {"a", {1, 4, 1, 2}}},
       2,
       QString("drag"),
       true,
       {"a(1,0,1,2)", "drag(0,6,1,2)"}},
      {"same ids each take space, the last placed is kept",
       {{"x", {0, 0, 1, 2}}, {"x", {0, 0, 1, 2}}},
       1,
       std::nullopt,
       false,
       {"x(0,2,1,2)"}},
  };
  for (const Case& c : cases) {
    const auto result = BoardGrid::resolve(c.items, c.columns, c.pinned, c.compact);
    EXPECT_EQ(describe(result), c.expected) << c.name;
  }
}

// Compaction computes each stop row at once; on random boards it must agree with the
// one-row-at-a-time rule, and the result never overlaps.
TEST(BoardGridTest, CompactionEqualsTheStepwiseRule) {
  // The fixed seed gives the same boards on each run, so the round number printed on failure is
  // enough to find the board again.
  QRandomGenerator random(7);
  for (int round = 0; round < 300; ++round) {
    // The upper bound is exclusive, so there are 1 to 4 columns. The ranges below include column
    // and row -1 and sizes of 0, so clamping is exercised too.
    const qint64 columns = random.bounded(1, 5);
    QList<BoardGrid::Item> items;
    const int n = random.bounded(1, 12);
    for (int i = 0; i < n; ++i)
      items.append({QStringLiteral("w%1").arg(i),
                    {random.bounded(-1, 5), random.bounded(-1, 20), random.bounded(0, 4),
                     random.bounded(0, 7)}});
    std::optional<QString> pinned;
    // About half the rounds pin a card.
    if (random.bounded(2)) pinned = items[random.bounded(n)].id;
    const auto placed = BoardGrid::resolve(items, columns, pinned, false);
    const auto compacted = BoardGrid::resolve(items, columns, pinned, true);
    // The reference starts from the uncompacted layout of the same input, so compaction must equal
    // resolving first and lifting afterwards.
    ASSERT_EQ(describe(compacted), describe(compactStepwise(placed, pinned))) << round;
    // Two equal layouts could still share a mistake, so each pair of cards is also tested for
    // overlap.
    const QList<GridRect> rects = compacted.values();
    for (qsizetype i = 0; i < rects.size(); ++i)
      for (qsizetype j = i + 1; j < rects.size(); ++j)
        ASSERT_FALSE(rects[i].intersects(rects[j])) << round;
  }
}

TEST(BoardGridTest, FirstFit) {
  struct Case {
    const char* name;
    qint64 w, h, columns;
    QList<GridRect> occupied;
    std::optional<BoardGrid::ColumnRange> allowed;
    GridRect expected;
  };
  // Width is capped to the grid, height raised to at least 1, and the allowed columns are clipped;
  // a range with no column left falls back to the whole grid. In the gap case a card 3 high finds
  // rows 2 and 3 free, then only row 5, so it goes below the last card, at row 8. Among free
  // places the higher row wins, then the column further left.
  const Case cases[] = {
      {"empty board", 1, 6, 3, {}, std::nullopt, {0, 0, 1, 6}},
      {"empty board, allowed columns", 1, 6, 3, {}, BoardGrid::ColumnRange{1, 2}, {1, 0, 1, 6}},
      {"range outside a one-column grid falls back",
       1,
       6,
       1,
       {},
       BoardGrid::ColumnRange{1, 3},
       {0, 0, 1, 6}},
      {"range clipped to the last column",
       2,
       2,
       3,
       {},
       BoardGrid::ColumnRange{-4, 9},
       {0, 0, 2, 2}},
      {"leftmost in the highest row",
       1,
       2,
       3,
       {{0, 0, 1, 4}, {2, 0, 1, 1}},
       std::nullopt,
       {1, 0, 1, 2}},
      {"below the lowest card when all is full",
       1,
       1,
       2,
       {{0, 0, 2, 3}},
       std::nullopt,
       {0, 3, 1, 1}},
      {"first gap that is tall enough",
       1,
       3,
       1,
       {{0, 0, 1, 2}, {0, 4, 1, 1}, {0, 6, 1, 2}},
       std::nullopt,
       {0, 8, 1, 3}},
      {"width capped, height raised", 9, 0, 2, {}, std::nullopt, {0, 0, 2, 1}},
      {"a tall board is not walked row by row",
       1,
       1,
       1,
       {{0, 0, 1, 10000}},
       std::nullopt,
       {0, 10000, 1, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(show(BoardGrid::firstFit(c.w, c.h, c.columns, c.occupied, c.allowed)),
              show(c.expected))
        << c.name;
}

}  // namespace
