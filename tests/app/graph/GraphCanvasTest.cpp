#include <QPainterPath>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "tests/app/graph/GraphViewFixture.h"

namespace {

class GraphCanvasTest : public GraphViewFixture {
 protected:
  // A shown canvas of 400 × 300 over a model of the fixed graph, built and with the camera
  // at scale 1; the nodes are held where `at` says (world (0, 0) is the view's centre).
  GraphCanvas& show(bool isLocal, const QList<std::pair<QString, GraphVec>>& at) {
    views.clear();
    model.reset(makeModel(isLocal));
    reduce->set(true);  // no big bang and no moving sky unless a test asks for it
    auto canvas = std::make_unique<GraphCanvas>(
        *state, *model, [this](const GraphNode& n) { opened.append(n.id); }, false,
        canvasOptions());
    canvas->resize(400, 300);
    canvas->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    EXPECT_TRUE(waitUntil([&] { return model->graph().nodes.size() == fixedGraph->nodes.size(); }));
    resetCamera(*model);
    place(*model, at);
    GraphCanvas& c = *canvas;
    views.push_back(std::move(canvas));
    return c;
  }

  QImage render(GraphCanvas& c, double t = 100) {
    QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    c.draw(p, QSizeF(c.size()), t);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
  }

  // The largest difference of two frames in any channel. Premultiplied, as painted: a faint
  // pixel's colour is not worth its rounding.
  static int apart(const QImage& x, const QImage& y) {
    int most = 0;
    for (int j = 0; j < x.height(); ++j)
      for (int i = 0; i < x.width(); ++i)
        for (const int shift : {0, 8, 16, 24})
          most = std::max(most, std::abs(int((qPremultiply(x.pixel(i, j)) >> shift) & 0xFF) -
                                         int((qPremultiply(y.pixel(i, j)) >> shift) & 0xFF)));
    return most;
  }

  // The frame at `t` of a second canvas of the size of `c` over the same model: a first frame,
  // drawn directly.
  QImage drawnDirectly(const GraphCanvas& c, double t) {
    GraphCanvas fresh(*state, *model, nullptr, false, canvasOptions());
    fresh.resize(c.size());
    const QImage image = render(fresh, t);
    EXPECT_FALSE(fresh.lastFrameFromLayers());
    return image;
  }

  void SetUp() override {
    GraphViewFixture::SetUp();
    start();
    setGlobal([](GraphSettings& s) { s.universe = false; });
  }
  void TearDown() override {
    views.clear();
    model.reset();
    GraphViewFixture::TearDown();
  }

  std::unique_ptr<GraphModel> model;
  QStringList opened;
};

// Screen point of a world point at scale 1 in the 400 × 300 canvas.
QPoint screen(double x, double y) { return QPoint(int(x) + 200, int(y) + 150); }

}  // namespace

