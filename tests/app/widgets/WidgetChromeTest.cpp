/*
 * Drives the frame around a widget with simulated mouse and keyboard input and checks dragging,
 * the edit bar, the styling popover, the reported height and the rendered colours. The fixture
 * sets up a board with one card and records the card's gestures, so nothing moves in response and
 * the tests compare plain numbers. Hiding, removing and styling go through the dashboard store, so
 * those tests first put their widgets into its layout. Edit mode is either part of the
 * configuration or switched on later, and it changes which parts react.
 */
#include "app/widgets/WidgetChrome.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/look/WidgetTint.h"
#include "app/widgets/WidgetSettingsPopover.h"
#include "app/widgets/WidgetSettingsView.h"
#include "tests/app/widgets/WidgetFixture.h"

namespace {

class WidgetChromeTest : public WidgetFixture {
 protected:
  // A board with a known background and one card at (40, 30).
  WidgetChrome* card(const WidgetInstance& w, WidgetChrome::Config config = {},
                     QWidget* content = nullptr) {
    // A new board deletes the previous one together with its cards, so a pointer from an earlier
    // call must not be used after this.
    board = std::make_unique<QWidget>();
    board->resize(600, 400);
    board->setAutoFillBackground(true);
    QPalette pal = board->palette();
    // The render test computes its expected colours over this background, so it has to be a known
    // one.
    pal.setColor(QPalette::Window, Theme::contentBackground());
    board->setPalette(pal);
    config.widget = w;
    if (config.title.isEmpty()) config.title = WidgetKinds::title(w.kind);
    config.board = board.get();
    // Both gesture callbacks are replaced here, whatever the caller put into them; others, such as
    // onOpen and onMeasure, pass through.
    config.onGesture = [this](CardDrag::Kind k, QSizeF t) { gestures.append({k, t}); };
    config.onGestureEnd = [this] { ++ends; };
    if (!content) {
      content = new QLabel(QStringLiteral("Inhalt"));
    }
    // The board becomes the parent and owns the card, so tests hold a plain pointer and delete
    // nothing.
    auto* chrome = new WidgetChrome(env(), config, nullptr, content, board.get());
    // The render test picks its sample point from this position and expects this size, so the
    // numbers have to change together.
    chrome->setGeometry(40, 30, 280, 180);
    board->show();
    return chrome;
  }
  WidgetInstance instance(const QString& id, WidgetKind kind,
                          std::optional<QString> source = std::nullopt) {
    WidgetInstance w = WidgetInstance::make(id, kind, source);
    return w;
  }

  std::unique_ptr<QWidget> board;
  QList<std::pair<CardDrag::Kind, QSizeF>> gestures;
  // Counts finished gestures; a press that never became a drag must not add to it.
  int ends = 0;
};

TEST_F(WidgetChromeTest, AShortPressIsNoDragAndALongOneReportsEveryStepAndOneEnd) {
  WidgetChrome* c = card(instance("due-1", WidgetKind::due));
  // The header's geometry is in card coordinates, as are the events, which go to the card and not
  // to the header.
  const QPoint onHeader = c->header()->geometry().center();
  QTest::mousePress(c, Qt::LeftButton, {}, onHeader);
  QTest::mouseMove(c, onHeader + QPoint(2, 0));
  QTest::mouseRelease(c, Qt::LeftButton, {}, onHeader + QPoint(2, 0));
  EXPECT_TRUE(gestures.isEmpty());
  EXPECT_EQ(ends, 0);

  QTest::mousePress(c, Qt::LeftButton, {}, onHeader);
  // This first step is still too short to start a drag and is not reported. From then on each
  // translation counts from the point of the press, so the last one is (10, 4) and not the (5, 2)
  // since the step before.
  QTest::mouseMove(c, onHeader + QPoint(1, 1));
  QTest::mouseMove(c, onHeader + QPoint(5, 2));
  QTest::mouseMove(c, onHeader + QPoint(10, 4));
  QTest::mouseRelease(c, Qt::LeftButton, {}, onHeader + QPoint(10, 4));
  ASSERT_EQ(gestures.size(), 2);
  EXPECT_EQ(gestures.at(0).first, CardDrag::Kind::move);
  EXPECT_EQ(gestures.at(0).second, QSizeF(5, 2));
  EXPECT_EQ(gestures.at(1).second, QSizeF(10, 4));
  EXPECT_EQ(ends, 1);

  // The resize handle reports resizes with the raw translation.
  gestures.clear();
  QWidget* handle = c->resizeHandle();
  // Positions here are local to the handle: from (12, 12) to (52, 102) makes 40 by 90. They stay
  // comparable because the recorded gesture does not resize the card between the events.
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(12, 12));
  QTest::mouseMove(handle, QPoint(12 + 40, 12 + 90));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(52, 102));
  ASSERT_EQ(gestures.size(), 1);
  EXPECT_EQ(gestures.at(0).first, CardDrag::Kind::resize);
  EXPECT_EQ(gestures.at(0).second, QSizeF(40, 90));
  EXPECT_EQ(ends, 2);
}

