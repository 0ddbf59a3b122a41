/*
 * Drives whole graph pages through mouse clicks and shared state, and checks the count line, zoom,
 * settings panel, focus requests and rendered pixels. The fixture pins a graph of three nodes,
 * page() builds and shows a page on it, and placeNodes() then fixes camera and positions so that
 * screen points can be predicted. Pages of one test share the same state, so a gear click on one
 * shows on another. The views list owns the pages, and clearing it destroys them.
 */
#include <QLabel>
#include <QTest>

#include "app/graph/GraphIconButton.h"
#include "app/graph/GraphPage.h"
#include "app/graph/GraphSettingsPanel.h"
#include "tests/app/graph/GraphViewFixture.h"

namespace {

class GraphPageTest : public GraphViewFixture {
 protected:
  void SetUp() override {
    GraphViewFixture::SetUp();
    start();
    reduce->set(true);
    // The edges form a ring, so each node touches two of them, in line with the 2 it is given. The
    // tag edge counts like the links in the count line.
    fixedGraph = NoteGraph{{node("Alpha", 2), node("Beta", 2), node("Gamma", 2)},
                           {{"Alpha", "Beta", GraphEdgeKind::link},
                            {"Beta", "Gamma", GraphEdgeKind::link},
                            {"Gamma", "Alpha", GraphEdgeKind::tag}}};
  }

  GraphPage& page() {
    auto p = std::make_unique<GraphPage>(*state, makeModel(false), nullptr, canvasOptions());
    p->resize(800, 500);
    p->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    // Moving the pointer into views leaves the page where it is, so this reference holds until
    // views is cleared.
    GraphPage& ref = *p;
    EXPECT_TRUE(waitUntil([&] { return ref.model().graph().nodes.size() == 3; }));
    views.push_back(std::move(p));
    return ref;
  }

  // Call it after page(), once the nodes exist. With the camera reset, world (0, 0) lies at the
  // canvas centre, so Alpha is drawn at (400, 250) in the 800 by 500 page.
  void placeNodes(GraphPage& p) {
    resetCamera(p.model());
    place(p.model(), {{"Alpha", {0, 0}}, {"Beta", {-150, 60}}, {"Gamma", {150, 60}}});
  }
};

}  // namespace

TEST_F(GraphPageTest, CountLineZoomButtonsAndGear) {
  GraphPage& p = page();
  EXPECT_EQ(p.countLabel()->text(), "3 Punkte · 3 Verbindungen");
  EXPECT_EQ(GraphPage::countText(1200, 0), "1200 Punkte · 0 Verbindungen");
  EXPECT_TRUE(p.titleLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));

  // The zoom buttons keep the canvas centre where it is.
  placeNodes(p);
  const QPointF centre(400, 250);
  const GraphVec before = p.model().toWorld(centre);
  QTest::mouseClick(p.zoomInButton(), Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_DOUBLE_EQ(p.model().scale(), 1.25);
  // A step multiplies or divides by 1.25, so two steps out go from 1.25 to 1 and then to 0.8.
  QTest::mouseClick(p.zoomOutButton(), Qt::LeftButton, {}, QPoint(15, 15));
  QTest::mouseClick(p.zoomOutButton(), Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_DOUBLE_EQ(p.model().scale(), 0.8);
  const GraphVec after = p.model().toWorld(centre);
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  QTest::mouseClick(p.fitButton(), Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_NE(p.model().scale(), 0.8);
  EXPECT_FALSE(p.model().cameraTarget().has_value());

  // The gear shows the panel, persisted and shared with every graph page.
  EXPECT_FALSE(p.isPanelOpen());
  QTest::mouseClick(p.gearButton(), Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_TRUE(p.isPanelOpen());
  EXPECT_TRUE(waitUntil([&] { return p.panel()->isVisible() && !p.panel()->graphicsEffect(); }));
  EXPECT_FALSE(p.panel()->isLocal());
  // Built while the panel is open, so it has to show it without a click of its own.
  GraphPage& second = page();
  EXPECT_TRUE(second.panel()->isVisible());
  QTest::mouseClick(p.gearButton(), Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_FALSE(p.isPanelOpen());
  // The open flag flips at once, but hiding may take longer, hence the wait.
  EXPECT_TRUE(waitUntil([&] { return !p.panel()->isVisible(); }));
  // A page already shown follows the other's gear.
  EXPECT_TRUE(waitUntil([&] { return !second.panel()->isVisible(); }));
  QTest::mouseClick(second.gearButton(), Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_TRUE(waitUntil([&] { return p.panel()->isVisible() && !p.panel()->graphicsEffect(); }));
}

TEST_F(GraphPageTest, FocusRequestIsTakenAndCentredLater) {
  state->setGraphFocusId(QStringLiteral("Beta"));
  GraphPage& p = page();
  // Taken when shown.
  EXPECT_EQ(p.model().focusId(), std::optional<QString>("Beta"));
  // Taking the request clears it, so a page shown later does not focus on Beta again.
  EXPECT_EQ(state->graphFocusId(), std::nullopt);

  // Taken at once while shown, centred 0.6 s later.
  placeNodes(p);
  state->setGraphFocusId(QStringLiteral("Gamma"));
  EXPECT_EQ(p.model().focusId(), std::optional<QString>("Gamma"));
  EXPECT_EQ(state->graphFocusId(), std::nullopt);
  // At scale 1, centring Gamma at (150, 60) takes the offset (-150, -60), which must not be
  // reached yet.
  EXPECT_NE(p.model().offset(), QSizeF(-150, -60));
  EXPECT_TRUE(waitUntil([&] { return p.model().offset() == QSizeF(-150, -60); }));

  // A page that goes before the centring never touches its model.
  state->setGraphFocusId(QStringLiteral("Alpha"));
  views.clear();
  // 700 ms outlasts the 0.6 s delay, so a centring left over from the destroyed page would run
  // here, inside the test.
  QTest::qWait(700);
}

TEST_F(GraphPageTest, ScreenshotsFlatAndUniverse) {
  ScopedLook look(ScopedLook::dark());
  for (const bool universe : {false, true}) {
    SCOPED_TRACE(universe);
    setGlobal([&](GraphSettings& s) { s.universe = universe; });
    GraphPage& p = page();
    placeNodes(p);
    QTest::qWait(50);
    const QImage img = grab(p);
    save(img, QString("graph-page-") + (universe ? "universe" : "flat") + "-dark");
    // The page node sits in the accent at its screen point (beside the highlight).
    EXPECT_TRUE(near(img.pixelColor(404, 250), Theme::accent(), 14));
    // Its label below it is drawn.
    int ink = 0;
    for (int y = 258; y < 274; ++y)
      for (int x = 385; x < 415; ++x) ink += QColor(img.pixel(x, y)).lightness() > 150;
    EXPECT_GT(ink, 8);
    // Title in white over the sky.
    const QRect title = p.titleLabel()->geometry();
    EXPECT_EQ(p.titleLabel()->palette().color(QPalette::WindowText),
              universe ? QColor(Qt::white) : Theme::inkNS(0.92));
    if (universe) {
      // The dark sky away from nodes and stars.
      EXPECT_LT(QColor(img.pixel(20, img.height() - 60)).lightness(), 70);
      int bright = 0;
      // QRect's bottom() and right() are the last row and column inside it, so both loops include
      // them.
      for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
          bright += QColor(img.pixel(x, y)).lightness() > 240;
      EXPECT_GT(bright, 20);
    }
    views.clear();
  }
}