TEST_F(GraphCanvasTest, HoverWritesTheNodeOnceAndShowsThePointingHand) {
  fixedGraph = NoteGraph{{node("a"), node("b")}, {}};
  GraphCanvas& c = show(false, {{"a", {-100, 0}}, {"b", {100, 0}}});
  QSignalSpy changes(model.get(), &GraphModel::hoverIdChanged);
  QTest::mouseMove(&c, screen(-100, 0));
  QTest::mouseMove(&c, screen(-99, 1));
  EXPECT_EQ(model->hoverId(), std::optional<QString>("a"));
  EXPECT_EQ(changes.size(), 1);
  EXPECT_EQ(c.cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(&c, screen(0, 60));
  EXPECT_EQ(model->hoverId(), std::nullopt);
  EXPECT_EQ(c.cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(changes.size(), 2);
}

TEST_F(GraphCanvasTest, ShortMovesClickLongerOnesDragTheNodeOrPan) {
  fixedGraph = NoteGraph{{node("a"), node("b")}, {}};
  GraphCanvas& c = show(false, {{"a", {-100, 0}}, {"b", {100, 0}}});

  // 2 points between press and release: a click on the node opens it.
  QTest::mousePress(&c, Qt::LeftButton, {}, screen(-100, 0));
  QTest::mouseMove(&c, screen(-98, 0));
  QTest::mouseRelease(&c, Qt::LeftButton, {}, screen(-98, 0));
  EXPECT_EQ(opened, QStringList{"a"});
  // A click on empty space does nothing.
  QTest::mouseClick(&c, Qt::LeftButton, {}, screen(0, 100));
  EXPECT_EQ(opened, QStringList{"a"});

  // 3 points and more from the node: the node follows the pointer and is let go at the end.
  QTest::mousePress(&c, Qt::LeftButton, {}, screen(100, 0));
  QTest::mouseMove(&c, screen(103, 0));
  QTest::mouseMove(&c, screen(140, 40));
  EXPECT_EQ(c.dragKind(), GraphCanvas::Drag::node);
  EXPECT_EQ(model->layout().position("b"), (GraphVec{140, 40}));
  QTest::mouseRelease(&c, Qt::LeftButton, {}, screen(140, 40));
  EXPECT_EQ(c.dragKind(), GraphCanvas::Drag::none);
  EXPECT_EQ(opened, QStringList{"a"});

  // From empty space: a pan that takes the camera from a running fit.
  model->fit(true);
  ASSERT_TRUE(model->cameraTarget().has_value());
  const QSizeF before = model->offset();
  QTest::mousePress(&c, Qt::LeftButton, {}, screen(0, 100));
  QTest::mouseMove(&c, screen(10, 100));
  QTest::mouseMove(&c, screen(30, 80));
  EXPECT_EQ(c.dragKind(), GraphCanvas::Drag::pan);
  EXPECT_FALSE(model->cameraTarget().has_value());
  EXPECT_FALSE(model->fitAfterBang());
  EXPECT_EQ(model->offset(), before + QSizeF(30, -20));
  QTest::mouseRelease(&c, Qt::LeftButton, {}, screen(30, 80));
  EXPECT_EQ(opened, QStringList{"a"});
}

TEST_F(GraphCanvasTest, WheelZoomsAroundThePointer) {
  struct Case {
    QPoint pixel, angle;
    double exponent;
  };
  for (const Case& k :
       {Case{{0, 0}, {0, 120}, 0.1}, Case{{0, 0}, {0, -240}, -0.2}, Case{{0, 10}, {0, 120}, 0.1},
        Case{{0, -25}, {0, 0}, -0.25}, Case{{0, 0}, {0, 0}, 0}})
    EXPECT_DOUBLE_EQ(GraphCanvas::wheelExponent(k.pixel, k.angle), k.exponent);

  fixedGraph = NoteGraph{{node("a")}, {}};
  GraphCanvas& c = show(false, {{"a", {0, 0}}});
  const QPointF at = screen(50, 20);
  const GraphVec under = model->toWorld(at);
  QWheelEvent wheel(at, c.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&c, &wheel);
  EXPECT_TRUE(wheel.isAccepted());
  EXPECT_NEAR(model->scale(), std::exp(0.1), 1e-9);
  const QPointF still = model->toScreen(under);
  EXPECT_NEAR(still.x(), at.x(), 1e-6);
  EXPECT_NEAR(still.y(), at.y(), 1e-6);
  // A horizontal scroll has nothing to zoom: it is passed on.
  QWheelEvent sideways(at, c.mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&c, &sideways);
  EXPECT_FALSE(sideways.isAccepted());
}

TEST_F(GraphCanvasTest, FrameIntervalTable) {
  struct Case {
    bool animating, local, universe, reduce, active;
    std::optional<int> interval;
  };
  for (const Case& k :
       {Case{true, true, false, true, false, 16}, Case{true, false, true, true, false, 16},
        Case{false, true, true, false, true, std::nullopt},
        Case{false, false, true, false, true, 33},
        Case{false, false, true, false, false, std::nullopt},
        Case{false, false, true, true, true, std::nullopt},
        Case{false, false, false, false, true, std::nullopt}})
    EXPECT_EQ(GraphCanvas::frameInterval(k.animating, k.local, k.universe, k.reduce, k.active),
              k.interval);

  // The live canvas follows: 60 while the layout is warm, 30 idle in the universe, still when
  // the window is inactive or motion is reduced.
  setGlobal([](GraphSettings& s) { s.universe = true; });
  fixedGraph = NoteGraph{{node("a")}, {}};
  GraphCanvas& c = show(false, {});
  c.setWindowActiveOverride(true);
  ASSERT_TRUE(model->isAnimating());
  EXPECT_TRUE(c.isTimelineRunning());
  EXPECT_EQ(c.timelineInterval(), 16);
  model->layout().run(2000);
  ASSERT_TRUE(waitUntil([&] { return !model->isAnimating(); }));
  EXPECT_FALSE(c.isTimelineRunning());  // motion is reduced
  reduce->set(false);
  EXPECT_FALSE(model->reduceMotion());
  EXPECT_EQ(c.timelineInterval(), 33);
  EXPECT_TRUE(c.isTimelineRunning());
  c.setWindowActiveOverride(false);
  EXPECT_FALSE(c.isTimelineRunning());
  c.setWindowActiveOverride(true);
  reduce->set(true);
  EXPECT_TRUE(model->reduceMotion());
  EXPECT_FALSE(c.isTimelineRunning());
}

TEST_F(GraphCanvasTest, FirstRealSizeFitsOnceAndSettingsRedrawOrReheat) {
  fixedGraph = NoteGraph{{node("a"), node("b")}, {{"a", "b", GraphEdgeKind::link}}};
  model.reset(makeModel(false));
  model->setReduceMotion(true);
  model->refresh(*state);
  ASSERT_TRUE(waitUntil([&] { return model->graph().nodes.size() == 2; }));
  ASSERT_TRUE(model->needsFit());
  auto window = std::make_unique<QWidget>();
  window->resize(600, 400);
  auto* canvas = new GraphCanvas(*state, *model, nullptr, false, canvasOptions(), window.get());
  canvas->setGeometry(0, 0, 0, 0);
  window->show();
  ASSERT_TRUE(model->needsFit());
  canvas->setGeometry(0, 0, 400, 300);
  EXPECT_FALSE(model->needsFit());
  const double fitted = model->scale();
  model->zoom(2, QPointF(0, 0));
  canvas->setGeometry(0, 0, 500, 320);
  EXPECT_DOUBLE_EQ(model->scale(), std::min(GraphModel::maxZoom, fitted * 2));

  model->layout().run(3000);
  ASSERT_LT(model->layout().alpha(), ForceLayout::alphaMin);
  setGlobal([](GraphSettings& s) {
    s.nodeSize = 2;
    s.lineWidth = 2;
    s.arrows = true;
  });
  EXPECT_LT(model->layout().alpha(), ForceLayout::alphaMin);
  setGlobal([](GraphSettings& s) { s.forces.repel = 3; });
  EXPECT_GE(model->layout().alpha(), 0.5);
  EXPECT_EQ(model->layout().forces.repel, 3);
  views.push_back(std::move(window));
}

// ---- Drawing -------------------------------------------------------------------------------

TEST_F(GraphCanvasTest, RadiiAreClampedAtFortyAndAtTwoAndAHalfPoints) {
  fixedGraph = NoteGraph{{node("a", 40), node("b", 400)}, {}};
  GraphCanvas& c = show(false, {{"a", {-80, 0.5}}, {"b", {80, 0.5}}});
  const auto painted = [](const QImage& img, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qAlpha(img.pixel(x, y)) > 128;
    return n;
  };
  QImage img = render(c);
  const int a = painted(img, QRect(screen(-80, 0) - QPoint(30, 30), QSize(60, 30)));
  const int b = painted(img, QRect(screen(80, 0) - QPoint(30, 30), QSize(60, 30)));
  EXPECT_GT(a, 100);
  EXPECT_EQ(a, b);

  // Far out, a node is still 2.5 points: about 20 pixels.
  model->zoom(0.08 / model->scale(), QPointF(200, 150));
  img = render(c);
  const QPointF p = model->toScreen(*model->layout().position("a"));
  const int tiny = painted(img, QRect(p.toPoint() - QPoint(6, 6), QSize(13, 13)));
  EXPECT_GE(tiny, 12);
  EXPECT_LE(tiny, 30);
}

TEST_F(GraphCanvasTest, EdgeAlphasDashesArrowsAndHover) {
  ScopedLook look(ScopedLook::light());
  // a–b a link along y = 0.5 (one pixel row), c–d a structure edge, e–f a tag edge.
  fixedGraph = NoteGraph{{node("a"), node("b"), node("c"), node("d"), node("e"), node("f")},
                         {{"a", "b", GraphEdgeKind::link},
                          {"c", "d", GraphEdgeKind::structure},
                          {"e", "f", GraphEdgeKind::tag}}};
  setGlobal([](GraphSettings& s) {
    s.universe = false;
    s.arrows = true;
  });
  GraphCanvas& c = show(false, {{"a", {-150, -79.5}},
                                {"b", {150, -79.5}},
                                {"c", {-150, 0.5}},
                                {"d", {150, 0.5}},
                                {"e", {-150, 80.5}},
                                {"f", {150, 80.5}}});
  const auto alphaAt = [](const QImage& img, QPoint p) { return qAlpha(img.pixel(p)); };
  QImage img = render(c);
  save(img, "graph-canvas-edges-light");
  // Solid link at 0.32 ink: the middle row carries the whole 1-point line.
  EXPECT_NEAR(alphaAt(img, screen(0, -80)), 82, 6);
  EXPECT_TRUE(near(img.pixelColor(screen(0, -80)), Qt::black, 10));
  // The structure edge is dashed 4 on, 3 off: gaps along its middle.
  int gaps = 0, marks = 0;
  for (int x = -30; x < 30; ++x) (alphaAt(img, screen(x, 0)) < 10 ? gaps : marks)++;
  EXPECT_GT(gaps, 15);
  EXPECT_GT(marks, 20);
  // Arrows on links only, just before the target's rim.
  EXPECT_GT(alphaAt(img, screen(141, -79)), 40);
  EXPECT_LT(alphaAt(img, screen(141, 81)), 5);

  // Hovering a: its edge rises to 0.9 in the accent, the others drop to 0.07.
  model->setHoverId("a");
  img = render(c);
  const QColor lit = img.pixelColor(screen(0, -80));
  EXPECT_GT(lit.alpha(), 220);
  EXPECT_TRUE(near(lit, Theme::accent(), 12));
  EXPECT_NEAR(alphaAt(img, screen(0, 80)), 18, 5);
}

TEST_F(GraphCanvasTest, LabelsFadeInWithZoomAndStayForTheHoveredNode) {
  fixedGraph = NoteGraph{{node("Alpha"), node("Beta")}, {{"Alpha", "Beta", GraphEdgeKind::link}}};
  GraphCanvas& c = show(false, {{"Alpha", {-80, 0}}, {"Beta", {80, 0}}});
  const auto labelInk = [&](const QImage& img, const QString& id) {
    const QPointF p = model->toScreen(*model->layout().position(id));
    int n = 0;
    for (int y = int(p.y()) + 6; y < int(p.y()) + 24; ++y)
      for (int x = int(p.x()) - 14; x < int(p.x()) + 14; ++x) n += qAlpha(img.pixel(x, y)) > 60;
    return n;
  };
  // labelZoom 1: nothing at a zoom of 0.75, everything at 1.
  model->zoom(0.75, QPointF(200, 150));
  QImage img = render(c);
  EXPECT_EQ(labelInk(img, "Alpha"), 0);
  model->setHoverId("Alpha");
  img = render(c);
  EXPECT_GT(labelInk(img, "Alpha"), 10);  // hovered
  EXPECT_GT(labelInk(img, "Beta"), 10);   // its neighbour
  model->setHoverId(std::nullopt);
  model->zoom(1 / 0.75, QPointF(200, 150));
  img = render(c);
  EXPECT_GT(labelInk(img, "Alpha"), 10);
  EXPECT_GT(labelInk(img, "Beta"), 10);
}

TEST_F(GraphCanvasTest, GroupColourWinsInBothPalettesAndOneRing) {
  ScopedLook look(ScopedLook::dark());
  fixedGraph = NoteGraph{{node("a", 2), node("b", 2)}, {}};
  for (const bool universe : {false, true}) {
    SCOPED_TRACE(universe);
    setGlobal([&](GraphSettings& s) {
      s.universe = universe;
      s.groups = {GraphGroup::make("a", "5B8DEF")};
    });
    GraphCanvas& c = show(false, {{"a", {-60, 0}}, {"b", {60, 0}}});
    const QImage img = render(c);
    save(img, QString("graph-canvas-group-") + (universe ? "universe" : "flat"));
    // Inside the rim (radius 5.8), outside the centre's highlight (2.9).
    EXPECT_TRUE(near(img.pixelColor(screen(-56, 0)), QColor("#5B8DEF"), 12));
    EXPECT_TRUE(near(img.pixelColor(screen(64, 0)), Theme::accent(), 12));
  }
  // Hovered and focused at once: the same single ring as focused alone.
  model->setFocusId("a");
  GraphCanvas& c = *static_cast<GraphCanvas*>(views.back().get());
  const QRect around(screen(-60, 0) - QPoint(20, 20), QSize(40, 40));
  const QImage focused = render(c).copy(around);
  model->setHoverId("a");
  EXPECT_EQ(render(c).copy(around), focused);
}

TEST_F(GraphCanvasTest, UniverseEdgesRunFromColourToColour) {
  ScopedLook look(ScopedLook::dark());
  setGlobal([](GraphSettings& s) { s.universe = true; });
  fixedGraph =
      NoteGraph{{node("a"), node("t", 0, GraphNodeKind::tag())}, {{"a", "t", GraphEdgeKind::link}}};
  GraphCanvas& c = show(false, {{"a", {-150, 0.5}}, {"t", {150, 0.5}}});
  // Only the edge: stars and nodes drawn on a plain image, sampled along the line.
  QImage img = render(c);
  const QColor nearA = img.pixelColor(screen(-120, 0));
  const QColor nearT = img.pixelColor(screen(120, 0));
  EXPECT_GT(nearA.red(), nearA.green());  // the accent's red
  EXPECT_GT(nearT.green(), nearT.red());  // the tag's green
}

// Thin universe edges are written straight into an image's pixels; where the painter is
// clipped to a round shape they go through a layer of their own first: the same picture
// within rounding, for short, long, steep, dashed and off-screen crossing edges.
TEST_F(GraphCanvasTest, ThinEdgesLookTheSameWrittenDirectlyAndThroughALayer) {
  ScopedLook look(ScopedLook::dark());
  setGlobal([](GraphSettings& s) { s.universe = true; });
  const GraphNodeKind tag = GraphNodeKind::tag();
  fixedGraph =
      NoteGraph{{node("a"), node("t", 0, tag), node("b"), node("c", 0, tag), node("d"),
                 node("e", 0, tag), node("f"), node("g", 0, tag), node("h"), node("i", 0, tag)},
                {{"a", "t", GraphEdgeKind::link},
                 {"b", "c", GraphEdgeKind::link},
                 {"d", "e", GraphEdgeKind::tag},
                 {"f", "g", GraphEdgeKind::link},
                 {"h", "i", GraphEdgeKind::structure}}};
  GraphCanvas& c = show(false, {{"a", {-150, -100}},
                                {"t", {150, 100}},
                                {"b", {-40, 0}},
                                {"c", {-28, 9}},
                                {"d", {100, -140}},
                                {"e", {106, 140}},
                                {"f", {-180, 20}},
                                {"g", {900, 60}},
                                {"h", {-190, 120}},
                                {"i", {60, 110}}});
  const QImage direct = render(c);
  QImage layered(c.size(), QImage::Format_ARGB32_Premultiplied);
  layered.fill(Qt::transparent);
  {
    QPainter p(&layered);
    QPainterPath round;
    round.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(c.size())), 16, 16);
    p.setClipPath(round);
    c.draw(p, QSizeF(c.size()), 100);
  }
  layered = layered.convertToFormat(QImage::Format_ARGB32);
  save(direct, "graph-canvas-thin-edges");
  int worst = 0, inked = 0;
  for (int y = 16; y < direct.height() - 16; ++y)
    for (int x = 16; x < direct.width() - 16; ++x) {
      const QRgb p = direct.pixel(x, y), q = layered.pixel(x, y);
      inked += qAlpha(p) > 0;
      for (const int shift : {0, 8, 16, 24})
        worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
    }
  EXPECT_LE(worst, 2);
  EXPECT_GT(inked, 800);  // the edges are there
  // The off-screen edge reaches the right border; the dashed one has gaps.
  const auto ink = [&](int x, double y) {  // the most alpha in the column around y
    int most = 0;
    for (int dy = -1; dy <= 1; ++dy) most = std::max(most, qAlpha(direct.pixel(x, int(y) + dy)));
    return most;
  };
  EXPECT_GT(ink(399, 170 + 40 * 379.5 / 1080), 20);
  int gaps = 0, dashes = 0;
  for (int x = 100; x < 160; ++x) (ink(x, 270 - 10 * (x + 0.5 - 10) / 250) == 0 ? gaps : dashes)++;
  EXPECT_GT(gaps, 15);
  EXPECT_GT(dashes, 20);
}

