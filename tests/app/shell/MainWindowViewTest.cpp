/*
 * Drives the main window's view through simulated input and checks sidebar width, shortcuts,
 * status line, page, palette and onboarding. Tests seed the defaults or settings, build the view
 * on freshly started services, act on it, then compare the view with what was stored. Seeding has
 * to come first where a starting value matters, because the view takes it up when it is built.
 * Changes that may arrive later are polled with waitUntil(). One test also renders the whole
 * window in three looks and samples pixels of the image.
 */
#include <QDir>
#include <QLabel>
#include <QToolButton>

#include "app/shell/MainWindow.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/PageRouter.h"
#include "app/shell/StatusLine.h"
#include "app/state/RequestHub.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppServicesFixture.h"

namespace {

QWidget* handleOf(MainWindowView& view) { return view.findChild<QWidget*>("sidebarResizeHandle"); }

// Presses on the handle, moves by dx in one step and lets go.
void drag(MainWindowView& view, int dx) {
  QWidget* handle = handleOf(view);
  // Points are in the handle's own coordinates; only the difference dx matters for the proposed
  // width.
  const QPoint at(4, 200);
  QTest::mousePress(handle, Qt::LeftButton, {}, at);
  QTest::mouseMove(handle, at + QPoint(dx, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(dx, 0));
}

QString screenshotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(dir);
  return dir + "/" + name + ".png";
}

// Compares channel by channel with the tolerance included, so 100 and 103 still match by default.
// Alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

class MainWindowViewTest : public AppServicesFixture {
 protected:
  // Starts the services and replaces any earlier view, so a reference from a previous call must
  // not be used afterwards. Defaults a test wants to see applied have to be written before this
  // call.
  MainWindowView& makeView(int w = 1100, int h = 720) {
    startServices();
    view = std::make_unique<MainWindowView>(*services);
    view->resize(w, h);
    view->show();
    return *view;
  }
  // The view was built on the services, so it goes before the base fixture tears down.
  void TearDown() override {
    view.reset();
    AppServicesFixture::TearDown();
  }
  std::unique_ptr<MainWindowView> view;
};

TEST_F(MainWindowViewTest, HandleDragsSnapAndClamp) {
  // The proposed width is from + dx. 170 is raised to 200 but 130 snaps to 88, so the switch to
  // icon mode lies between those two; 388 is cut to 340, and 320 passes unchanged. The last full
  // width follows each full result and stays at 270 when the drag ends in icon mode.
  const struct {
    double from;
    int dx;
    double width;
    double lastFull;  // after the drag, starting from 270
  } cases[] = {
      {270, -100, 200, 200},  // proposed 170
      {270, -140, 88, 270},   // proposed 130: icon mode, the full width stays
      {88, 100, 200, 200},    // proposed 188
      {88, 300, 340, 340},    // proposed 388
      {310, 10, 320, 320},
  };
  for (const auto& c : cases) {
    defaults->setValue("sidebarWidth", c.from);
    defaults->setValue("sidebarLastFullWidth", 270.0);
    MainWindowView& v = makeView();
    // Without the seeded start the sums in the table would mean nothing, so the case stops here.
    ASSERT_EQ(v.sidebarWidth(), c.from);
    drag(v, c.dx);
    EXPECT_EQ(v.sidebarWidth(), c.width) << c.from << " " << c.dx;
    EXPECT_EQ(v.lastFullWidth(), c.lastFull) << c.from << " " << c.dx;
    EXPECT_FALSE(v.dragging());
    // Written once, at the end of the drag.
    EXPECT_EQ(defaults->real("sidebarWidth"), c.width);
    EXPECT_EQ(v.findChild<QWidget*>("sidebar")->width(), int(c.width));
  }
}

TEST_F(MainWindowViewTest, ToggleRemembersTheFullWidth) {
  // From 310 the way back leads to 310 and not to the stored 270, so leaving full mode records the
  // current width. A stored 150 is raised to the minimum of 200 when it is used.
  const struct {
    double width, lastFull;
    QList<double> widths;  // after each toggle
  } cases[] = {
      {310, 270, {88, 310}},
      {88, 150, {200, 88}},  // a full width written by hand below the minimum
      {88, 270, {270, 88}},
  };
  for (const auto& c : cases) {
    defaults->setValue("sidebarWidth", c.width);
    defaults->setValue("sidebarLastFullWidth", c.lastFull);
    MainWindowView& v = makeView();
    for (double expected : c.widths) {
      v.toggleSidebarMode();
      // Polled because the new width need not be stored by the time the toggle returns.
      ASSERT_TRUE(waitUntil([&] { return defaults->real("sidebarWidth") == expected; }))
          << c.width << " -> " << expected;
      EXPECT_EQ(v.sidebarWidth(), expected);
    }
  }
}

TEST_F(MainWindowViewTest, ToggleRequestAndShortcutSwitchTheMode) {
  MainWindowView& v = makeView();
  // The request goes through the shared hub and not through the view, which must be listening to
  // it. No width was seeded, so the return to 270 below also shows the default full width.
  RequestHub::instance().requestToggleSidebar();
  ASSERT_TRUE(waitUntil([&] { return defaults->real("sidebarWidth") == 88.0; }));
  v.activateWindow();
  QTest::keyClick(&v, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return defaults->real("sidebarWidth") == 270.0; }));
}

