/*
 * Drives the graph model through its cycle: a refresh compares a key, a builder runs away from the
 * test thread, and the finished graph is installed into a layout that ticks until it settles. The
 * fixture supplies a settings store, a clock the tests move by hand, and a counting builder that
 * can return a fixed graph. Tests of an installed graph start the app state, wait for the index,
 * refresh, and wait for the build to end before they look, since the old graph stays in place
 * until then.
 */
#include <QFutureWatcher>
#include <QPolygonF>
#include <QSemaphore>
#include <atomic>
#include <cmath>

#include "app/graph/GraphModel.h"
#include "app/graph/GraphSettingsStore.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

// The degree is simply stated here, not counted from edges, so a test can give a node any degree
// without linking it.
GraphNode nodeOf(const QString& id, qint64 degree = 0) {
  return GraphNode{id, id, GraphNodeKind::ofNote(NoteKind::page), std::nullopt, {}, degree};
}

// A graph of the given ids, each linked to the first.
NoteGraph star(const QStringList& ids) {
  NoteGraph g;
  for (const QString& id : ids) g.nodes.append(nodeOf(id));
  // Starts at 1, so the first id gets no link to itself and a list of one id gives a graph without
  // edges.
  for (qsizetype i = 1; i < ids.size(); ++i) g.edges.append({ids[i], ids[0], GraphEdgeKind::link});
  return g;
}

QStringList ids(const NoteGraph& g) {
  QStringList out;
  for (const GraphNode& n : g.nodes) out.append(n.id);
  return out;
}

class GraphModelTest : public AppStateFixture {
 protected:
  // The base class has to be set up first, because the store is built on its defaults.
  void SetUp() override {
    AppStateFixture::SetUp();
    store = std::make_unique<GraphSettingsStore>(*defaults);
  }

  // A model over this test's store and clock; `graphs` stands in for the builder when set.
  std::unique_ptr<GraphModel> model(bool isLocal, bool shots = false) {
    // The model gets a bare pointer, so the fixture's store has to outlive every model made here.
    GraphModel::Options o;
    o.store = store.get();
    o.now = clock.clock();
    // Reads the member at the time of the call, so a later call of model() also changes the answer
    // for models made before it.
    o.screenshotMode = [this] { return screenshots; };
    screenshots = shots;
    // Runs on another thread. Set fixedGraph only while no build is in flight, since it is read
    // here without a lock.
    o.builder = [this](const GraphModel::BuildInput& input) {
      ++builds;
      return fixedGraph ? *fixedGraph : GraphModel::build(input);
    };
    auto m = std::make_unique<GraphModel>(isLocal, o);
    // Puts the view's centre at (400, 300), which the zoom and framing tests below rely on.
    m->setViewSize(QSizeF(800, 600));
    return m;
  }

  // Waits until no build of the model is in flight.
  static bool settled(GraphModel& m) {
    // A running build shows as a future watcher among the model's children, so this depends on
    // watchers being parented to the model and deleted once they are done.
    return waitUntil([&] { return m.findChildren<QFutureWatcherBase*>().isEmpty(); });
  }

  std::unique_ptr<GraphSettingsStore> store;
  std::atomic<int> builds{0};
  // While unset, the real GraphModel::build runs on the input.
  std::optional<NoteGraph> fixedGraph;
  bool screenshots = false;
};

}  // namespace

