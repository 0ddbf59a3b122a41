/*
 * Drives the dashboard's edit panel through its own controls and checks the effect in the shared
 * DashboardStore, and often in the saved dashboard as well. Changes run both ways: a click on the
 * panel alters the store, and a change made in the store directly must show up in the panel's
 * lists, menus and pickers. Tests that need a certain layout or certain tools set them up before
 * building the panel. Focus, elided texts and margins are checked too, because the panel changes
 * its rows while it is in use and has a fixed width of 300 here.
 */
#include "app/widgets/DashboardEditPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "app/widgets/SegmentedPicker.h"
#include "app/widgets/WidgetGallery.h"
#include "tests/app/widgets/WidgetFixture.h"

namespace {

class DashboardEditPanelTest : public WidgetFixture {
 protected:
  // The order of these piles is the order the pile menu is expected to list them in. The width of
  // 300 is what the margin checks further down count from: 300 - 16 = 284 is the furthest a
  // control may reach.
  std::unique_ptr<DashboardEditPanel> make() {
    const DashboardEditPanel::PileTitles piles = {
        {"page:private", "Privat"}, {"page:work", "Arbeit"}, {"p:alpha", "Alpha"}};
    auto panel = std::make_unique<DashboardEditPanel>(env(), 3, piles);
    panel->resize(300, 900);
    panel->show();
    return panel;
  }
  // Follows the dashboard's order and includes hidden cards, so hiding a card does not remove its
  // id here.
  QStringList ids() const {
    QStringList out;
    for (const WidgetInstance& w : store->dashboard().widgets) out.append(w.id);
    return out;
  }
  // Clicks a button of the open message box.
  static void answer(QMessageBox* box, const QString& text) {
    // Works only while the box is open, which is possible because the click on a preset returns
    // without waiting for the answer. The search ends with the click, since that may close the
    // box. A text that matches no button fails the test.
    for (QAbstractButton* b : box->buttons())
      if (b->text() == text) return b->click();
    FAIL() << "no button " << text.toStdString();
  }
  static QStringList entries(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out.append(a->text());
    return out;
  }
};

TEST_F(DashboardEditPanelTest, HiddenCardsAreListedWithTheirTitlesAndCanBeShown) {
  setLayout({WidgetInstance::make("page:work", WidgetKind::pile, QString("page:work")),
             WidgetInstance::make("due-1", WidgetKind::due),
             WidgetInstance::make("custom-1", WidgetKind::custom, QString("gone"))});
  auto panel = make();
  EXPECT_TRUE(panel->hiddenListed().isEmpty());
  // toggledHidden returns a changed copy, so the two calls chain and the result is assigned back.
  // The visible "due-1" must stay out of the list.
  store->update([](Dashboard& d) { d = d.toggledHidden("page:work").toggledHidden("custom-1"); },
                true);
  EXPECT_EQ(panel->hiddenListed(), QStringList({"page:work", "custom-1"}));
  // A pile takes its title from the map given to the panel. The custom card's source "gone" names
  // no tool here, so it gets the general title.
  EXPECT_EQ(panel->title(*store->dashboard().widget("page:work")), "Arbeit");
  EXPECT_EQ(panel->title(*store->dashboard().widget("custom-1")), "Eigenes Widget");
  QTest::mouseClick(panel->showButton("page:work"), Qt::LeftButton);
  EXPECT_EQ(panel->hiddenListed(), QStringList({"custom-1"}));
  EXPECT_FALSE(saved()->widget("page:work")->hidden);

  // A title too long for the row ends in "…" and is whole in the tooltip, not cut mid-word.
  const QString longTitle = "Ein sehr langer Titel einer Kachel, der nicht in die Zeile passt";
  store->updateWidget("custom-1", [&](WidgetInstance& w) { w.style.title = longTitle; });
  // Gives the panel a turn of the event loop to rebuild and lay out the row before its label is
  // measured.
  QTest::qWait(1);
  QLabel* name = nullptr;
  // Keeps the last label found in the row that holds the button.
  for (QLabel* l : panel->showButton("custom-1")->parentWidget()->findChildren<QLabel*>()) name = l;
  ASSERT_TRUE(name);
  EXPECT_TRUE(name->text().endsWith("…")) << name->text().toStdString();
  EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
  EXPECT_EQ(name->toolTip(), longTitle);
}

// Cancelling must leave no trace: the same dashboard, nothing to undo and no pending preset. Undo
// reaches back one step only. After "calm" and then "overview" it returns to "calm", not to the
// start, and its button disappears.
TEST_F(DashboardEditPanelTest, APresetAsksAppliesCancelsAndUndoes) {
  auto panel = make();
  // A copy taken before any click, so it does not change along with the store.
  const Dashboard start = store->dashboard();
  EXPECT_FALSE(panel->undoButton()->isVisibleTo(panel.get()));

  QTest::mouseClick(panel->presetButton(Dashboard::Preset::calm), Qt::LeftButton);
  ASSERT_TRUE(panel->confirmation());
  EXPECT_EQ(panel->confirmation()->text(), "Vorlage „Ruhig“ anwenden?");
  answer(panel->confirmation(), "Abbrechen");
  EXPECT_EQ(store->dashboard(), start);
  EXPECT_FALSE(store->beforePreset());
  EXPECT_FALSE(panel->confirmPreset());

  QTest::mouseClick(panel->presetButton(Dashboard::Preset::calm), Qt::LeftButton);
  answer(panel->confirmation(), "Anwenden");
  EXPECT_EQ(store->dashboard(), Dashboard::preset(Dashboard::Preset::calm));
  EXPECT_EQ(*saved(), Dashboard::preset(Dashboard::Preset::calm));
  EXPECT_TRUE(panel->undoButton()->isVisibleTo(panel.get()));

  QTest::mouseClick(panel->presetButton(Dashboard::Preset::overview), Qt::LeftButton);
  answer(panel->confirmation(), "Anwenden");
  QTest::mouseClick(panel->undoButton(), Qt::LeftButton);
  EXPECT_EQ(store->dashboard(), Dashboard::preset(Dashboard::Preset::calm));
  EXPECT_FALSE(panel->undoButton()->isVisibleTo(panel.get()));
}

TEST_F(DashboardEditPanelTest, PageControlsStoreTheirValues) {
  auto panel = make();
  QSlider* slider = panel->columnSlider();
  slider->setFocus();
  // Collects each column width the store announces, so values passed on the way are checked as
  // well, not just the final ones.
  QSet<qint64> stored;
  QObject::connect(store.get(), &DashboardStore::dashboardChanged, panel.get(),
                   [&] { stored.insert(store->dashboard().page.minColumn); });
  // Widths snap to steps of 20: 287 lies 7 above 280 and 13 below 300, so 280 is stored.
  slider->setValue(287);
  EXPECT_EQ(store->dashboard().page.minColumn, 280);
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(store->dashboard().page.minColumn, 300);
  // Ten steps from 300 would lead to 500; the range ends at 380.
  for (int i = 0; i < 10; ++i) QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(store->dashboard().page.minColumn, 380);
  // 221 snaps down to 220, the lower end of the range, which the caption must then show.
  slider->setValue(221);
  for (qint64 v : stored) EXPECT_TRUE(v >= 220 && v <= 380 && v % 20 == 0) << v;
  EXPECT_EQ(panel->columnCaption()->text(), "Spaltenbreite: 220 pt");

  QTest::mouseClick(panel->widthPicker()->segment("1200"), Qt::LeftButton);
  EXPECT_EQ(saved()->page.maxWidth, 1200);
  store->updatePage([](DashboardPageStyle& p) { p.maxWidth = 1000; });
  // A width set elsewhere need not match a segment. The picker still reports 1000, and none of its
  // segments may look chosen.
  EXPECT_EQ(panel->widthPicker()->value(), QString("1000"));
  for (const char* v : {"960", "1200", "0"})
    EXPECT_FALSE(panel->widthPicker()->segment(v)->isChecked());
  QTest::mouseClick(panel->gapPicker()->segment("16"), Qt::LeftButton);
  EXPECT_EQ(saved()->page.gap, 16);
  panel->autoPilesToggle()->click();
  EXPECT_FALSE(saved()->page.autoProjectPiles);
  // A toggle's label toggles it too.
  const bool compact = saved()->page.compact;
  // Clicks near the left edge at half height, where the label's text begins.
  for (QLabel* label : panel->findChildren<QLabel*>())
    if (label->text() == "Lücken automatisch schließen")
      QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, label->height() / 2));
  EXPECT_EQ(saved()->page.compact, !compact);
  EXPECT_EQ(panel->compactToggle()->isChecked(), !compact);

  panel->doneButton()->click();
  EXPECT_FALSE(store->editing());
}