TEST_F(MainWindowViewTest, AStoredWidthInIconRangeShowsAsIconMode) {
  // One value lies above 88 and one below it; both become 88, and the corrected width is written
  // back without a drag.
  for (double stored : {120.0, 40.0}) {
    defaults->setValue("sidebarWidth", stored);
    MainWindowView& v = makeView();
    EXPECT_EQ(v.sidebarWidth(), 88);
    EXPECT_TRUE(v.iconMode());
    EXPECT_EQ(defaults->real("sidebarWidth"), 88.0);
  }
  defaults->setValue("sidebarWidth", 400.0);  // written elsewhere: kept until a drag
  EXPECT_EQ(makeView().sidebarWidth(), 400);
}

TEST_F(MainWindowViewTest, ShortcutTargetsPutPinsBeforeUnpinnedProjects) {
  // Pads the number to two digits, giving P01 to P12, so that sorting by name equals sorting by
  // number.
  for (int i = 1; i <= 12; ++i) vault.mkdir(QString("Projekte/P%1").arg(i, 2, 10, QChar('0')));
  put("Projekte/P05/Plan.md", "x");
  startServices();
  AppState& s = services->appState();
  s.hideProject(s.allProjects().at(11));  // p12: hidden, never a target
  const QString plan = vault.path("Projekte/P05/Plan.md");
  // Of these five pins only p:p03 and the sub-page survive: p12 is hidden, the tool does not
  // exist, and graph is not taken as a target.
  const QString pins = QString(R"(["p:p03", "p:p12", "s:%1", "t:fehlt", "graph"])").arg(plan);
  QStringList raws;
  for (const SidebarItem& item : MainWindowView::shortcutTargets(s, pins)) raws.append(item.raw());
  // Three fixed targets, two pins, then the ten visible projects that are not pinned themselves.
  // p03 is not repeated, while p05 still appears because only its sub-page is pinned.
  EXPECT_EQ(raws,
            (QStringList{"start", "pg:private", "pg:work", "p:p03", "s:" + plan, "p:p01", "p:p02",
                         "p:p04", "p:p05", "p:p06", "p:p07", "p:p08", "p:p09", "p:p10", "p:p11"}));

  defaults->setValue("sidebarPinned", pins);
  // Built by hand because makeView() would start the services again, while s refers to the state
  // already running.
  view = std::make_unique<MainWindowView>(*services);
  view->show();
  view->activateWindow();
  // Qt delivers a window's shortcuts only while that window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  QTest::keyClick(view.get(), Qt::Key_4, Qt::ControlModifier);
  EXPECT_EQ(s.lastSelection(), "p:p03");
  // Counting from one: start, private, work, p03, the sub-page, p01, p02, p04, p05. The ninth is
  // therefore p05.
  QTest::keyClick(view.get(), Qt::Key_9, Qt::ControlModifier);
  EXPECT_EQ(s.lastSelection(), "p:p05");
  // The list has 15 entries, so a target would exist; the limit to single digits is what stops it.
  view->activateShortcut(10);  // beyond the digits: nothing
  EXPECT_EQ(s.lastSelection(), "p:p05");
}