TEST_F(GraphModelTest, BuildsFromTheIndexOnceUntilTheKeyChanges) {
  put("Projekte/Alpha/Alpha.md", "[[Beta]] #plan");
  put("Projekte/Beta/Beta.md", "nothing");
  AppState& s = start();
  waitForIndex(s);
  auto m = model(false);
  m->refresh(s);
  // The first build may still be running here; asking again with the same key must not start a
  // second one.
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(ids(m->graph()).contains("vododi/alpha"));
  EXPECT_TRUE(
      m->graph().edges.contains(GraphEdge{"vododi/alpha", "vododi/beta", GraphEdgeKind::link}));

  // Display settings and forces never build; they only reach the layout.
  GraphSettings g = store->global();
  g.nodeSize = 2;
  g.labelZoom = 3;
  g.arrows = true;
  g.universe = false;
  g.groups = {GraphGroup::make("x", "FFFFFF")};
  g.forces.repel = 4;
  store->setGlobal(g);
  m->refresh(s);
  EXPECT_EQ(m->layout().forces.repel, 4);
  EXPECT_EQ(builds, 1);

  // Anything that shapes the graph does.
  const std::vector<std::function<void(GraphSettings&)>> changes = {
      [](GraphSettings& x) { x.filter.search = "alpha"; },
      [](GraphSettings& x) { x.filter.showTags = true; },
      [](GraphSettings& x) { x.depth = 2; },
      [](GraphSettings& x) { x.incoming = false; },
      [](GraphSettings& x) { x.outgoing = false; },
      [](GraphSettings& x) { x.neighborLinks = false; }};
  int expected = 1;
  for (const auto& change : changes) {
    // The changes pile up in g, so each refresh differs from the one before in a single setting,
    // and the key checked at the end carries all of them.
    change(g);
    store->setGlobal(g);
    m->refresh(s);
    ++expected;
    EXPECT_TRUE(waitUntil([&] { return builds == expected; })) << expected;
  }
  m->setCenterId(QString("vododi/alpha"));
  m->refresh(s);
  ++expected;
  EXPECT_TRUE(waitUntil([&] { return builds == expected; })) << expected;
  ASSERT_TRUE(settled(*m));
  // After the centre and the search text come six flags, the first of them for tags, then the
  // depth of 2 and the three link flags that were switched off.
  EXPECT_EQ(m->builtKey(), QString::number(s.indexVersion()) +
                               "|0|vododi/alpha|alpha|true|true|true|true|true|"
                               "true|2|false|false|false");
}

TEST_F(GraphModelTest, BuildKeyOfTheExample) {
  GraphSettings s = GraphSettings::defaultGlobal();
  s.filter.search = "tag";
  EXPECT_EQ(GraphModel::buildKey(42, 17, std::nullopt, s),
            "42|17||tag|false|true|true|true|true|true|1|true|true|true");
}

TEST_F(GraphModelTest, ASupersededBuildNeverInstalls) {
  AppState& s = start();
  waitForIndex(s);
  QSemaphore releaseFirst;
  std::atomic<bool> firstDone{false};
  GraphModel::Options o;
  o.store = store.get();
  o.now = clock.clock();
  o.screenshotMode = [] { return false; };
  // The search text tells the builds apart: without one the builder blocks on the semaphore, with
  // one it returns at once.
  o.builder = [&](const GraphModel::BuildInput& input) {
    if (input.settings.filter.search.isEmpty()) {
      releaseFirst.acquire();  // the first build finishes last
      firstDone = true;
      return star({"old"});
    }
    return star({"new"});
  };
  GraphModel m(false, o);
  m.refresh(s);
  GraphSettings g = store->global();
  g.filter.search = "x";
  store->setGlobal(g);
  m.refresh(s);
  ASSERT_TRUE(waitUntil([&] { return !m.graph().nodes.isEmpty(); }));
  EXPECT_EQ(ids(m.graph()), QStringList{"new"});
  releaseFirst.release();
  // The flag only says that the builder is about to return. Waiting for the model to settle as
  // well gives a late result its chance to be installed wrongly.
  ASSERT_TRUE(waitUntil([&] { return firstDone.load(); }));
  ASSERT_TRUE(settled(m));
  EXPECT_EQ(ids(m.graph()), QStringList{"new"});

  // A model that goes away while its build runs drops the result.
  auto orphan = std::make_unique<GraphModel>(false, o);
  firstDone = false;
  g.filter.search = "";
  store->setGlobal(g);
  orphan->refresh(s);
  // The model has to be destroyed without waiting for its build, because the semaphore is released
  // only afterwards; a destructor that waited would hang here.
  orphan.reset();
  releaseFirst.release();
  // The builder holds the semaphore and the flag by reference, so the test may not return before
  // it has used both.
  ASSERT_TRUE(waitUntil([&] { return firstDone.load(); }));
}

TEST_F(GraphModelTest, LocalModelsWithoutCentreShowNothing) {
  put("Projekte/Alpha/Alpha.md", "[[Beta]]");
  put("Projekte/Beta/Beta.md", "[[Gamma]]");
  put("Projekte/Gamma/Gamma.md", "x");
  AppState& s = start();
  waitForIndex(s);
  auto m = model(true);
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  EXPECT_EQ(m->graph(), NoteGraph::empty());

  // Around Beta, one hop; the local set's search text plays no part.
  GraphSettings local = store->local();
  local.filter.search = "nothing matches this";
  store->setLocal(local);
  m->setCenterId(QString("vododi/beta"));
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  // Alpha links to Beta and Beta links to Gamma, so one hop has to follow links in both
  // directions.
  EXPECT_EQ(ids(m->graph()), QStringList({"vododi/alpha", "vododi/beta", "vododi/gamma"}));
  EXPECT_EQ(m->bangStart(), std::nullopt);  // local models have no big bang
}

