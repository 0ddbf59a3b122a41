/*
 * Drives the local graph card through real mouse clicks and checks its centre note, its size, its
 * settings panel and its painted pixels, then checks what opening a graph node does to the app
 * state and the palette. The card tests write notes into the vault where they need them, start the
 * state, and wait for the index before they rely on a note's id. Each card is built around a model
 * and options from the fixture and is shown before use. Results that arrive through the event
 * loop, such as a rebuilt graph or a new card height, are polled with waitUntil.
 */
#include <QPushButton>
#include <QTest>

#include "app/graph/GraphActions.h"
#include "app/graph/GraphIconButton.h"
#include "app/graph/GraphSettingsPanel.h"
#include "app/graph/LocalGraphCard.h"
#include "app/state/PaletteState.h"
#include "tests/app/graph/GraphViewFixture.h"
#include "tests/app/state/AppServicesFixture.h"

namespace {

class LocalGraphCardTest : public GraphViewFixture {
 protected:
  void SetUp() override {
    GraphViewFixture::SetUp();
    // Set before a card is made, so every card starts with reduced motion already on.
    reduce->set(true);
  }

  LocalGraphCard& card(const QString& path) {
    auto c = std::make_unique<LocalGraphCard>(
        *state, path, [this] { ++closed; }, nullptr, makeModel(true), canvasOptions());
    c->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(c.get()));
    // The reference stays good after the move because the widget itself lives on the heap: views
    // may grow without moving it. It ends when views is cleared.
    LocalGraphCard& ref = *c;
    views.push_back(std::move(c));
    return ref;
  }

  // Counts the close callbacks of all cards in a test, so a click on one card's button must raise
  // it by exactly one.
  int closed = 0;
};

}  // namespace