// A picture at rest keeps its edges in a layer: the same picture as drawn directly, and
// redrawn as soon as a node moves or the graph's edges change under unmoved nodes.
TEST_F(GraphCanvasTest, AStillPictureKeepsItsEdgesUntilSomethingChanges) {
  ScopedLook look(ScopedLook::light());
  fixedGraph = NoteGraph{{node("a"), node("b")}, {{"a", "b", GraphEdgeKind::link}}};
  GraphCanvas& c = show(false, {{"a", {-150, -40.5}}, {"b", {150, -40.5}}});
  const auto apart = [](const QImage& x, const QImage& y) {
    int most = 0;
    for (int j = 0; j < x.height(); ++j)
      for (int i = 0; i < x.width(); ++i)
        for (const int shift : {0, 8, 16, 24})
          most = std::max(most, std::abs(int((x.pixel(i, j) >> shift) & 0xFF) -
                                         int((y.pixel(i, j) >> shift) & 0xFF)));
    return most;
  };
  const auto ink = [](const QImage& img, QPoint p) {  // the most alpha around p
    int most = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) most = std::max(most, qAlpha(img.pixel(p + QPoint(dx, dy))));
    return most;
  };
  const QImage moving = render(c);
  const QImage layered = render(c);  // the second equal frame draws into the layer
  const QImage reused = render(c);
  EXPECT_LE(apart(moving, layered), 2);
  EXPECT_EQ(reused, layered);
  EXPECT_GT(ink(reused, screen(0, -41)), 60);

  // A node moves: the edge follows at once, also on the next (still) frames.
  place(*model, {{"b", {150, 39.5}}});
  for (int frame = 0; frame < 3; ++frame) {
    const QImage img = render(c);
    EXPECT_LT(ink(img, screen(100, -41)), 5) << frame;
    EXPECT_GT(ink(img, screen(0, 0)), 60) << frame;
  }

  // The edge goes while both nodes stay where they are.
  fixedGraph = NoteGraph{{node("a"), node("b")}, {}};
  model->refresh(*state);
  ASSERT_TRUE(waitUntil([&] { return model->graph().edges.isEmpty(); }));
  place(*model, {{"a", {-150, -40.5}}, {"b", {150, 39.5}}});
  EXPECT_LT(ink(render(c), screen(0, 0)), 5);
}

