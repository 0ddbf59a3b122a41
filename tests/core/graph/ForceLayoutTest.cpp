#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/graph/ForceLayout.h"

namespace {

using Edges = QList<std::pair<QString, QString>>;

double distance(GraphVec a, GraphVec b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Ticks until the layout settles.
int ticksToSettle(ForceLayout& layout) {
  int ticks = 0;
  while (!layout.isSettled() && ticks < 10000) {
    layout.step();
    ++ticks;
  }
  return ticks;
}

QStringList numbered(int n) {
  QStringList ids;
  for (int i = 0; i < n; ++i) ids.append("n" + QString::number(i));
  return ids;
}

}  // namespace

TEST(ForceLayout, HashIsFnv1aReduced) {
  EXPECT_EQ(ForceLayout::hash(""), 5472609002491880230);
  EXPECT_EQ(ForceLayout::hash("abc"), 7430836138530658124);
  // Any text hashes its UTF-8 bytes, as Qt encodes them.
  for (const QString& id : {QString("tag:überall"), QString("日本"), QString("😀 x"),
                            QString(QChar(0xD800)) + "a"}) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : id.toUtf8()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    EXPECT_EQ(ForceLayout::hash(id), std::int64_t(h % 9223372036854775807ull)) << id.toStdString();
  }
}

TEST(ForceLayout, NewNodesGoOnTheSpiralOrBesideAPlacedPartner) {
  ForceLayout layout;
  layout.setGraph({"abc"}, {}, 0.6);
  const GraphVec abc = *layout.position("abc");
  EXPECT_NEAR(abc.x, -78.32, 0.005);
  EXPECT_NEAR(abc.y, 75.30, 0.005);
  EXPECT_EQ(layout.alpha(), 1);

  // "x" links "abc", which is placed: 30 units away at the angle of its hash.
  layout.setGraph({"abc", "x"}, Edges{{"x", "abc"}}, 0.6);
  EXPECT_EQ(*layout.position("abc"), abc);
  const double theta = double(ForceLayout::hash("x") % 3600) / 3600 * 2 * std::numbers::pi;
  const GraphVec x = *layout.position("x");
  EXPECT_NEAR(x.x, abc.x + 30 * std::cos(theta), 1e-9);
  EXPECT_NEAR(x.y, abc.y + 30 * std::sin(theta), 1e-9);

  // Two new nodes linked only to each other: the first on the spiral, the second beside it.
  ForceLayout pair;
  pair.setGraph({"p", "q"}, Edges{{"p", "q"}}, 0.6);
  const double f = double(ForceLayout::hash("p") % 997);
  const double r = std::sqrt(f + 0.5) * 10 * (2.0 / 400 + 0.5);
  const GraphVec p = *pair.position("p");
  EXPECT_NEAR(p.x, r * std::cos(f * std::numbers::pi * 0.7639320225002102), 1e-9);
  EXPECT_NEAR(distance(p, *pair.position("q")), 30, 1e-9);
  EXPECT_EQ(pair.position("nobody"), std::nullopt);
}

TEST(ForceLayout, CoolingAndSettleCounts) {
  ForceLayout empty;
  empty.setGraph({}, {}, 0.6);
  empty.step();
  EXPECT_EQ(empty.alpha(), 1);

  ForceLayout layout;
  layout.setGraph({"a"}, {}, 0.6);
  layout.step();
  EXPECT_DOUBLE_EQ(layout.alpha(), 0.9772372209558107);
  EXPECT_EQ(ticksToSettle(layout) + 1, 270);

  layout.setGraph({"a", "b"}, {}, 0.6);  // a new id: warmed to the reheat value
  EXPECT_EQ(layout.alpha(), 0.6);
  EXPECT_EQ(ticksToSettle(layout), 248);

  layout.pin("a", GraphVec{5, 5});
  EXPECT_EQ(layout.alpha(), 0.3);
  EXPECT_EQ(ticksToSettle(layout), 218);

  // Same ids, other edges and order: nothing wakes up.
  const double settled = layout.alpha();
  layout.setGraph({"b", "a"}, Edges{{"a", "b"}}, 0.6);
  EXPECT_EQ(layout.alpha(), settled);
  layout.reheat(0.5);
  EXPECT_EQ(layout.alpha(), 0.5);
  layout.reheat(0.1);
  EXPECT_EQ(layout.alpha(), 0.5);
}