TEST_F(MainWindowViewTest, StatusLineShowsOnceAndClearsWhenClosed) {
  MainWindowView& v = makeView();
  StatusLine& line = v.statusLine();
  EXPECT_FALSE(line.isVisible());
  services->appState().setStatusMessage(
      QStringLiteral("<b>Alpha.md</b> konnte nicht gespeichert werden: voll"));
  ASSERT_TRUE(line.isVisible());
  EXPECT_EQ(line.text(), "<b>Alpha.md</b> konnte nicht gespeichert werden: voll");
  // Closing the line also has to clear the message in the state, not just hide the widget.
  QTest::mouseClick(line.findChild<QToolButton*>(), Qt::LeftButton);
  EXPECT_FALSE(line.isVisible());
  EXPECT_FALSE(services->appState().statusMessage());
  // The same message again shows again.
  services->appState().setStatusMessage(QStringLiteral("noch einmal"));
  EXPECT_TRUE(line.isVisible());
}

TEST_F(MainWindowViewTest, FollowsTheSelectionWrittenByAnyone) {
  MainWindowView& v = makeView();
  services->appState().setLastSelection("p:nirgends");
  // The id names no project, so the router shows its placeholder, which is a plain label.
  auto* label = qobject_cast<QLabel*>(v.router().page());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "Projekt nicht gefunden");
}

TEST_F(MainWindowViewTest, ScreenshotsInEveryLook) {
  const struct {
    const char* name;
    LookPalette look;
  } looks[] = {
      {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}, {"dark", ScopedLook::dark()}};
  for (const auto& l : looks) {
    // Stays in force for both widths, so the services and window made inside are created under
    // this look.
    ScopedLook scoped(l.look);
    for (double width : {270.0, 88.0}) {
      defaults->setValue("sidebarWidth", width);
      defaults->setValue("lastSelection", QStringLiteral("p:nirgends"));
      startServices();
      {
        // The enclosing block destroys the window before services.reset() below, since the window
        // refers to those services.
        MainWindow window(*services);
        window.resize(1100, 720);
        window.show();
        services->appState().setStatusMessage(
            QStringLiteral("Alpha.md konnte nicht gespeichert werden: Platte voll"));
        // Lets pending events run, so layout and status line are settled before the picture is
        // taken.
        QTest::qWait(0);
        const QImage shot = window.view().grab().toImage();
        ASSERT_TRUE(
            shot.save(screenshotPath(QString("main-window-%1-%2").arg(l.name).arg(int(width)))));
        // The image is measured in device pixels, the layout in logical ones, so each coordinate
        // below is multiplied by this ratio.
        const int dpr = int(shot.devicePixelRatio());
        const int w = int(width);
        EXPECT_EQ(window.view().width(), 1100);
        EXPECT_TRUE(near(shot.pixelColor((w / 2) * dpr, 300 * dpr), Theme::sidebarBackground()))
            << l.name;
        // The rule is translucent ink, so its expected colour is computed by laying 8 % ink over
        // the page background, sampled 40 pixels to its right. It occupies column w, the first one
        // after the sidebar.
        const QColor rule =
            Theme::composite(shot.pixelColor((w + 40) * dpr, 300 * dpr), Theme::inkNS(0.08));
        EXPECT_TRUE(near(shot.pixelColor(w * dpr, 300 * dpr), rule, 6)) << l.name;
        // The placeholder is drawn in the page's middle; the status line sits at its foot.
        const QWidget* line = window.view().findChild<QWidget*>("statusLine");
        ASSERT_TRUE(line->isVisible());
        EXPECT_EQ(line->mapTo(&window.view(), QPoint(0, line->height())).y(),
                  window.view().height());
        bool ink = false;
        // The page runs from w + 1 to 1100. For a width of 270 the middle is 685, for 88 it is
        // 594. The loops look in a 160 by 50 area around it for a pixel that clearly differs from
        // the empty background 200 pixels to the left.
        const int cx = (w + 1 + 1100) / 2;
        for (int x = cx - 80; x < cx + 80 && !ink; ++x)
          for (int y = 330; y < 380 && !ink; ++y)
            ink = !near(shot.pixelColor(x * dpr, y * dpr),
                        shot.pixelColor((cx - 200) * dpr, 355 * dpr), 20);
        EXPECT_TRUE(ink) << l.name << " " << width;
        window.close();
      }
      services.reset();
    }
  }
}