// A resting universe takes its settled nodes and labels from kept layers and paints only what
// moves (stars, halos, rays, glows, moons) each frame: every frame is the picture a canvas
// without layers draws at the same time, and whatever changes (a hover, a moved node) is
// drawn directly again.
TEST_F(GraphCanvasTest, ARestingUniverseReusesItsLayersAndLooksAsDrawnDirectly) {
  ScopedLook look(ScopedLook::dark());
  setGlobal([](GraphSettings& s) {
    s.universe = true;
    s.labelZoom = 0.2;
  });
  fixedGraph = NoteGraph{{node("sonne", 8), node("mond", 3), node("x", 1), node("y", 1)},
                         {{"sonne", "mond", GraphEdgeKind::link},
                          {"sonne", "x", GraphEdgeKind::link},
                          {"mond", "y", GraphEdgeKind::link}}};
  // "x" lies in the sun's halo and "y" close to the moon's orbit: their parts overlap.
  GraphCanvas& c = show(false, {{"sonne", {-110, -10}},
                                {"mond", {70, -70}},
                                {"x", {-80, 10}},
                                {"y", {95, -60}}});
  reduce->set(false);
  ASSERT_FALSE(model->reduceMotion());
  ASSERT_FALSE(model->bangStart());
  const auto direct = [&](double t) { return drawnDirectly(c, t); };

  render(c, 100);
  EXPECT_FALSE(c.lastFrameFromLayers());
  QImage last;
  for (const double t : {100.0, 100.4, 101.7, 103.1}) {
    const QImage frame = render(c, t);
    EXPECT_TRUE(c.lastFrameFromLayers()) << t;
    EXPECT_LE(apart(frame, direct(t)), 3) << t;
    if (!last.isNull()) {
      EXPECT_GT(apart(frame, last), 60) << t;  // the sky moves on
    }
    last = frame;
  }

  model->setHoverId(QStringLiteral("x"));
  EXPECT_LE(apart(render(c, 104), direct(104)), 3);
  EXPECT_FALSE(c.lastFrameFromLayers());
  EXPECT_LE(apart(render(c, 104.5), direct(104.5)), 3);
  EXPECT_TRUE(c.lastFrameFromLayers());

  place(*model, {{"y", {60, 40}}});
  EXPECT_LE(apart(render(c, 105), direct(105)), 3);
  EXPECT_FALSE(c.lastFrameFromLayers());
}

