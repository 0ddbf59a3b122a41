/*
 * Checks the arithmetic of the graph camera: its scale, its offset and whether a fit is still due.
 * The fixture pins nodes at given places in a view of known size, so the expected values can be
 * worked out by hand. A new model starts at scale 1 without offset and with a fit due, and the
 * tests then call fit, zoom, center and tick directly.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/graph/GraphModel.h"
#include "app/graph/GraphSettingsStore.h"
#include "platform/UserDefaults.h"

namespace {

// A model whose layout holds the given nodes, at the given places.
class GraphCameraTest : public ::testing::Test {
 protected:
  GraphCameraTest() : defaults(dir.path() + "/defaults.json"), store(defaults) {}

  std::unique_ptr<GraphModel> model(bool isLocal, const QList<std::pair<QString, GraphVec>>& at,
                                    QSizeF view = QSizeF(800, 600)) {
    GraphModel::Options o;
    o.store = &store;
    o.screenshotMode = [] { return false; };
    auto m = std::make_unique<GraphModel>(isLocal, o);
    QStringList ids;
    for (const auto& [id, p] : at) ids.append(id);
    // No edges are given. The ids are set first, then each is pinned to its place.
    m->layout().setGraph(ids, {}, 0.6);
    for (const auto& [id, p] : at) m->layout().pin(id, p);
    m->setViewSize(view);
    return m;
  }

  // Declaration order matters: defaults needs the directory's path and store needs defaults.
  // Destruction runs backwards, so the directory goes last.
  QTemporaryDir dir;
  UserDefaults defaults;
  GraphSettingsStore store;
};

}  // namespace

TEST_F(GraphCameraTest, FitFramesTheNodesWithinTheKindsLimits) {
  auto whole = model(false, {{"a", {40, -20}}});
  whole->fit(false);
  EXPECT_EQ(whole->scale(), 2.5);  // min(8.5, 6.375), clamped
  EXPECT_EQ(whole->toScreen({40, -20}), QPointF(400, 300));
  EXPECT_FALSE(whole->needsFit());

  auto local = model(true, {{"a", {40, -20}}});
  local->fit(false);
  EXPECT_EQ(local->scale(), 1.6);

  auto flat = model(false, {{"a", {0, 0}}, {"b", {1000, 0}}}, QSizeF(300, 0));
  flat->fit(false);
  // The width gives 300 × 0.85 / 1000 = 0.255 and the height 0, so the lower limit applies. Unlike
  // a missing width, a missing height does not stop the fit.
  EXPECT_EQ(flat->scale(), 0.15);

  auto wide = model(false, {{"a", {-200, -50}}, {"b", {200, 50}}});
  wide->fit(false);
  // The height would allow 600 × 0.85 / 100 = 5.1; the smaller value, 1.7 from the width, wins.
  EXPECT_DOUBLE_EQ(wide->scale(), 800 * 0.85 / 400);
  EXPECT_EQ(wide->offset(), QSizeF(0, 0));

  // Without a width, or without positions, nothing happens and the fit stays due.
  auto blind = model(false, {{"a", {0, 0}}}, QSizeF(0, 600));
  blind->fit(false);
  EXPECT_TRUE(blind->needsFit());
  EXPECT_EQ(blind->scale(), 1);
  auto empty = model(false, {});
  empty->fit(true);
  EXPECT_TRUE(empty->needsFit());
  EXPECT_FALSE(empty->cameraTarget());
}

TEST_F(GraphCameraTest, ZoomClampsAndKeepsThePointUnderTheCursor) {
  auto m = model(false, {{"a", {0, 0}}});
  m->zoom(4, QPointF(400, 300));
  EXPECT_EQ(m->scale(), 4);
  m->zoom(2, QPointF(400, 300));
  // 4 × 2 would be 8; the upper limit is 6.
  EXPECT_EQ(m->scale(), 6);
  EXPECT_EQ(m->offset(), QSizeF(0, 0));  // around the centre with no offset
  m->zoom(0.001, QPointF(100, 50));
  EXPECT_EQ(m->scale(), 0.08);

  // Brings the scale from 0.08 to 1.5, so that the next zoom, to 2.55, stays clear of both limits.
  m->zoom(1 / 0.08 * 1.5, QPointF(100, 50));
  const GraphVec under = m->toWorld(QPointF(123, 456));
  m->zoom(1.7, QPointF(123, 456));
  const QPointF back = m->toScreen(under);
  EXPECT_NEAR(back.x(), 123, 1e-9);
  EXPECT_NEAR(back.y(), 456, 1e-9);
  const GraphVec round = m->toWorld(m->toScreen({12.5, -7}));
  EXPECT_NEAR(round.x, 12.5, 1e-9);
  EXPECT_NEAR(round.y, -7, 1e-9);
}

TEST_F(GraphCameraTest, CentringMovesOnlyForKnownNodes) {
  auto m = model(false, {{"a", {10, 20}}});
  m->center("nobody");
  EXPECT_TRUE(m->needsFit());
  EXPECT_EQ(m->offset(), QSizeF(0, 0));
  m->zoom(2, QPointF(400, 300));
  m->center("a");
  // The offset is the negated position times the scale: −10 × 2 and −20 × 2.
  EXPECT_EQ(m->offset(), QSizeF(-20, -40));
  EXPECT_EQ(m->toScreen({10, 20}), QPointF(400, 300));
  EXPECT_FALSE(m->needsFit());
}

TEST_F(GraphCameraTest, EasingClosesTwelvePercentAndSnaps) {
  // One node at the origin in a view where the fitted scale is 2; offset already there.
  auto m = model(false, {{"a", {0, 0}}}, QSizeF(2 * 80 / 0.85, 2 * 80 / 0.85));
  m->fit(true);
  ASSERT_TRUE(m->cameraTarget());
  // Copied now, because the target is gone once the easing ends.
  const double target = m->cameraTarget()->first;
  EXPECT_NEAR(target, 2, 1e-12);
  EXPECT_TRUE(m->isAnimating());
  m->tick();
  // 12 % of the way from 1 to 2.
  EXPECT_NEAR(m->scale(), 1.12, 1e-9);
  int ticks = 1;
  while (m->cameraTarget() && ticks < 100) {
    m->tick();
    ++ticks;
  }
  // The gap shrinks by 0.88 a tick: about 0.001005 after 54 ticks and 0.00088 after 55, where the
  // scale jumps to the target.
  EXPECT_EQ(ticks, 55);
  EXPECT_EQ(m->scale(), target);

  // A zoom ends the easing at once; its result stands.
  m->zoom(0.5, QPointF(10, 10));
  m->fit(true);
  m->zoom(1.5, QPointF(10, 10));
  EXPECT_FALSE(m->cameraTarget());
  const double zoomed = m->scale();
  m->tick();
  EXPECT_EQ(m->scale(), zoomed);
}
