/*
 * Tests the wrapping of items into lines at three levels: the pure measure() and place() functions
 * on bare sizes, the FlowLayout that applies them to widgets, and the FlowChips widget that fills
 * such a flow with removable chips. The same numbers recur on purpose: three 80 × 20 items with a
 * gap of 4 are computed first and then laid out as real widgets.
 */
#include "app/note/FlowLayout.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/note/FlowChips.h"

namespace {

QList<QSizeF> sizes(std::initializer_list<std::pair<qreal, qreal>> list) {
  QList<QSizeF> out;
  for (auto [w, h] : list) out << QSizeF(w, h);
  return out;
}

// Turns frames into short texts such as "84,0", so a failed comparison prints readable positions.
QStringList origins(const QList<QRectF>& frames) {
  QStringList out;
  for (const QRectF& f : frames) out << QStringLiteral("%1,%2").arg(f.x()).arg(f.y());
  return out;
}

}  // namespace

TEST(FlowLayoutTest, MeasuresAndPlacesLikeTheFlowRule) {
  struct Case {
    const char* name;
    QList<QSizeF> items;
    // Without a width, lines break at 400.
    std::optional<qreal> width;
    QSizeF size;
    QStringList placed;  // origins inside bounds of `width` (400 without one) at 0,0
  };
  // The gap after the last item of a line counts towards the width: two items of 80 give 2 × 84 =
  // 168, and two lines of 20 give 20 + 4 + 20 = 44. An item wider than the limit gets its own
  // line, and the measured width is capped at the limit, so 250 in 200 reports 200.
  const QList<Case> cases{
      {"two share a line",
       sizes({{80, 20}, {80, 20}, {80, 20}}),
       200,
       {168, 44},
       {"0,0", "84,0", "0,24"}},
      {"no width breaks at 400",
       sizes({{150, 10}, {150, 10}, {150, 10}}),
       std::nullopt,
       {308, 24},
       {"0,0", "154,0", "0,14"}},
      {"too wide stays alone", sizes({{250, 20}, {50, 10}}), 200, {200, 34}, {"0,0", "0,24"}},
      {"first item too wide, then a narrow one",
       sizes({{50, 10}, {250, 20}, {20, 5}}),
       200,
       {200, 43},
       {"0,0", "0,14", "0,38"}},
      {"line height is the tallest",
       sizes({{40, 10}, {40, 30}, {200, 5}}),
       100,
       {100, 39},
       {"0,0", "44,0", "0,34"}},
      {"empty", {}, 200, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FlowLayout::measure(c.items, c.width, 4), c.size);
    EXPECT_EQ(origins(FlowLayout::place(c.items, QRectF(0, 0, c.width.value_or(400), 100), 4)),
              c.placed);
  }
  // Placing starts at the bounds' corner.
  EXPECT_EQ(origins(FlowLayout::place(sizes({{80, 20}, {80, 20}}), QRectF(10, 5, 100, 50), 4)),
            (QStringList{"10,5", "10,29"}));
}

TEST(FlowLayoutTest, LayoutFollowsItsWidgets) {
  QWidget host;
  auto* flow = new FlowLayout(4, &host);
  for (int i = 0; i < 3; ++i) {
    auto* w = new QWidget;
    w->setFixedSize(80, 20);
    flow->addWidget(w);
  }
  EXPECT_TRUE(flow->hasHeightForWidth());
  // At 200 the third item no longer fits and a second line starts; 300 holds all three.
  EXPECT_EQ(flow->heightForWidth(200), 44);
  EXPECT_EQ(flow->heightForWidth(300), 20);
  // The hint is the single-line size, 3 × 84 = 252, trailing gap included.
  EXPECT_EQ(flow->sizeHint(), QSize(252, 20));
  host.resize(200, 60);
  flow->setGeometry(QRect(0, 0, 200, 60));
  EXPECT_EQ(flow->itemAt(2)->widget()->geometry(), QRect(0, 24, 80, 20));
}

TEST(FlowLayoutTest, ChipsAreKeptByPositionAndReportTheirOwnText) {
  auto* trailing = new QLineEdit;
  FlowChips chips({"a", "b", "a"}, trailing);
  chips.resize(400, 100);
  chips.show();
  QSignalSpy removed(&chips, &FlowChips::removeRequested);
  ASSERT_EQ(chips.chips().size(), 3);
  PropertyChip* third = chips.chips().at(2);
  // The first and third chip have equal texts, and the signal carries the text alone, not the
  // position.
  QTest::mouseClick(third->removeButton(), Qt::LeftButton);
  ASSERT_EQ(removed.size(), 1);
  EXPECT_EQ(removed.at(0).at(0).toString(), "a");
  // The list changes only when new items come; a chip that stays keeps its widget.
  EXPECT_EQ(chips.chips().size(), 3);
  PropertyChip* first = chips.chips().at(0);
  // Matching goes by position: chip 0 keeps its widget, chip 1 changes from "b" to "c", and the
  // third one goes.
  chips.setItems({"a", "c"});
  EXPECT_EQ(chips.chips().at(0), first);
  EXPECT_EQ(chips.chips().at(1)->text(), "c");
  EXPECT_EQ(chips.chips().size(), 2);
  chips.setItems({});
  EXPECT_TRUE(chips.chips().isEmpty());
  // Emptying the list must leave the trailing field in place.
  EXPECT_EQ(chips.trailing(), trailing);
  EXPECT_TRUE(trailing->isVisibleTo(&chips));
}