// With more edges than run particles, a resting universe keeps its halos, rays and glows too,
// drawn over the kept edges once a step of their clock: each frame, within a step and in the
// next, is still the picture drawn directly at its time.
TEST_F(GraphCanvasTest, ARestingUniverseOfManyEdgesKeepsItsLightsForAStepOfTheirClock) {
  ScopedLook look(ScopedLook::dark());
  setGlobal([](GraphSettings& s) { s.universe = true; });
  NoteGraph g;
  QList<std::pair<QString, GraphVec>> at;
  for (int k = 0; k < 50; ++k) {
    const QString id = QStringLiteral("n%1").arg(k);
    g.nodes.append(node(id, k % 12 + 1));
    at.append({id, {-175.0 + (k % 10) * 38, -120.0 + (k / 10) * 60}});
  }
  for (qsizetype i = 0; i < g.nodes.size() && g.edges.size() <= 1200; ++i)
    for (qsizetype j = i + 1; j < g.nodes.size() && g.edges.size() <= 1200; ++j)
      g.edges.append({g.nodes[i].id, g.nodes[j].id, GraphEdgeKind::link});
  fixedGraph = g;
  GraphCanvas& c = show(false, at);
  reduce->set(false);
  ASSERT_FALSE(model->reduceMotion());
  ASSERT_FALSE(model->bangStart());

  render(c, 100);
  for (const double t : {100.0, 100.03, 100.07, 100.4, 101.75}) {
    // The lights blend over the edges in a layer first: a rounding more on each pixel.
    EXPECT_LE(apart(render(c, t), drawnDirectly(c, t)), 4) << t;
    EXPECT_TRUE(c.lastFrameFromLayers()) << t;
  }
}