TEST(ForceLayout, KnownIdsKeepPositionAndVelocity) {
  ForceLayout layout;
  layout.setGraph({"a", "b", "c"}, Edges{{"a", "b"}, {"b", "c"}}, 0.6);
  layout.run(5);
  const std::vector<GraphVec> before = layout.positions();
  layout.setGraph({"c", "a", "b"}, Edges{{"b", "c"}}, 0.6);
  EXPECT_EQ(*layout.position("a"), before[0]);
  EXPECT_EQ(*layout.position("c"), before[2]);

  // Self-edges and edges to unknown ids make no link: the tick equals the one without them.
  ForceLayout plain, odd;
  for (ForceLayout* l : {&plain, &odd}) l->forces.repel = 0;
  plain.setGraph({"a", "b"}, {}, 0.6);
  odd.setGraph({"a", "b"}, Edges{{"a", "a"}, {"a", "zz"}}, 0.6);
  plain.step();
  odd.step();
  EXPECT_EQ(plain.positions(), odd.positions());
}

TEST(ForceLayout, TwoFreeNodesSpreadAndCentre) {
  ForceLayout layout;
  layout.forces.center = 0;
  layout.setGraph({"a", "b"}, {}, 0.6);
  const double gap = distance(layout.positions()[0], layout.positions()[1]);
  layout.step();
  EXPECT_GT(distance(layout.positions()[0], layout.positions()[1]), gap);

  ForceLayout centreOnly;
  centreOnly.forces.repel = 0;
  centreOnly.setGraph({"a", "b"}, {}, 0.6);
  const GraphVec a = centreOnly.positions()[0];
  centreOnly.step();
  const double c = 0.5 * 0.1 * 0.9772372209558107;
  EXPECT_NEAR(centreOnly.positions()[0].x, a.x - a.x * c * 0.6, 1e-12);
}

TEST(ForceLayout, CoincidentPointsAreJitteredInBothModes) {
  for (const bool tree : {false, true}) {
    ForceLayout layout;
    layout.forceBarnesHut = tree;
    layout.theta = 0;  // walk down to the leaves
    layout.forces.center = 0;
    layout.setGraph({"a", "b", "c"}, {}, 0.6);
    layout.pin("a", GraphVec{1, 1});
    layout.pin("b", GraphVec{1, 1});
    layout.pin("c", GraphVec{1, 1});
    layout.pin("a", std::nullopt);
    layout.pin("b", std::nullopt);
    layout.pin("c", std::nullopt);
    layout.step();
    for (const GraphVec& p : layout.positions()) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      EXPECT_NE(p, (GraphVec{1, 1})) << tree;
    }
    if (tree) {
      // One leaf at depth 41 holds "a" and counts all three: "a" feels mass 2, the others 3,
      // all along (0.001, 0.001).
      const double k = -30 * 10 * layout.alpha();
      EXPECT_NEAR(layout.positions()[0].x - 1, 2 * k * 0.001 * 0.6, 1e-12);
      EXPECT_NEAR(layout.positions()[1].x - 1, 3 * k * 0.001 * 0.6, 1e-12);
      EXPECT_NEAR(layout.positions()[2].y - 1, 3 * k * 0.001 * 0.6, 1e-12);
    }
  }
}

TEST(ForceLayout, TreeFromThreeHundredNodes) {
  for (const int n : {299, 300}) {
    ForceLayout automatic, exact, tree;
    exact.forceBarnesHut = false;
    tree.forceBarnesHut = true;
    for (ForceLayout* l : {&automatic, &exact, &tree}) {
      l->setGraph(numbered(n), {}, 0.6);
      l->step();
    }
    EXPECT_NE(exact.positions(), tree.positions()) << n;
    EXPECT_EQ(automatic.positions(), n < 300 ? exact.positions() : tree.positions()) << n;
  }
}