TEST_F(MainWindowViewTest, ThePaletteOverlayFollowsItsState) {
  MainWindowView& v = makeView();
  v.setPaletteFactory([](QWidget* parent) {
    auto* palette = new QLabel("Palette", parent);
    palette->setFixedSize(400, 300);
    return palette;
  });
  EXPECT_FALSE(v.paletteOverlay());
  services->palette().show(PaletteMode::commands, "");
  ASSERT_TRUE(v.paletteOverlay());
  // A 400x300 overlay in the 1100x720 view has to sit at 350, 210. The fixed size makes this
  // independent of the label's text.
  EXPECT_EQ(v.paletteOverlay()->geometry().center(), v.rect().center());
  // Toggling the mode that is already shown closes the palette.
  services->palette().toggle(PaletteMode::commands);
  EXPECT_FALSE(v.paletteOverlay());
}

TEST_F(MainWindowViewTest, OnboardingShowsUntilItIsCompleted) {
  settings->setHasCompletedOnboarding(false);
  MainWindowView& v = makeView();
  int made = 0;
  // The view already exists and onboarding is still open, so handing over the factory must itself
  // bring up the sheet.
  v.setOnboardingFactory([&made](QWidget* parent) {
    ++made;
    return new QLabel("Willkommen", parent);
  });
  ASSERT_TRUE(v.onboardingSheet());
  EXPECT_TRUE(v.onboardingSheet()->isVisible());
  settings->setHasCompletedOnboarding(true);
  EXPECT_TRUE(waitUntil([&] { return !v.onboardingSheet(); }));

  // Started with onboarding completed: never shown.
  MainWindowView& again = makeView();
  again.setOnboardingFactory([&made](QWidget* parent) {
    ++made;
    return new QLabel("Willkommen", parent);
  });
  EXPECT_FALSE(again.onboardingSheet());
  // The count covers both factories: the first ran once, the second never.
  EXPECT_EQ(made, 1);
}

TEST_F(MainWindowViewTest, ALookChangeKeepsThePageAndThePalette) {
  defaults->setValue("lastSelection", QStringLiteral("d:2025-03-10"));
  MainWindowView& v = makeView();
  v.router().setFactory(
      SidebarItem::Kind::daily,
      {[](const Route& r, AppState&, QWidget* p) { return new QLabel(r.identity, p); }, {}});
  v.setPaletteFactory([](QWidget* parent) { return new QLabel("Palette", parent); });
  services->palette().show(PaletteMode::switcher, "");
  QWidget* page = v.router().page();
  const int made = v.router().pagesMade();
  const int revision = settings->revision();
  settings->setAppearance(Appearance::light);
  settings->setEditorFontSize(18);
  // Proves that the two changes really registered; otherwise an unchanged page would say nothing.
  EXPECT_GT(settings->revision(), revision);
  EXPECT_EQ(v.router().page(), page);
  // A new page could land at the old address, so the count is compared as well as the pointer.
  EXPECT_EQ(v.router().pagesMade(), made);
  EXPECT_TRUE(v.paletteOverlay());
}