TEST_F(WidgetChromeTest, OutsideEditModeOnlyTheHeaderMovesAndDoubleClickOpens) {
  int opened = 0;
  WidgetChrome::Config config;
  config.onOpen = [&] { ++opened; };
  auto* content = new QWidget;
  // Gives the content some height, so that the centre of its host is clearly away from the header.
  content->setMinimumHeight(80);
  WidgetChrome* c = card(instance("recent-1", WidgetKind::recent), config, content);
  const QPoint inContent = c->contentHost()->geometry().center();
  QTest::mousePress(c, Qt::LeftButton, {}, inContent);
  QTest::mouseMove(c, inContent + QPoint(20, 20));
  QTest::mouseRelease(c, Qt::LeftButton, {}, inContent + QPoint(20, 20));
  EXPECT_TRUE(gestures.isEmpty());

  QTest::mouseDClick(c, Qt::LeftButton, {}, inContent);
  EXPECT_EQ(opened, 1);

  // Edit mode: the whole card moves, the content takes no input, double-click does nothing.
  c->setEditing(true);
  // The test sends its events to the card itself and would not notice content that still takes
  // clicks, so the attribute is checked separately.
  EXPECT_TRUE(c->contentHost()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(c->header()->toolTip().isEmpty());
  EXPECT_FALSE(c->grip()->isVisibleTo(c));
  QTest::mousePress(c, Qt::LeftButton, {}, inContent);
  QTest::mouseMove(c, inContent + QPoint(0, 8));
  QTest::mouseRelease(c, Qt::LeftButton, {}, inContent + QPoint(0, 8));
  ASSERT_EQ(gestures.size(), 1);
  EXPECT_EQ(gestures.at(0).second, QSizeF(0, 8));
  QTest::mouseDClick(c, Qt::LeftButton, {}, inContent);
  EXPECT_EQ(opened, 1);
}

TEST_F(WidgetChromeTest, TheEditBarOffersRemovalAsThePileRulesSay) {
  struct Case {
    const char* name;
    WidgetInstance widget;
    bool autoPiles;
    QStringList buttons;
  };
  const QStringList all = {"Gestalten", "Ausblenden", "Entfernen"};
  const QStringList two = {"Gestalten", "Ausblenden"};
  // The pile of a page can be hidden but not removed. A project's pile can be removed only while
  // automatic piles are off. The welcome card is no pile, so the switch does not take its removal
  // away.
  const Case cases[] = {
      {"page pile", instance("page:work", WidgetKind::pile, "page:work"), false, two},
      {"project pile, automatic", instance("p:x", WidgetKind::pile, "p:x"), true, two},
      {"project pile, by hand", instance("p:x", WidgetKind::pile, "p:x"), false, all},
      {"welcome", instance("welcome", WidgetKind::welcome), true, all},
  };
  for (const Case& k : cases) {
    // Set before the card is built, so that its bar already starts from the right page style.
    store->updatePage([&](DashboardPageStyle& p) { p.autoProjectPiles = k.autoPiles; });
    WidgetChrome::Config config;
    config.editing = true;
    WidgetChrome* c = card(k.widget, config);
    QStringList shown;
    for (EditBarButton* b : c->editBarButtons()) shown.append(b->accessibleName());
    EXPECT_EQ(shown, k.buttons) << k.name;
    // The welcome card is the one kind in this table without a header. isVisibleTo() asks whether
    // the header itself is hidden, apart from the state of the board's window.
    EXPECT_EQ(c->header()->isVisibleTo(c), k.widget.kind != WidgetKind::welcome) << k.name;
  }
}

TEST_F(WidgetChromeTest, HideAndRemoveGoThroughTheStore) {
  setLayout({instance("due-1", WidgetKind::due), instance("recent-1", WidgetKind::recent)});
  WidgetChrome::Config config;
  config.editing = true;
  WidgetChrome* c = card(*store->dashboard().widget("due-1"), config);
  // The indexes follow the order of the bar: 0 "Gestalten", 1 "Ausblenden", 2 "Entfernen". The
  // results are read with saved(), from the preference file, so a change kept only in memory would
  // fail.
  c->editBarButtons().at(1)->click();
  EXPECT_TRUE(saved()->widget("due-1")->hidden);
  c->editBarButtons().at(2)->click();
  EXPECT_FALSE(saved()->widget("due-1"));
  // A second removal finds nothing and saves nothing.
  const auto before = UserDefaults(defaults->filePath()).data(DashboardStore::dashboardKey);
  // The card is still there after its widget left the store, because no board takes it down here,
  // so its button can be pressed once more.
  c->editBarButtons().at(2)->click();
  EXPECT_EQ(UserDefaults(defaults->filePath()).data(DashboardStore::dashboardKey), before);
}

TEST_F(WidgetChromeTest, ThePopoverFollowsStylingAndItsDismissalClearsOnlyItsOwnId) {
  setLayout({instance("due-1", WidgetKind::due), instance("recent-1", WidgetKind::recent)});
  WidgetChrome::Config config;
  config.editing = true;
  WidgetChrome* a = card(*store->dashboard().widget("due-1"), config);
  // Built by hand because another call of card() would replace the board and delete the first card
  // with it.
  auto* b = new WidgetChrome(
      env(),
      [&] {
        WidgetChrome::Config k = config;
        k.widget = *store->dashboard().widget("recent-1");
        return k;
      }(),
      nullptr, nullptr, board.get());
  b->setGeometry(330, 30, 240, 180);
  b->show();

  a->editBarButtons().at(0)->click();
  EXPECT_EQ(store->styling(), QString("due-1"));
  ASSERT_TRUE(a->popover());
  EXPECT_TRUE(a->popover()->isVisible());
  EXPECT_EQ(a->popover()->view()->widgetId(), "due-1");

  // "Gestalten" on B moves it there; A closes without touching B's.
  b->editBarButtons().at(0)->click();
  EXPECT_EQ(store->styling(), QString("recent-1"));
  // The styled id changes at once, but the old popover goes away only after the event loop has
  // run, so this is polled.
  QTRY_VERIFY(!a->popover());
  ASSERT_TRUE(b->popover());

  // Escape dismisses and clears.
  QTest::keyClick(b->popover()->view(), Qt::Key_Escape);
  EXPECT_EQ(store->styling(), std::nullopt);
  QTRY_VERIFY(!b->popover());

  // A click outside dismisses; hiding the board does too.
  a->editBarButtons().at(0)->click();
  ASSERT_TRUE(a->popover());
  // The point lies on the bare board: both cards end at y = 210 and begin to the right of x = 5.
  QTest::mouseClick(board.get(), Qt::LeftButton, {}, QPoint(5, 390));
  EXPECT_EQ(store->styling(), std::nullopt);
  a->editBarButtons().at(0)->click();
  ASSERT_TRUE(a->popover());
  board->hide();
  EXPECT_EQ(store->styling(), std::nullopt);
}

TEST_F(WidgetChromeTest, ACardOfFlexibleHeightReportsItsHeight) {
  QList<qreal> heights;
  WidgetChrome::Config config;
  config.onMeasure = [&](qreal h) { heights.append(h); };
  auto* content = new QWidget;
  content->setFixedHeight(50);
  WidgetChrome* c = card(instance("due-1", WidgetKind::due), config, content);
  QTRY_VERIFY(!heights.isEmpty());
  const qreal first = heights.last();
  // The 50 of the content plus 12 of padding above and below is the least possible; a header adds
  // to it, so the exact value is left open.
  EXPECT_GE(first, 50 + 2 * 12);
  content->setFixedHeight(90);
  // The content grew from 50 to 90, and the report must grow by just that difference.
  QTRY_COMPARE(heights.last(), first + 40);
  c->setFixedHeight(true, false);
  const auto count = heights.size();
  content->setFixedHeight(120);
  // A late report gets time to arrive. Comparing at once would pass even if one were still on its
  // way.
  QTest::qWait(20);
  EXPECT_EQ(heights.size(), count);
}

// Cards in every surface, in and out of edit mode, in the three looks.
TEST_F(WidgetChromeTest, RendersOfTheSurfaces) {
  for (const auto& [lookName, palette] : looks()) {
    const ScopedLook look(palette);
    for (WidgetStyle::Surface surface : allCases<WidgetStyle::Surface>()) {
      for (bool editing : {false, true}) {
        WidgetInstance w = instance("due-1", WidgetKind::due);
        w.style.surface = surface;
        w.style.tint = QStringLiteral("green");
        WidgetChrome::Config config;
        config.editing = editing;
        config.symbol = WidgetKinds::symbol(WidgetKind::due);
        WidgetChrome* c = card(w, config);
        // Lets pending layout work run before the picture is taken.
        QTest::qWait(1);
        const QImage img = saveShot(
            board.get(), QStringLiteral("chrome-%1-%2-%3")
                             .arg(lookName, toRaw(surface), QString(editing ? "edit" : "view")));
        SCOPED_TRACE(
            (lookName + " " + toRaw(surface) + (editing ? " edit" : " view")).toStdString());
        EXPECT_EQ(c->grab().size(), QSize(280, 180));
        // A point inside the card and away from its parts shows the fill over the board.
        const QColor bg = Theme::contentBackground();
        // The card starts at (40, 30), so this is its own point (30, 150), low in the 180 high
        // card. Using widget coordinates as pixels holds only at a device pixel ratio of 1.
        const QColor inside = img.pixelColor(40 + 30, 30 + 150);
        // For the glass surface fill() gives a transparent colour, as the look is drawn by another
        // background, so the expected value comes from glassFill().
        const QColor fill = surface == WidgetStyle::Surface::glass
                                ? WidgetLook::glassFill()
                                : WidgetLook::fill(c->lookInput());
        EXPECT_TRUE(near(inside, Theme::composite(bg, fill)))
            << inside.name().toStdString() << " vs "
            << Theme::composite(bg, fill).name().toStdString();
        // The title fits inside the card.
        const QRect header = c->header()->geometry();
        EXPECT_TRUE(c->rect().contains(header));
        // In edit mode the bar sits inside the top-trailing corner.
        if (editing) {
          // This checks only that the bar lies wholly within the card, not which corner it takes.
          EXPECT_TRUE(c->rect().contains(c->editBar()->geometry()));
        }
      }
    }
  }
}

}  // namespace
