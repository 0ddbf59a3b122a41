#include <QImage>

#include "app/board/PileAccessory.h"
#include "tests/app/board/BoardViewFixture.h"

namespace {

// Renders of the start page at 1100 × 720, saved under screenshots/ in the test build.
class BoardRenderTest : public BoardViewFixture {
 protected:
  void standardBoard() {
    write(state->config().privatePage(), "→ Brot holen\n!! Steuer\n? Urlaub planen\n✓ Post\n");
    write(state->config().workPage(), "→ Bericht schreiben\n  bis Freitag\n→ Angebot prüfen\n");
    write(projectNote("alpha"), "---\ndue: 2025-03-07\n---\n→ Entwurf\n→ Korrektur\n");
    store->update([](Dashboard& d) { d = Dashboard::preset(Dashboard::Preset::standard); }, false);
  }
  QImage shot(const QString& name) {
    settle();
    return saveShot(host.get(), name);
  }
  QPoint inHost(QWidget* w, QPoint p = {}) const { return w->mapTo(host.get(), p); }
};

TEST_F(BoardRenderTest, StandardPresetWithPagePilesAndADueProject) {
  standardBoard();
  for (const auto& [name, look] : looks()) {
    ScopedLook scoped(look);
    open();
    const QImage img = shot("start-board-standard-" + name);
    ASSERT_EQ(img.size(), QSize(1100, 720));
    if (name != "beige") continue;

    for (const QString id : {"page:private", "page:work", "p:alpha", "welcome"}) {
      WidgetChrome* c = card(id);
      ASSERT_TRUE(c && c->isVisible()) << id.toStdString();
      EXPECT_LE(c->geometry().right(), board()->width() - 1) << id.toStdString();  // not clipped
    }
    // The overdue pill: the accent colour at 12 % over the card, clearly red.
    DuePill* pill = board()->accessory("p:alpha")->pill();
    ASSERT_TRUE(pill->isVisible());
    EXPECT_TRUE(pill->overdue());
    EXPECT_TRUE(pill->text().startsWith("fällig "));
    const QColor fill = img.pixelColor(inHost(pill, QPoint(4, pill->height() / 2)));
    EXPECT_GT(fill.red() - fill.blue(), 12) << fill.name().toStdString();
    // The greeting card's sky fills its frame.
    WidgetChrome* welcome = card("welcome");
    const QColor sky = img.pixelColor(inHost(welcome, QPoint(welcome->width() - 30, 30)));
    EXPECT_NE(sky, img.pixelColor(inHost(board(), QPoint(0, 0)) - QPoint(10, 10)));
    // ... and keeps to its rounded corners: the page shows through at the very corner.
    const QColor corner = img.pixelColor(inHost(welcome, QPoint(1, 1)));
    const QColor page = img.pixelColor(inHost(welcome, QPoint(-3, 1)));
    EXPECT_TRUE(near(corner, page, 8)) << corner.name().toStdString() << " vs "
                                       << page.name().toStdString();
  }
}

TEST_F(BoardRenderTest, EditModeWithItsPanel) {
  ScopedLook scoped(ScopedLook::beige());
  standardBoard();
  open();
  store->setEditing(true);
  const QImage img = shot("start-board-edit-beige");
  QWidget* side = view->side();
  ASSERT_TRUE(side->isVisible());
  EXPECT_EQ(side->width(), 301);
  EXPECT_EQ(inHost(side).x() + side->width(), 1100);
  // The rule: ink at 8 % over the window background, darker than its neighbour to the left.
  const QPoint rule = inHost(side, QPoint(0, 300));
  EXPECT_LT(img.pixelColor(rule).lightness(), img.pixelColor(rule - QPoint(3, 0)).lightness());
  for (WidgetChrome* c : board()->shownCards()) EXPECT_TRUE(c->editBar()->isVisible());
}

TEST_F(BoardRenderTest, ACardInMidDragOverItsDashedPreview) {
  ScopedLook scoped(ScopedLook::beige());
  standardBoard();
  open();
  WidgetChrome* c = card("page:work");
  const QPoint grip = c->header()->geometry().center();
  const QPoint start = c->mapTo(board(), grip);
  QTest::mousePress(c, Qt::LeftButton, {}, grip);
  // Up and across towards the free third column, short of the cell it snaps to.
  QTest::mouseMove(c, c->mapFrom(board(), start + QPoint(250, -100)));
  QTest::mouseMove(c, c->mapFrom(board(), start + QPoint(500, -230)));
  const QImage img = shot("start-board-drag-beige");
  const QRect preview = board()->previewRect().toAlignedRect();
  ASSERT_FALSE(preview.isEmpty());
  EXPECT_EQ(board()->previewRect(), board()->previewTarget());
  // Along the preview's bottom edge the dashes alternate with gaps.
  int dashes = 0, gaps = 0;
  const QColor accent = Theme::palette().accentNS;
  for (int x = preview.left() + 20; x < preview.right() - 20; ++x) {
    const QPoint p = inHost(board(), QPoint(x, preview.bottom()));
    if (c->geometry().contains(board()->mapFrom(host.get(), p))) continue;
    const QColor px = img.pixelColor(p);
    (px.red() - px.blue() > 40 && std::abs(px.hue() - accent.hue()) < 20 ? dashes : gaps)++;
  }
  EXPECT_GT(dashes, 5);
  EXPECT_GT(gaps, 5);
  QTest::mouseRelease(c, Qt::LeftButton, {}, c->mapFrom(board(), start + QPoint(500, -230)));
}

}  // namespace