// The sky covers the whole canvas, so what lies beneath is not painted under each frame;
// any other canvas (the flat look, a card's rounded corners) lets it show.
TEST_F(GraphCanvasTest, OnlyTheSkyHidesWhatLiesBeneath) {
  fixedGraph = NoteGraph{{node("a")}, {}};
  GraphCanvas& c = show(false, {{"a", {0, 0}}});
  EXPECT_FALSE(c.testAttribute(Qt::WA_OpaquePaintEvent));
  setGlobal([](GraphSettings& s) { s.universe = true; });
  EXPECT_TRUE(c.testAttribute(Qt::WA_OpaquePaintEvent));
  QPainterPath card;
  card.addRoundedRect(QRectF(0, 0, 400, 300), 12, 12);
  c.setClipShape(card);
  EXPECT_FALSE(c.testAttribute(Qt::WA_OpaquePaintEvent));
  c.setClipShape({});
  EXPECT_TRUE(c.testAttribute(Qt::WA_OpaquePaintEvent));
  setGlobal([](GraphSettings& s) { s.universe = false; });
  EXPECT_FALSE(c.testAttribute(Qt::WA_OpaquePaintEvent));
}

// No frames for a window nobody sees: the sky stops while the canvas's window is minimised
// and runs again once it is back.
TEST_F(GraphCanvasTest, TheSkyStopsWhileItsWindowIsMinimised) {
  setGlobal([](GraphSettings& s) { s.universe = true; });
  fixedGraph = NoteGraph{{node("a")}, {}};
  model.reset(makeModel(false));
  reduce->set(false);
  QWidget host;
  host.resize(400, 300);
  auto* canvas = new GraphCanvas(*state, *model, nullptr, false, canvasOptions(), &host);
  canvas->resize(400, 300);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  canvas->setWindowActiveOverride(true);
  ASSERT_TRUE(waitUntil([&] { return canvas->isTimelineRunning(); }));

  host.setWindowState(Qt::WindowMinimized);
  EXPECT_TRUE(waitUntil([&] { return !canvas->isTimelineRunning(); }));
  host.setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(waitUntil([&] { return canvas->isTimelineRunning(); }));
  host.hide();
  EXPECT_FALSE(canvas->isTimelineRunning());
}