TEST_F(GraphModelTest, StructurePairsOfNestedProjects) {
  put("Projekte/A/A.md", "a");
  put("Projekte/A/B/B.md", "b");
  put("Projekte/A/B/c.md", "c");
  AppState& s = start();
  ASSERT_EQ(slugs(s.allProjects()), (QStringList{"a", "a/b"}));
  const auto pairs = GraphModel::structure(s);
  // Each pair is child first, parent second. The note c belongs to project a/b, and a/b to a; the
  // top project has no parent and starts no pair.
  EXPECT_EQ(pairs, (QList<std::pair<QString, QString>>{{"sub/a/b/c", "vododi/a/b"},
                                                       {"vododi/a/b", "vododi/a"}}));
}

TEST_F(GraphModelTest, BigBangRules) {
  AppState& s = start();
  waitForIndex(s);
  fixedGraph = star({"a", "b", "c"});
  auto m = model(false);
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  ASSERT_EQ(m->bangStart(), clock.now());
  // With a bang the first fit is put off until later, which is why needsFit() stays false.
  EXPECT_TRUE(m->fitAfterBang());
  EXPECT_FALSE(m->needsFit());
  EXPECT_EQ(m->layout().alpha(), 1);
  GraphVec mean;
  for (const GraphVec& p : m->layout().positions()) mean = mean + p * (1.0 / 3);
  EXPECT_NEAR(m->bangCenter().x, mean.x, 1e-9);

  // The picture settles, yet the view animates for two seconds after the bang.
  while (!m->layout().isSettled()) m->tick();
  EXPECT_FALSE(m->fitAfterBang());  // fitted with animation on the way down
  while (m->cameraTarget()) m->tick();
  // The layout is settled, the camera has arrived and the test clock has not moved since the bang,
  // so only the bang can still keep the view animating.
  EXPECT_TRUE(m->isAnimating());
  clock.advanceSecs(2);
  m->tick();
  EXPECT_FALSE(m->isAnimating());

  // Neither a later installation nor one after an empty graph starts another.
  const QDateTime first = *m->bangStart();
  clock.advanceSecs(10);
  fixedGraph = NoteGraph();
  // The fixed graph is not part of the key; the rebuild raises the index version so that the next
  // refresh builds again.
  s.scheduleIndexRebuild(std::chrono::milliseconds(0));
  waitForIndex(s, 2);
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  fixedGraph = star({"a", "b", "c", "d"});
  s.scheduleIndexRebuild(std::chrono::milliseconds(0));
  waitForIndex(s, 3);
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  EXPECT_EQ(m->bangStart(), first);
  // restart() plays it again.
  m->restart();
  // The clock now stands 12 seconds after the first bang, so an unchanged start would be noticed.
  EXPECT_EQ(m->bangStart(), clock.now());
}

TEST_F(GraphModelTest, NoBigBangWithReducedMotionOrInScreenshots) {
  AppState& s = start();
  waitForIndex(s);
  fixedGraph = star({"a", "b", "c"});

  auto reduced = model(false);
  reduced->setReduceMotion(true);
  reduced->refresh(s);
  ASSERT_TRUE(settled(*reduced));
  EXPECT_EQ(reduced->bangStart(), std::nullopt);
  // Only the bang is left out; the layout still starts at full alpha.
  EXPECT_EQ(reduced->layout().alpha(), 1);

  auto shots = model(false, true);
  shots->refresh(s);
  ASSERT_TRUE(settled(*shots));
  EXPECT_EQ(shots->bangStart(), std::nullopt);
  EXPECT_TRUE(shots->layout().isSettled());  // 400 steps before the first frame
  EXPECT_FALSE(shots->needsFit());
  shots->restart();  // restart does not look at the screenshot mode
  EXPECT_EQ(shots->bangStart(), clock.now());
}

TEST_F(GraphModelTest, UnchangedIdsLeaveASettledPictureAlone) {
  AppState& s = start();
  waitForIndex(s);
  fixedGraph = star({"a", "b", "c"});
  auto m = model(true);
  m->setCenterId(QString("a"));
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  while (!m->layout().isSettled()) m->tick();
  const qint64 frame = m->frame();
  const double alpha = m->layout().alpha();

  fixedGraph = star({"a", "c", "b"});  // same ids, another order
  // Another centre changes the key and so forces a build without touching the index.
  m->setCenterId(QString("b"));
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  // Alpha stays as it was, so the layout is not stirred again, while the higher frame number shows
  // that the new graph still reaches the view.
  EXPECT_EQ(m->layout().alpha(), alpha);
  EXPECT_GT(m->frame(), frame);
  EXPECT_FALSE(m->isAnimating());
}

