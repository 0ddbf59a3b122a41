/*
 * Checks the force-directed graph layout: where new nodes start, how the layout cools, how pins
 * and rebuilds behave, and the exact result of single ticks. The usual course is setGraph, then
 * perhaps pin, then step or run, and finally positions compared by index or id. PlainTree is a
 * second, simple implementation of the repulsion that serves as the reference for the last test.
 * Several tests switch single forces off so that a tick shows just the effect in question.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "core/graph/ForceLayout.h"

namespace {

using Edges = QList<std::pair<QString, QString>>;

double distance(GraphVec a, GraphVec b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Ticks until the layout settles.
int ticksToSettle(ForceLayout& layout) {
  int ticks = 0;
  // The limit ends the loop for a layout that does not settle; the caller then sees 10000 instead
  // of the expected count.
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

// The Barnes-Hut repulsion as plainly as it can be written: cells inserted into one by one in
// index order and walked with a stack, quadrant 3 taken first. The layout must give exactly
// these sums, bit for bit, however it builds and walks its tree.
class PlainTree {
 public:
  PlainTree(const std::vector<GraphVec>& points) : m_points(points) {
    // Starting from the infinities lets the first point set all four bounds.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const GraphVec& p : points) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    // The root is a square over the larger extent. The minimum of 1 keeps coincident points from
    // giving it no size, and the factor 1.01 keeps the points with the largest coordinates inside
    // its far edge.
    m_root = std::make_unique<Cell>(minX, minY,
                                    std::max(1.0, std::max(maxX - minX, maxY - minY)) * 1.01);
    // Index order matters: the centres of mass are running averages, and another order would round
    // differently in the last bits.
    for (size_t i = 0; i < points.size(); ++i) insert(int(i), points[i], *m_root, 0);
  }

  // Sums the pull or push of all other points on point i; a negative k repels. Order of additions
  // and form of each expression are part of the result, as the comparison with the layout is
  // exact.
  GraphVec force(int i, double k, double theta) const {
    GraphVec force;
    const GraphVec p = m_points[size_t(i)];
    std::vector<const Cell*> stack{m_root.get()};
    while (!stack.empty()) {
      const Cell& c = *stack.back();
      stack.pop_back();
      // Nothing acts from an empty cell or from a leaf that holds point i alone.
      if (!(c.mass > 0) || (c.isLeaf && c.mass <= 1 && c.body == i)) continue;
      const GraphVec e = c.com - p;
      // Squared distances below 1 count as 1, which bounds the force between very close points.
      const double d2 = std::max(1.0, e.x * e.x + e.y * e.y);
      double acting = c.mass;
      if (c.isLeaf) {
        // A leaf at the depth limit can hold several points but remembers one index. That point is
        // taken off its own mass; the others merged there do not find themselves and feel the full
        // mass.
        if (c.body == i) acting = c.mass - 1;
      } else if (!(theta * theta * d2 > c.size * c.size)) {
        // Pushed from 0 to 3, so the stack hands out quadrant 3 first, which fixes the order of
        // the sum.
        for (const auto& sub : c.children)
          if (sub) stack.push_back(sub.get());
        continue;
      }
      if (!(acting > 0)) continue;
      const double f = acting * k / d2;
      // Points in the same spot have no direction between them, so a small fixed offset pushes
      // them off along the diagonal.
      force = force + (e.x == 0 && e.y == 0 ? GraphVec{0.001, 0.001} : e) * f;
    }
    return force;
  }

 private:
  struct Cell {
    Cell(double x, double y, double s) : minX(x), minY(y), size(s) {}
    double minX, minY, size, mass = 0;
    GraphVec com;
    int body = -1;
    std::unique_ptr<Cell> children[4];
    bool isLeaf = true;
  };

  void insert(int i, GraphVec p, Cell& c, int depth) {
    // Mass and centre are updated on the way down, before the point finds its leaf, so each cell
    // on the path already includes it. The centre must come before the mass, as it uses the old
    // one.
    c.com = {(c.com.x * c.mass + p.x) / (c.mass + 1), (c.com.y * c.mass + p.y) / (c.mass + 1)};
    c.mass += 1;
    if (c.isLeaf) {
      if (c.body < 0) {
        c.body = i;
        return;
      }
      // Coincident points would be split without end. Past depth 40 the leaf keeps its first index
      // and merely gathers mass.
      if (depth > 40) return;
      // A leaf that is split holds exactly one point, since merging happens only below this depth.
      // That point moves into a child first, and the cell's own mass has already counted it.
      const int b = c.body;
      c.body = -1;
      c.isLeaf = false;
      insert(b, m_points[size_t(b)], child(c, m_points[size_t(b)]), depth + 1);
    }
    insert(i, p, child(c, p), depth + 1);
  }

  // Bit 0 of the quadrant stands for the right half, bit 1 for the half with larger y, and a point
  // on the middle line belongs to the larger side. In a cell from (0, 0) with size 10, the point
  // (5, 2) goes to quadrant 1, which starts at x = 5 with size 5.
  static Cell& child(Cell& c, GraphVec p) {
    const double half = c.size / 2;
    const int q = (p.x >= c.minX + half ? 1 : 0) | (p.y >= c.minY + half ? 2 : 0);
    if (!c.children[q])
      c.children[q] = std::make_unique<Cell>(c.minX + ((q & 1) ? half : 0),
                                             c.minY + ((q & 2) ? half : 0), half);
    return *c.children[q];
  }

  std::vector<GraphVec> m_points;
  std::unique_ptr<Cell> m_root;
};

}  // namespace

// The 64-bit hash is reduced to the remainder by 9223372036854775807, so that it fits a signed
// integer and is not negative. The start value 14695981039346656037 by itself reduces to
// 5472609002491880230.
TEST(ForceLayout, HashIsFnv1aReduced) {
  EXPECT_EQ(ForceLayout::hash(""), 5472609002491880230);
  EXPECT_EQ(ForceLayout::hash("abc"), 7430836138530658124);
  // Any text hashes its UTF-8 bytes, as Qt encodes them.
  for (const QString& id :
       {QString("tag:überall"), QString("日本"), QString("😀 x"), QString(QChar(0xD800)) + "a"}) {
    std::uint64_t h = 14695981039346656037ull;
    // The cast matters for bytes from 0x80 up: as a signed char they would be extended with ones
    // and change the upper bits of the hash.
    for (const char c : id.toUtf8()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    EXPECT_EQ(ForceLayout::hash(id), std::int64_t(h % 9223372036854775807ull)) << id.toStdString();
  }
}

TEST(ForceLayout, NewNodesGoOnTheSpiralOrBesideAPlacedPartner) {
  ForceLayout layout;
  layout.setGraph({"abc"}, {}, 0.6);
  const GraphVec abc = *layout.position("abc");
  // The hash of "abc" leaves 467 modulo 997. With one node the radius is sqrt(467.5) * 10 * (1 /
  // 400 + 0.5), about 108.65, which is the distance of this point from the origin.
  EXPECT_NEAR(abc.x, -78.32, 0.005);
  EXPECT_NEAR(abc.y, 75.30, 0.005);
  EXPECT_EQ(layout.alpha(), 1);

  // "x" links "abc", which is placed: 30 units away at the angle of its hash.
  layout.setGraph({"abc", "x"}, Edges{{"x", "abc"}}, 0.6);
  EXPECT_EQ(*layout.position("abc"), abc);
  // The remainder by 3600 selects a tenth of a degree, so the same id lands at the same angle each
  // time.
  const double theta = double(ForceLayout::hash("x") % 3600) / 3600 * 2 * std::numbers::pi;
  const GraphVec x = *layout.position("x");
  EXPECT_NEAR(x.x, abc.x + 30 * std::cos(theta), 1e-9);
  EXPECT_NEAR(x.y, abc.y + 30 * std::sin(theta), 1e-9);

  // Two new nodes linked only to each other: the first on the spiral, the second beside it.
  ForceLayout pair;
  pair.setGraph({"p", "q"}, Edges{{"p", "q"}}, 0.6);
  const double f = double(ForceLayout::hash("p") % 997);
  // The last factor grows with the number of nodes; for two it is 0.505.
  const double r = std::sqrt(f + 0.5) * 10 * (2.0 / 400 + 0.5);
  const GraphVec p = *pair.position("p");
  EXPECT_NEAR(p.x, r * std::cos(f * std::numbers::pi * 0.7639320225002102), 1e-9);
  EXPECT_NEAR(distance(p, *pair.position("q")), 30, 1e-9);
  EXPECT_EQ(pair.position("nobody"), std::nullopt);
}

// Each tick multiplies alpha by the same factor, about 0.97724, until the layout counts as
// settled. The three counts agree: 1 after 270 ticks, 0.6 after 248 and 0.3 after 218 all end just
// under 0.002.
TEST(ForceLayout, CoolingAndSettleCounts) {
  ForceLayout empty;
  empty.setGraph({}, {}, 0.6);
  empty.step();
  // Without nodes a step does not cool, so the first real graph starts at full warmth.
  EXPECT_EQ(empty.alpha(), 1);

  ForceLayout layout;
  layout.setGraph({"a"}, {}, 0.6);
  layout.step();
  EXPECT_DOUBLE_EQ(layout.alpha(), 0.9772372209558107);
  // One is added for the step already taken above.
  EXPECT_EQ(ticksToSettle(layout) + 1, 270);

  layout.setGraph({"a", "b"}, {}, 0.6);  // a new id: warmed to the reheat value
  EXPECT_EQ(layout.alpha(), 0.6);
  EXPECT_EQ(ticksToSettle(layout), 248);

  layout.pin("a", GraphVec{5, 5});
  // Pinning wakes a settled layout up to 0.3, less than a new node does.
  EXPECT_EQ(layout.alpha(), 0.3);
  EXPECT_EQ(ticksToSettle(layout), 218);

  // Same ids, other edges and order: nothing wakes up.
  const double settled = layout.alpha();
  layout.setGraph({"b", "a"}, Edges{{"a", "b"}}, 0.6);
  EXPECT_EQ(layout.alpha(), settled);
  layout.reheat(0.5);
  EXPECT_EQ(layout.alpha(), 0.5);
  // Reheating raises alpha but does not lower it.
  layout.reheat(0.1);
  EXPECT_EQ(layout.alpha(), 0.5);
}

TEST(ForceLayout, KnownIdsKeepPositionAndVelocity) {
  ForceLayout layout;
  layout.setGraph({"a", "b", "c"}, Edges{{"a", "b"}, {"b", "c"}}, 0.6);
  layout.run(5);
  // Taken by value, so the rebuild and later steps cannot change it. The indexes follow the first
  // order of ids, while the checks below look nodes up by id in the new order.
  const std::vector<GraphVec> before = layout.positions();
  layout.setGraph({"c", "a", "b"}, Edges{{"b", "c"}}, 0.6);
  EXPECT_EQ(*layout.position("a"), before[0]);
  EXPECT_EQ(*layout.position("c"), before[2]);

  // Self-edges and edges to unknown ids make no link: the tick equals the one without them.
  ForceLayout plain, odd;
  // Without repulsion a stray link would stand out in the tick.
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
  // The step cools first and then applies the forces, hence the reduced alpha. The factor is about
  // 0.0489, and with the 0.6 that scales velocity the node moves about 2.9 % of its way to the
  // origin.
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
    // A pin moves its node at once, and releasing it leaves the node there. Pinning and releasing
    // is therefore the way to put nodes on exact spots.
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
      // With alpha at about 0.977 this is a shift of about -0.352 for "a" and -0.528 for the other
      // two.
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
    // If both methods gave the same positions here, the next line could not tell which one the
    // layout had chosen by itself.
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
  // The floor is what 50 ticks leave of 0.3, about 0.095, with 1e-12 of slack for rounding.
  EXPECT_EQ(layout.alpha() >= 0.3 * std::pow(1 - 0.02276277904418933, 50) - 1e-12, true);

  layout.collapse(0.05);
  EXPECT_EQ(layout.alpha(), 1);
  EXPECT_EQ(layout.positions()[0], (GraphVec{0, 0}));  // pinned, left alone
  ForceLayout none;
  // An empty graph has no centroid, and the origin is returned.
  EXPECT_EQ(none.collapse(0.05), (GraphVec{}));
}

TEST(ForceLayout, CollapsePullsTowardsTheCentroid) {
  ForceLayout layout;
  layout.setGraph({"a", "b", "c"}, {}, 0.6);
  layout.run(30);
  const std::vector<GraphVec> before = layout.positions();
  const GraphVec mean = (before[0] + before[1] + before[2]) * (1.0 / 3);
  // The factor is the share of the distance that remains: each node ends up at 5 % of its former
  // distance, and the centre is returned.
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
  // "b" moves from index 1 to 0 and "c" from 2 to 1, so a pin kept by index would now hold "c".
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
  // Two rebuilds are needed: the first drops "a" together with its pin, the second brings it back
  // as a new node.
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
    // With repulsion and centring off, the links alone move the nodes, and a difference must come
    // from the second edge.
    l->forces.repel = 0;
    l->forces.center = 0;
  }
  once.setGraph({"a", "b"}, Edges{{"a", "b"}}, 0.6);
  twice.setGraph({"a", "b"}, Edges{{"a", "b"}, {"a", "b"}}, 0.6);
  once.step();
  twice.step();
  EXPECT_NE(once.positions(), twice.positions());
}

// Here a missing or wrongly typed number rejects the whole object; no default fills in.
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

// One tick of pure repulsion from held-still points equals the plain tree's sums, for spread
// and clustered points (coincident ones merge at the depth limit), with the layout's own
// threads and at several openings.
TEST(ForceLayout, TreeSumsMatchAPlainTreeExactly) {
  // Well above the 300 nodes from which the layout uses its tree by itself.
  const int n = 1500;
  ForceLayout spread;
  QList<std::pair<QString, QString>> edges;
  // The edges serve only to shape a varied cloud of points. For i = 125 the second one joins the
  // node to itself, since 125 * 37 leaves 125 modulo 1500, and makes no link.
  for (int i = 1; i < n; ++i) {
    edges.append({"n" + QString::number(i), "n" + QString::number(i / 2)});
    edges.append({"n" + QString::number(i), "n" + QString::number(i * 37 % n)});
  }
  spread.setGraph(numbered(n), edges, 0.6);
  spread.run(20);
  std::vector<GraphVec> points = spread.positions();
  for (int i = 0; i < 40; ++i) points[size_t(i)] = {12.5, -3};                 // one spot
  // Neighbours differ by 1e-12, which a double near 40 can still tell apart.
  for (int i = 40; i < 60; ++i) points[size_t(i)] = {40 + i * 1e-12, 40};      // a tight clump
  for (int i = 60; i < 64; ++i) points[size_t(i)] = points[size_t(1000 + i)];  // pairs

  for (const double theta : {0.9, 0.4, 0.0}) {
    ForceLayout layout;
    layout.theta = theta;
    layout.forces.link = 0;
    layout.forces.center = 0;
    layout.setGraph(numbered(n), {}, 0.6);
    // Puts each node exactly on its point, then frees it so that the step can move it.
    for (int i = 0; i < n; ++i) layout.pin("n" + QString::number(i), points[size_t(i)]);
    for (int i = 0; i < n; ++i) layout.pin("n" + QString::number(i), std::nullopt);
    layout.step();
    const PlainTree tree(points);
    // Read after the step, because the forces use the already cooled alpha.
    const double k = -30 * layout.forces.repel * layout.alpha();
    for (int i = 0; i < n; ++i) {
      // The force is added to a zero velocity, as in a first tick, and then scaled by 0.6. Adding
      // to zero also turns a negative zero into a positive one.
      const GraphVec expected = points[size_t(i)] + (GraphVec{} + tree.force(i, k, theta)) * 0.6;
      // Compared without tolerance. The assertion ends the test at the first node that differs,
      // instead of reporting hundreds.
      ASSERT_EQ(layout.positions()[size_t(i)], expected) << "node " << i << ", theta " << theta;
    }
  }
}
