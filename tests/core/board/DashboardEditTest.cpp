/*
 * Covers the operations on a board in memory: looking up widgets, resolving rectangles, adding,
 * removing, merging, migrating and the presets. The editing calls return a changed board and leave
 * the one they are called on alone, so many tests reuse one start value for several calls.
 * Expectations are mostly written as short strings made by describe, which put id, place, hidden
 * and manual state of each widget on one line.
 */
#include <gtest/gtest.h>

#include "core/board/Dashboard.h"
#include "tests/support/TestSupport.h"

namespace {

// The order is column, row, width, height, as in the braces that build a GridRect.
QString show(const GridRect& r) {
  return QStringLiteral("(%1,%2,%3,%4)").arg(r.col).arg(r.row).arg(r.w).arg(r.h);
}

// "id(col,row,w,h)" per widget in list order, "-" marking hidden and "*" manual ones.
QStringList describe(const Dashboard& d) {
  QStringList out;
  for (const WidgetInstance& w : d.widgets)
    out << (w.hidden ? "-" : "") + w.id + show(w.rect) + (w.manual ? "*" : "");
  return out;
}

// The factory behind this sets autoHeight and fullWidth by kind; tests that need other values
// change them afterwards.
WidgetInstance card(const QString& id, WidgetKind kind, GridRect rect,
                    std::optional<QString> source = std::nullopt) {
  return WidgetInstance::make(id, kind, source, rect);
}

// These are the page piles a merge has to provide, in the order in which they are placed.
const QStringList kPages{"page:private", "page:work"};

// Ids need not be unique: both "a" cards count as visible, and a lookup settles on the earlier
// one.
TEST(DashboardEditTest, VisibleHiddenAndLookup) {
  Dashboard d;
  EXPECT_TRUE(d.visible().isEmpty());
  EXPECT_TRUE(d.hiddenWidgets().isEmpty());
  EXPECT_TRUE(d.resolvedRects(3).isEmpty());
  d.widgets = {card("a", WidgetKind::due, {}), card("b", WidgetKind::due, {}),
               card("c", WidgetKind::due, {}), card("a", WidgetKind::graph, {})};
  d.widgets[1].hidden = true;
  EXPECT_EQ(d.visible().size(), 3);
  EXPECT_EQ(d.hiddenWidgets().first().id, "b");
  EXPECT_EQ(d.widget("a")->kind, WidgetKind::due);  // the first with the id
  EXPECT_FALSE(d.widget("zz"));
}

// A rectangle is fitted to the number of columns before collisions matter. The counter shows when
// the height callback is consulted: just for cards with automatic height whose kind supports it.
TEST(DashboardEditTest, WishedRectangles) {
  const Dashboard d;
  int asked = 0;
  const Dashboard::Heights one = [&](const WidgetInstance&) {
    ++asked;
    return qint64(1);
  };
  WidgetInstance wide = card("w", WidgetKind::due, {2, 4, 1, 5});
  wide.fullWidth = true;
  wide.autoHeight = false;
  // Full width overrides the stored column 2 and width 1 with column 0 and all three columns; row
  // and height stay.
  EXPECT_EQ(show(d.rectFor(wide, 3, one)), "(0,4,3,5)");
  EXPECT_EQ(show(d.rectFor(card("g", WidgetKind::graph, {0, 0, 2, 8}), 3, one)), "(0,0,2,8)");
  WidgetInstance graph = card("g", WidgetKind::graph, {0, 0, 2, 8});
  graph.autoHeight = true;
  // Switching autoHeight on does not make a graph ask for its height, so the stored 8 stays. The
  // width of 2 is cut to the single column.
  EXPECT_EQ(show(d.rectFor(graph, 1, one)), "(0,0,1,8)");
  EXPECT_EQ(asked, 0);
  // Column 5 moves to 2, the last one where a card of width 1 fits in three columns, and row -2
  // moves to 0. The callback's height of 1 is raised to a minimum of 3; for the greeting below the
  // minimum is 2.
  EXPECT_EQ(show(d.rectFor(card("p", WidgetKind::pile, {5, -2, 1, 9}), 3, one)), "(2,0,1,3)");
  EXPECT_EQ(show(d.rectFor(card("w", WidgetKind::welcome, {0, 0, 3, 3}), 3, one)), "(0,0,3,2)");
  EXPECT_EQ(asked, 2);
  // Without a callback the stored height counts.
  EXPECT_EQ(show(d.rectFor(card("p", WidgetKind::pile, {0, 0, 1, 9}), 3)), "(0,0,1,9)");
}

// The overriding item stands in for the stored rectangle of the same id and has precedence over
// the others. Here "c" takes rows 0 to 2 across both columns, so "a" and "b" both start at row 3.
TEST(DashboardEditTest, ResolvesWithAnOverridingCard) {
  Dashboard d;
  d.widgets = {card("a", WidgetKind::due, {0, 0, 1, 4}), card("b", WidgetKind::due, {1, 0, 1, 4}),
               card("c", WidgetKind::due, {0, 4, 1, 4})};
  d.widgets[0].autoHeight = d.widgets[1].autoHeight = d.widgets[2].autoHeight = false;
  const auto rects = d.resolvedRects(2, {}, BoardGrid::Item{"c", {0, 0, 2, 3}});
  EXPECT_EQ(show(rects["c"]), "(0,0,2,3)");
  EXPECT_EQ(show(rects["a"]), "(0,3,1,4)");
  EXPECT_EQ(show(rects["b"]), "(1,3,1,4)");
  // An unknown overriding id replaces nothing; hidden cards have no entry.
  d.widgets[1].hidden = true;
  const auto plain = d.resolvedRects(2, {}, BoardGrid::Item{"zz", {0, 0, 2, 3}});
  // Just "a" and "c" remain, as "b" is hidden and "zz" is not on the board.
  EXPECT_EQ(plain.size(), 2);
  EXPECT_EQ(show(plain["a"]), "(0,0,1,4)");
}

// A new widget gets the lowest free number for its kind, is marked manual and goes to a free place
// at its default size.
TEST(DashboardEditTest, AddsWidgets) {
  Dashboard d;
  d.widgets = {card("due-1", WidgetKind::due, {0, 0, 1, 6}),
               card("due-3", WidgetKind::due, {1, 0, 1, 6})};
  // Number 2 is free between the existing cards, and so is column 2 at row 0.
  EXPECT_EQ(describe(d.adding(WidgetKind::due, std::nullopt, 3)).last(), "due-2(2,0,1,6)*");
  // The graph's width of 2 shrinks to the one column. Row 6 is directly below due-1; due-3 is
  // stored in column 1 and does not push the graph further down.
  EXPECT_EQ(describe(d.adding(WidgetKind::graph, std::nullopt, 1)).last(), "graph-1(0,6,1,8)*");

  Dashboard greeting{{card("welcome", WidgetKind::welcome, {0, 0, 3, 3})}, {}};
  const Dashboard two = greeting.adding(WidgetKind::welcome, std::nullopt, 3);
  // An id without a number does not occupy one, so the second greeting starts at 1. It spans the
  // full width and therefore goes below the first, at row 3.
  EXPECT_EQ(two.widgets.last().id, "welcome-1");
  EXPECT_TRUE(two.widgets.last().fullWidth);
  EXPECT_EQ(two.widgets.last().style, WidgetStyle{});
  EXPECT_EQ(show(two.widgets.last().rect), "(0,3,3,3)");

  // A pile added again for its source shows the hidden card again.
  Dashboard hidden{{card("p:x", WidgetKind::pile, {2, 9, 1, 6}, "p:x")}, {}};
  hidden.widgets[0].hidden = true;
  hidden.widgets[0].options = {{"rows", "3"}};
  const Dashboard shown = hidden.adding(WidgetKind::pile, "p:x", 3);
  // No second card appears. The old one loses its former place at (2,9), is put where a new pile
  // would go and becomes manual, but keeps its options.
  EXPECT_EQ(describe(shown), QStringList{"p:x(0,0,1,6)*"});
  EXPECT_EQ(shown.widgets[0].options.value("rows"), "3");

  const Dashboard sourceless = Dashboard{}.adding(WidgetKind::pile, std::nullopt, 3);
  // Without a source there is no hidden card to bring back, and the id is numbered as for other
  // kinds.
  EXPECT_EQ(sourceless.widgets[0].id, "pile-1");
  const Dashboard tool = Dashboard{}.adding(WidgetKind::tool, "uhr", 3);
  EXPECT_EQ(tool.widgets[0].source, "uhr");
  EXPECT_FALSE(tool.widgets[0].autoHeight);
}

// What removing does depends on the card. A project pile is merely hidden while project piles are
// added automatically, because a merge would otherwise create it again; a page pile goes at once.
TEST(DashboardEditTest, RemovesHidesAndUpdates) {
  Dashboard d{
      {card("p:x", WidgetKind::pile, {}, "p:x"),
       card("page:work", WidgetKind::pile, {}, "page:work"), card("due-1", WidgetKind::due, {})},
      {}};
  // Empty braces give the default rectangle (0,0,1,1).
  EXPECT_EQ(describe(d.removing("p:x")).first(), "-p:x(0,0,1,1)");
  EXPECT_EQ(describe(d.removing("page:work")), (QStringList{"p:x(0,0,1,1)", "due-1(0,0,1,1)"}));
  EXPECT_EQ(d.removing("nope"), d);
  Dashboard manualPiles = d;
  manualPiles.page.autoProjectPiles = false;
  // With automatic project piles off nothing would bring the pile back, so it is really deleted
  // and two of three cards remain.
  EXPECT_EQ(manualPiles.removing("p:x").widgets.size(), 2);

  EXPECT_TRUE(d.toggledHidden("due-1").widgets[2].hidden);
  EXPECT_FALSE(d.toggledHidden("due-1").toggledHidden("due-1").widgets[2].hidden);
  EXPECT_EQ(d.toggledHidden("nope"), d);

  bool called = false;
  // For an unknown id the callback is not run, and the result equals the board it came from.
  EXPECT_EQ(d.updating("nope", [&](WidgetInstance&) { called = true; }), d);
  EXPECT_FALSE(called);
  const Dashboard updated =
      d.updating("due-1", [](WidgetInstance& w) { w.options["range"] = "7"; });
  EXPECT_EQ(updated.widgets[2].options.value("range"), "7");
  EXPECT_EQ(updated.page, d.page);
}

// A merge brings the piles in line with the given pages and projects. Missing page piles stack up
// in column 0, and project piles go to the other columns if there are any.
TEST(DashboardEditTest, Merges) {
  struct Case {
    const char* name;
    Dashboard start;
    QStringList projects;
    qint64 columns;
    QStringList expected;
  };
  // Both projects still exist, so the manual flag alone makes the difference: "p:hand" stays,
  // "p:auto" goes, and "p:new" is not created.
  Dashboard noAuto;
  noAuto.page.autoProjectPiles = false;
  noAuto.widgets = {card("p:hand", WidgetKind::pile, {1, 0, 1, 6}, "p:hand"),
                    card("p:auto", WidgetKind::pile, {2, 0, 1, 6}, "p:auto")};
  noAuto.widgets[0].manual = true;
  // "p:old" is manual and hidden, yet goes because its project is not in the list. The pile
  // without a source goes as well, while due-1 is no pile and stays, which puts the page piles at
  // rows 3 and 9.
  Dashboard gone{{card("p:old", WidgetKind::pile, {1, 0, 1, 6}, "p:old"),
                  card("pile-1", WidgetKind::pile, {2, 0, 1, 6}),
                  card("due-1", WidgetKind::due, {0, 0, 1, 3})},
                 {}};
  gone.widgets[0].manual = true;
  gone.widgets[0].hidden = true;
  gone.widgets[2].autoHeight = false;
  // The hidden card is not duplicated and takes up no room: page:private is placed at (0,0), on
  // the same spot.
  Dashboard hiddenPage{{card("page:work", WidgetKind::pile, {0, 0, 1, 6}, "page:work")}, {}};
  hiddenPage.widgets[0].hidden = true;
  const Case cases[] = {
      {"three columns",
       {},
       {"p:a", "p:b"},
       3,
       {"page:private(0,0,1,6)", "page:work(0,6,1,6)", "p:a(1,0,1,6)", "p:b(2,0,1,6)"}},
      {"one column",
       {},
       {"p:a"},
       1,
       {"page:private(0,0,1,6)", "page:work(0,6,1,6)", "p:a(0,12,1,6)"}},
      {"below the standard greeting",
       Dashboard::preset(Dashboard::Preset::standard),
       {"p:a"},
       3,
       {"welcome(0,0,3,3)*", "page:private(0,3,1,6)", "page:work(0,9,1,6)", "p:a(1,3,1,6)"}},
      {"without automatic project piles",
       noAuto,
       {"p:hand", "p:auto", "p:new"},
       3,
       {"p:hand(1,0,1,6)*", "page:private(0,0,1,6)", "page:work(0,6,1,6)"}},
      {"deleted projects lose even manual and hidden piles",
       gone,
       {},
       3,
       {"due-1(0,0,1,3)", "page:private(0,3,1,6)", "page:work(0,9,1,6)"}},
      {"a hidden page pile stays hidden",
       hiddenPage,
       {},
       2,
       {"-page:work(0,0,1,6)", "page:private(0,0,1,6)"}},
  };
  for (const Case& c : cases) {
    const Dashboard once = c.start.merged(kPages, c.projects, c.columns);
    EXPECT_EQ(describe(once), c.expected) << c.name;
    // Merging again with the same input must change nothing, or cards would wander with each
    // repeated merge.
    EXPECT_EQ(once.merged(kPages, c.projects, c.columns), once) << c.name << ": second merge";
  }
}

TEST(DashboardEditTest, RemovedPagePileComesBackInTheFirstColumn) {
  // Removal does not close the gap: page:work stays at row 6, which leaves rows 0 to 5 free for
  // the returning pile. That pile is appended to the list, so list order and place on the board
  // differ.
  const Dashboard d = Dashboard{}.merged(kPages, {"p:a"}, 3).removing("page:private");
  EXPECT_EQ(describe(d.merged(kPages, {"p:a"}, 3)),
            (QStringList{"page:work(0,6,1,6)", "p:a(1,0,1,6)", "page:private(0,0,1,6)"}));
}

TEST(DashboardEditTest, MigratesTheLegacyLayout) {
  // The first argument maps sources to old rectangles, the second names the sources with automatic
  // height. A greeting three rows high is put on top, so each old row grows by 3.
  const Dashboard d = Dashboard::migrated(
      {{"p:x", {1, 0, 1, 4}}, {"page:private", {0, 0, 1, 6}}, {"p:y", {0, 0, 2, 2}}},
      {"page:private"});
  // Equal places keep the order of the sources' names.
  EXPECT_EQ(describe(d), (QStringList{"welcome(0,0,3,3)", "p:y(0,3,2,2)", "page:private(0,3,1,6)",
                                      "p:x(1,3,1,4)"}));
  EXPECT_TRUE(d.widgets[0].fullWidth);
  EXPECT_TRUE(d.widgets[2].autoHeight);
  EXPECT_FALSE(d.widgets[3].autoHeight);
  EXPECT_EQ(d.widgets[3].source, "p:x");
  EXPECT_EQ(d.page, DashboardPageStyle{});
}

TEST(DashboardEditTest, Presets) {
  using P = Dashboard::Preset;
  EXPECT_EQ(allCases<P>(), (QList<P>{P::standard, P::overview, P::calm, P::claude}));
  EXPECT_EQ(fromRaw<P>("Standard"), std::nullopt);
  EXPECT_EQ(fromRaw<P>("standard"), P::standard);
  EXPECT_EQ(DashboardPresets::title(P::overview), QStringLiteral("Übersicht"));
  EXPECT_EQ(describe(Dashboard::preset(P::standard)), QStringList{"welcome(0,0,3,3)*"});
  // The rows add up: the greeting takes 0 and 1, the three cards of height 5 take 2 to 6, and the
  // last two start at 7.
  EXPECT_EQ(describe(Dashboard::preset(P::claude)),
            (QStringList{"welcome(0,0,3,2)*", "terminals-1(0,2,1,5)*", "pinned-1(1,2,1,5)*",
                         "recent-1(2,2,1,5)*", "graph-1(0,7,2,8)*", "due-1(2,7,1,8)*"}));
  EXPECT_FALSE(Dashboard::preset(P::claude).widgets[4].autoHeight);
  EXPECT_EQ(Dashboard::preset(P::claude).page.maxWidth, 1200);
  EXPECT_FALSE(Dashboard::preset(P::calm).page.autoProjectPiles);
  for (P p : allCases<P>()) {
    const Dashboard d = Dashboard::preset(p);
    // Two calls must give equal boards, so nothing random may enter the ids or places.
    EXPECT_EQ(Dashboard::preset(p), d);
    EXPECT_EQ(Dashboard::decode(d.encoded()), d) << toRaw(p).toStdString();
    EXPECT_EQ(fromRaw<P>(toRaw(p)), p);
    for (const WidgetInstance& w : d.widgets) {
      // The greeting alone spans the full width. Presets name no source, so they do not depend on
      // a user's pages or projects.
      EXPECT_EQ(w.fullWidth, w.kind == WidgetKind::welcome);
      EXPECT_TRUE(w.manual);
      EXPECT_FALSE(w.source);
    }
  }
  // The calm preset shows only the page piles after a merge.
  EXPECT_EQ(Dashboard::preset(P::calm).merged(kPages, {"p:a"}, 3).widgets.size(), 5);
  // A new widget next to a preset's takes the next number.
  EXPECT_EQ(
      Dashboard::preset(P::overview).adding(WidgetKind::due, std::nullopt, 3).widgets.last().id,
      "due-2");
}

}  // namespace