TEST_F(GraphModelTest, SunDegree) {
  AppState& s = start();
  waitForIndex(s);
  struct Case {
    QList<qint64> degrees;
    qint64 sun;
  };
  // In both longer lists the expected value is the second largest, whatever the order: 8 out of 0
  // to 9, and 30 although 40 is present. The lone degree 3 gives 6, so the result need not occur
  // in the graph.
  const Case cases[] = {{{}, GraphModel::noSun},
                        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 8},
                        {{3}, 6},
                        {{9, 30, 1, 2, 20, 4, 5, 40, 7, 8, 10, 11, 12}, 30}};
  for (const Case& c : cases) {
    NoteGraph g;
    for (qsizetype i = 0; i < c.degrees.size(); ++i)
      g.nodes.append(nodeOf("n" + QString::number(i), c.degrees[i]));
    fixedGraph = g;
    auto m = model(false);
    m->refresh(s);
    ASSERT_TRUE(settled(*m));
    EXPECT_EQ(m->sunDegree(), c.sun) << c.degrees.size();
  }
}

TEST_F(GraphModelTest, HitTestTakesTheNearestAndTheEarlierOnTies) {
  AppState& s = start();
  waitForIndex(s);
  NoteGraph g;
  // The order matters: the first two nodes will lie on the same spot, and the earlier one has to
  // win.
  g.nodes = {nodeOf("first", 100), nodeOf("second", 40), nodeOf("far", 0)};
  fixedGraph = g;
  auto m = model(true);
  m->setCenterId(QString("first"));
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  m->setOffset(QSizeF(0, 0));
  m->zoom(1 / m->scale(), QPointF(400, 300));  // scale 1
  ASSERT_DOUBLE_EQ(m->scale(), 1);
  m->drag("first", QPointF(100, 100));
  m->drag("second", QPointF(100, 100));
  m->drag("far", QPointF(300, 100));
  EXPECT_EQ(m->node(QPointF(100, 100))->id, "first");
  // Degree 100 reaches as far as degree 40: radius sqrt(40)·1.6 + 3.5, plus 3.
  const double reach = std::sqrt(40.0) * 1.6 + 3.5 + 3;
  // The reach is about 10.12 + 3.5 + 3 = 16.62 points. Uncapped, degree 100 would give 16 + 3.5 +
  // 3 = 22.5.
  EXPECT_EQ(m->node(QPointF(100 + reach - 0.01, 100))->id, "first");
  m->drag("first", QPointF(500, 500));
  EXPECT_EQ(m->node(QPointF(100 + reach - 0.01, 100))->id, "second");
  EXPECT_EQ(m->node(QPointF(100 + reach + 0.01, 100)), std::nullopt);
  // A small node still reaches 9 points.
  EXPECT_EQ(m->node(QPointF(308.9, 100))->id, "far");
  EXPECT_EQ(m->node(QPointF(309.1, 100)), std::nullopt);
}

TEST_F(GraphModelTest, ALocalGraphIsFramedAgainOnceItsLayoutHasSpread) {
  AppState& s = start();
  waitForIndex(s);
  QStringList names;
  for (int i = 0; i < 14; ++i) names.append(QString("n%1").arg(i));
  fixedGraph = star(names);
  auto m = model(true);
  m->setCenterId(QString("n0"));
  m->refresh(s);
  ASSERT_TRUE(settled(*m));
  while (!m->layout().isSettled()) m->tick();
  // Collects node centres only, so the box leaves out the radii of the outermost nodes.
  QPolygonF points;
  for (const GraphVec& p : m->layout().positions()) points << m->toScreen(p);
  const QRectF box = points.boundingRect();
  // Centred in the 800 × 600 view, wholly inside it, and framed for the spread layout: it
  // fills most of the view unless the closest zoom stopped it.
  const std::string where = QString("%1,%2 %3x%4 scale %5")
                                .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                .arg(m->scale()).toStdString();
  EXPECT_NEAR(box.center().x(), 400, 40) << where;
  EXPECT_NEAR(box.center().y(), 300, 40) << where;
  EXPECT_TRUE(QRectF(0, 0, 800, 600).contains(box)) << where;
  // A box 500 points wide passes with 0.625; a smaller one passes only if the scale is above 1.59.
  EXPECT_TRUE(std::max(box.width() / 800, box.height() / 600) > 0.6 || m->scale() > 1.59)
      << where;
}