TEST_F(DashboardEditPanelTest, TheGalleryAddsWidgetsAndPiles) {
  setLayout({WidgetInstance::make("page:private", WidgetKind::pile, QString("page:private"))});
  auto panel = make();
  auto* daily = static_cast<QAbstractButton*>(panel->galleryRow(WidgetKind::daily));
  daily->click();
  // The row is asked for again after the first click, so the test holds whether or not adding a
  // card rebuilds the gallery. The same kind may be placed twice and gets the next number in its
  // id.
  static_cast<QAbstractButton*>(panel->galleryRow(WidgetKind::daily))->click();
  EXPECT_EQ(ids(), QStringList({"page:private", "daily-1", "daily-2"}));
  EXPECT_EQ(saved()->widgets.size(), 3);
  EXPECT_TRUE(panel->galleryRow(WidgetKind::welcome));

  QMenu* menu = panel->pileRow()->openMenu();
  // "Privat" is already on the dashboard, so only the two piles not yet placed are offered. Entry
  // 1 is therefore "Alpha".
  EXPECT_EQ(entries(menu), QStringList({"Arbeit", "Alpha"}));
  menu->actions().at(1)->trigger();
  EXPECT_EQ(ids().last(), "p:alpha");
  // A hidden pile comes back into the menu; choosing it shows the same card again.
  store->update([](Dashboard& d) { d = d.toggledHidden("page:private"); }, true);
  // The menu is opened anew after each change, since its entries depend on which piles are placed
  // and visible at that moment.
  menu = panel->pileRow()->openMenu();
  EXPECT_EQ(entries(menu), QStringList({"Privat", "Arbeit"}));
  menu->actions().at(0)->trigger();
  EXPECT_FALSE(store->dashboard().widget("page:private")->hidden);
  // Showing the hidden pile must reuse its card; a second one with the same id would make lookups
  // by id ambiguous.
  EXPECT_EQ(ids().count("page:private"), 1);
  // With "Arbeit" added all three piles are placed and visible, so the menu holds a single line
  // saying so instead of being empty.
  panel->add(WidgetKind::pile, QString("page:work"));
  menu = panel->pileRow()->openMenu();
  EXPECT_EQ(entries(menu), QStringList({"Alle Haufen sind schon da"}));
  EXPECT_EQ(entries(panel->toolRow()->openMenu()),
            QStringList({"Noch keine Werkzeuge — Werkstatt"}));
  menu->close();
}