TEST(ForceLayout, PinnedNodeHoldsAndStillPushes) {
  ForceLayout layout;
  layout.setGraph({"a", "b"}, Edges{{"a", "b"}}, 0.6);
  layout.pin("a", GraphVec{0, 0});
  const GraphVec b = layout.positions()[1];
  layout.run(50);
  EXPECT_EQ(layout.positions()[0], (GraphVec{0, 0}));
  EXPECT_NE(layout.positions()[1], b);
  EXPECT_EQ(layout.alpha() >= 0.3 * std::pow(1 - 0.02276277904418933, 50) - 1e-12, true);

  layout.collapse(0.05);
  EXPECT_EQ(layout.alpha(), 1);
  EXPECT_EQ(layout.positions()[0], (GraphVec{0, 0}));  // pinned, left alone
  ForceLayout none;
  EXPECT_EQ(none.collapse(0.05), (GraphVec{}));
}

TEST(ForceLayout, CollapsePullsTowardsTheCentroid) {
  ForceLayout layout;
  layout.setGraph({"a", "b", "c"}, {}, 0.6);
  layout.run(30);
  const std::vector<GraphVec> before = layout.positions();
  const GraphVec mean = (before[0] + before[1] + before[2]) * (1.0 / 3);
  const GraphVec c = layout.collapse(0.05);
  EXPECT_NEAR(c.x, mean.x, 1e-9);
  EXPECT_NEAR(c.y, mean.y, 1e-9);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(distance(layout.positions()[i], c), distance(before[i], c) * 0.05, 1e-9);
  EXPECT_EQ(layout.alpha(), 1);
}

// A rebuild that moves a dragged node to another index keeps the pin on that node, and the
// release by id frees it; a pin whose node left is dropped.
TEST(ForceLayout, PinsFollowTheirIdAcrossARebuild) {
  ForceLayout layout;
  layout.setGraph({"a", "b", "c"}, Edges{{"a", "b"}, {"b", "c"}}, 0.6);
  layout.pin("b", GraphVec{40, 40});
  layout.setGraph({"b", "c", "a"}, Edges{{"a", "b"}, {"b", "c"}}, 0.6);
  layout.run(10);
  EXPECT_EQ(*layout.position("b"), (GraphVec{40, 40}));
  const GraphVec c = *layout.position("c");
  layout.step();
  EXPECT_NE(*layout.position("c"), c);  // "c" took b's old index, and moves freely

  layout.pin("b", std::nullopt);
  layout.reheat(0.5);
  layout.step();
  EXPECT_NE(*layout.position("b"), (GraphVec{40, 40}));

  layout.pin("a", GraphVec{0, 0});
  layout.setGraph({"b", "c"}, Edges{{"b", "c"}}, 0.6);
  layout.setGraph({"a", "b", "c"}, Edges{{"b", "c"}}, 0.6);  // "a" comes back unpinned
  layout.reheat(0.5);
  const GraphVec a = *layout.position("a");
  layout.step();
  EXPECT_NE(*layout.position("a"), a);
}

TEST(ForceLayout, DuplicateEdgesCountTwice) {
  ForceLayout once, twice;
  for (ForceLayout* l : {&once, &twice}) {
    l->forces.repel = 0;
    l->forces.center = 0;
  }
  once.setGraph({"a", "b"}, Edges{{"a", "b"}}, 0.6);
  twice.setGraph({"a", "b"}, Edges{{"a", "b"}, {"a", "b"}}, 0.6);
  once.step();
  twice.step();
  EXPECT_NE(once.positions(), twice.positions());
}

TEST(GraphForces, JsonNeedsAllFourNumbers) {
  const GraphForces f{0.25, 3, 2, 90};
  EXPECT_EQ(GraphForces::fromJson(f.toJson()), f);
  QJsonObject o = f.toJson();
  o.remove("link");
  EXPECT_EQ(GraphForces::fromJson(o), std::nullopt);
  o = f.toJson();
  o["repel"] = "3";
  EXPECT_EQ(GraphForces::fromJson(o), std::nullopt);
}