TEST_F(LocalGraphCardTest, CentreFollowsTheIndexAndTheBigGraphButton) {
  const QString alpha = put("Notizen/Alpha.md", "[[Beta]]\n");
  put("Notizen/Beta.md", "text\n");
  AppState& s = start();
  waitForIndex(s);
  const QString later = vault.root() + "/Notizen/Later.md";

  LocalGraphCard& a = card(alpha);
  const std::optional<QString> id = s.index().note(alpha)->source.id;
  EXPECT_EQ(a.model().centerId(), id);
  // Two nodes are Alpha and the Beta it links to. The graph is polled because it can arrive after
  // the centre is known.
  EXPECT_TRUE(waitUntil([&] { return a.model().graph().nodes.size() == 2; }));

  // A file that is not indexed yet has no centre until the index holds it.
  LocalGraphCard& b = card(later);
  EXPECT_EQ(b.model().centerId(), std::nullopt);
  // A focus is planted first, so the null check below proves that a card without a centre clears
  // the old focus. Without it the check could pass with nothing done.
  s.setGraphFocusId(QStringLiteral("pending"));
  QTest::mouseClick(b.bigGraphButton(), Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_EQ(s.graphFocusId(), std::nullopt);
  EXPECT_EQ(s.lastSelection(), "graph");
  put("Notizen/Later.md", "[[Alpha]]\n");
  // The card is not told about the new file: only the index is rebuilt, and the card has to pick
  // up its centre from there.
  s.scheduleIndexRebuild(std::chrono::milliseconds(0));
  ASSERT_TRUE(waitUntil([&] { return b.model().centerId().has_value(); }));
  EXPECT_EQ(b.model().centerId(), s.index().note(later)->source.id);

  // The click on the other card left "graph" here, so it is emptied to make the next check depend
  // on this click.
  s.setLastSelection(QString());
  QTest::mouseClick(a.bigGraphButton(), Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_EQ(s.graphFocusId(), id);
  EXPECT_EQ(s.lastSelection(), "graph");
  QTest::mouseClick(a.closeButton(), Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_EQ(closed, 1);

  // The note page's factory makes a card of its own.
  std::unique_ptr<QWidget> made(LocalGraphCard::make(s, alpha, [this] { ++closed; }));
  auto* madeCard = qobject_cast<LocalGraphCard*>(made.get());
  ASSERT_NE(madeCard, nullptr);
  EXPECT_TRUE(madeCard->model().isLocal());
  EXPECT_EQ(madeCard->model().centerId(), id);
}

TEST_F(LocalGraphCardTest, PanelHeightsAndLocalReset) {
  start();
  // No such file is written, so this card has no note behind it and must still show its full frame
  // and panel.
  LocalGraphCard& c = card(vault.root() + "/Nichts.md");
  EXPECT_EQ(c.cardRect().size(), QSize(380, 320));
  EXPECT_FALSE(c.panel()->isVisible());
  QTest::mouseClick(c.settingsButton(), Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_TRUE(c.panel()->isVisible());
  EXPECT_TRUE(c.panel()->isLocal());
  EXPECT_DOUBLE_EQ(c.panel()->scale(), 0.92);
  // The open panel raises the card from 320 to 460 while the width stays 380. The height is
  // polled, as it need not be reached within the click.
  EXPECT_TRUE(waitUntil([&] { return c.cardRect().height() == 460; }));
  EXPECT_EQ(c.cardRect().width(), 380);

  // Values are moved off their defaults so the reset has something to undo: labelZoom goes to 2
  // here and must come back to 0.5.
  setLocal([](GraphSettings& s) {
    s.labelZoom = 2;
    s.universe = true;
    s.groups = {GraphGroup::make("x", "E8200D")};
  });
  QTest::mouseClick(c.panel()->findChild<QPushButton*>("reset"), Qt::LeftButton);
  EXPECT_EQ(store->local(), GraphSettings::defaultLocal());
  EXPECT_EQ(store->local().labelZoom, 0.5);
  // Guards against a reset that writes the local defaults into the global settings.
  EXPECT_NE(store->global(), GraphSettings::defaultLocal());

  QTest::mouseClick(c.settingsButton(), Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_TRUE(waitUntil([&] { return c.cardRect().height() == 320; }));
}

TEST_F(LocalGraphCardTest, RendersWithItsPanelOpenInTheThreeLooks) {
  const QString alpha = put("Notizen/Alpha.md", "[[Beta]] #plan\n");
  put("Notizen/Beta.md", "text\n");
  AppState& s = start();
  waitForIndex(s);
  for (const auto& [name, look] :
       {std::pair{"light", ScopedLook::light()}, std::pair{"beige", ScopedLook::beige()},
        std::pair{"dark", ScopedLook::dark()}}) {
    ScopedLook scoped(look);
    LocalGraphCard& c = card(alpha);
    c.setPanelOpen(true);
    // The pixel positions below are taken from the card's rectangle, so the height must have
    // settled before the grab.
    ASSERT_TRUE(waitUntil([&] { return c.cardRect().height() == 460; }));
    ASSERT_TRUE(waitUntil([&] { return c.model().graph().nodes.size() >= 2; }));
    QTest::qWait(50);
    const QImage img = grab(c);
    save(img, QString("graph-local-card-") + name);
    // From here on the name card means this rectangle and hides the fixture's method. Its widget
    // coordinates serve directly as image pixels, which needs a device pixel ratio of 1.
    const QRect card = c.cardRect();
    // The card's surface at the lower left, away from nodes and the panel.
    EXPECT_TRUE(
        near(img.pixelColor(card.left() + 6, card.bottom() - 20), Theme::panelBackground(), 4));
    // The shadow below the card: darker than nothing, lighter than the card's edge.
    EXPECT_GT(qAlpha(img.pixel(card.center().x(), card.bottom() + 6)), 5);
    // The panel stands inside the card at its top right.
    const QRect panel(c.panel()->mapTo(&c, QPoint(0, 0)), c.panel()->size());
    EXPECT_TRUE(card.contains(panel.topRight()));
    // Destroys the card while its look is still in force, before the next pass installs another.
    views.clear();
  }
}

class GraphActionsTest : public AppServicesFixture {};

TEST_F(GraphActionsTest, TagsSearchUnresolvedSwitchNotesOpen) {
  put("Notizen/Alpha.md", "text\n");
  AppServices& services = startServices();
  AppState& s = services.appState();
  waitForIndex(s);
  PaletteState& palette = services.palette();
  // The palette starts in another mode with another query, so the checks below pass only if open
  // replaces both.
  palette.show(PaletteMode::commands, "x");

  // The query comes from the node's title "#Plan", not from its id "tag:plan".
  GraphActions::open(GraphNode{"tag:plan", "#Plan", GraphNodeKind::tag(), {}, {}, 1}, s);
  EXPECT_TRUE(palette.isPresented());
  EXPECT_EQ(palette.mode(), PaletteMode::search);
  EXPECT_EQ(palette.query(), "#Plan");
  GraphActions::open(GraphNode{"unresolved:neu", "Neu", GraphNodeKind::unresolved(), {}, {}, 1}, s);
  EXPECT_EQ(palette.mode(), PaletteMode::switcher);
  EXPECT_EQ(palette.query(), "Neu");

  const IndexedNote alpha = s.index().notes().first();
  GraphActions::open(
      GraphNode{alpha.source.id, "Alpha", GraphNodeKind::ofNote(NoteKind::page), {}, {}, 0}, s);
  // value(0) yields an empty string for an empty list, so a missing entry fails the check instead
  // of stopping the run.
  EXPECT_EQ(s.recentNotes().value(0), alpha.source.id);
  // A note that has left the index: nothing happens.
  const QString before = s.lastSelection();
  GraphActions::open(GraphNode{"gone", "Gone", GraphNodeKind::ofNote(NoteKind::page), {}, {}, 0},
                     s);
  EXPECT_EQ(s.lastSelection(), before);
}