TEST_F(DashboardEditPanelTest, KeyboardUseKeepsTheFocusWhereItWas) {
  setLayout({WidgetInstance::make("due-1", WidgetKind::due),
             WidgetInstance::make("recent-1", WidgetKind::recent)});
  store->update([](Dashboard& d) { d = d.toggledHidden("due-1").toggledHidden("recent-1"); },
                false);
  auto panel = make();
  // QApplication::focusWidget() follows the active window; without this the key events below might
  // have no receiver.
  QApplication::setActiveWindow(panel.get());
  // Compared again after the key presses: had the focus slipped to a toggle or a picker of the
  // page section, Space would have changed one of these values.
  const DashboardPageStyle page = store->dashboard().page;
  panel->galleryRow(WidgetKind::daily)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  // Both presses added a card, so the focus was still on the gallery row after the first one
  // changed the dashboard.
  EXPECT_EQ(ids(), QStringList({"due-1", "recent-1", "daily-1", "daily-2"}));
  EXPECT_EQ(QApplication::focusWidget(), panel->galleryRow(WidgetKind::daily));

  // "Einblenden" from the keyboard passes the focus to the next hidden card's button.
  panel->showButton("due-1")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(panel->hiddenListed(), QStringList({"recent-1"}));
  EXPECT_EQ(QApplication::focusWidget(), panel->showButton("recent-1"));
  EXPECT_EQ(store->dashboard().page, page);

  // A menu row shows where the keyboard is, though the pointer gives it no fill.
  QApplication::processEvents();
  GalleryMenuRow* piles = panel->pileRow();
  // The picture without focus has to be taken first. The events before it are processed so that
  // the focus is the only thing left to make the two pictures differ.
  const QImage plain = piles->grab().toImage();
  piles->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(piles->hasFocus());
  EXPECT_NE(piles->grab().toImage(), plain);
}

// The new tool takes the first free name: "Widget 1" and "Widget 3" exist, and "widget 2" in lower
// case does not count as taken, so it becomes "Widget 2". The fourth argument of createTool
// decides whether a tool is a widget, which is why "widget 2" is the one plain tool in the tool
// row.
TEST_F(DashboardEditPanelTest, ACustomWidgetIsMadePlacedAndStyledAfterAMoment) {
  AppState& s = start();
  s.createTool("Widget 1", "", {}, true, false);
  s.createTool("Widget 3", "", {}, true, false);
  s.createTool("widget 2", "", {}, false, false);
  setLayout({});
  auto panel = make();
  ASSERT_TRUE(panel->existingCustomButton());
  static_cast<QAbstractButton*>(panel->galleryRow(WidgetKind::custom))->click();
  ASSERT_TRUE(s.tool("Widget 2"));
  EXPECT_TRUE(s.tool("Widget 2")->manifest.isWidget());
  ASSERT_EQ(ids(), QStringList({"custom-1"}));
  EXPECT_EQ(store->dashboard().widgets.first().source, QString("Widget 2"));
  // Styling must not open in the same moment as the card is placed; it follows a little later, so
  // it is first checked to be absent and then waited for.
  EXPECT_EQ(store->styling(), std::nullopt);
  QTRY_COMPARE(store->styling(), QString("custom-1"));
  // The tool row lists the plain tool only.
  EXPECT_EQ(entries(panel->toolRow()->openMenu()), QStringList({"widget 2"}));
}

TEST_F(DashboardEditPanelTest, AFailedCreationPlacesNothing) {
  // A file in the place of the tools' folder makes the creation fail, so it has to be there before
  // the application state starts.
  put("Werkzeuge", "eine Datei, kein Ordner");
  start();
  setLayout({});
  auto panel = make();
  panel->createCustomWidget();
  EXPECT_TRUE(store->dashboard().widgets.isEmpty());
  ASSERT_TRUE(state->statusMessage());
  EXPECT_TRUE(state->statusMessage()->startsWith("Werkzeug konnte nicht angelegt werden: "));
  // Styling opens with a delay after a creation that works, so checking at once would prove
  // nothing. The wait gives a wrongly started one time to show.
  QTest::qWait(400);
  EXPECT_EQ(store->styling(), std::nullopt);
}

TEST_F(DashboardEditPanelTest, TheExistingWidgetMenuKeepsThePanelInItsWidth) {
  // A widget tool must exist before the panel is built, so that the button has something to offer.
  start().createTool("Kachel", "", {}, true, false);
  auto panel = make();
  QTest::qWait(1);
  QPushButton* existing = panel->existingCustomButton();
  ASSERT_TRUE(existing);
  // Everything keeps the trailing margin of 16, the menu button included.
  const QList<QWidget*> parts = {panel->doneButton(), existing,
                                 panel->galleryRow(WidgetKind::daily),
                                 panel->presetButton(Dashboard::Preset::calm)};
  // The point at x = width lies just past the last pixel, so mapping it to the panel gives the
  // right edge directly, which may be at most 300 - 16 = 284.
  for (QWidget* w : parts)
    EXPECT_LE(w->mapTo(panel.get(), QPoint(w->width(), 0)).x(), 300 - 16)
        << w->metaObject()->className();
  // Whether the caption fits depends on the font, so both the full and the shortened text pass.
  // The tooltip has to hold the full text either way.
  EXPECT_TRUE(existing->text() == "Vorhandenes eigenes Widget …" || existing->text().endsWith("…"))
      << existing->text().toStdString();
  EXPECT_EQ(existing->toolTip(), "Vorhandenes eigenes Widget …");
}

TEST_F(DashboardEditPanelTest, RendersInTheThreeLooks) {
  // Hides a card of the starting layout so that the panel has an "Einblenden" button to measure.
  store->update([](Dashboard& d) { d = d.toggledHidden("welcome"); }, false);
  for (const auto& [name, palette] : looks()) {
    // Declared before the panel, so the look is in force when the panel is built and lasts until
    // after it is destroyed.
    const ScopedLook look(palette);
    auto panel = make();
    QTest::qWait(1);
    const QImage img = saveShot(panel.get(), "edit-panel-" + name);
    EXPECT_EQ(img.size(), QSize(300, 900));
    // The pixel lies 2 from the left and 10 above the bottom, inside the margin of 16, so it shows
    // the panel's own background rather than a control.
    EXPECT_TRUE(near(img.pixelColor(2, 890), Theme::sidebarBackground())) << name.toStdString();
    // Every gallery row lies inside the panel's width.
    for (GalleryLabel* row : panel->findChildren<GalleryLabel*>()) {
      // A hidden row takes no part in the layout, so its position says nothing.
      if (!row->isHidden()) {
        EXPECT_LE(row->mapTo(panel.get(), QPoint(row->width(), 0)).x(), 300);
      }
    }
    // "Fertig" and "Einblenden" keep the panel's inner margin of 16 at the trailing edge.
    for (QPushButton* button : {panel->doneButton(), panel->showButton("welcome")}) {
      ASSERT_TRUE(button);
      // Equality, not just an upper limit: both buttons must end exactly at 284, flush with the
      // margin, in each look.
      EXPECT_EQ(button->mapTo(panel.get(), QPoint(button->width(), 0)).x(), 300 - 16)
          << button->text().toStdString();
    }
  }
}

}  // namespace
