/*
 * Walks through the application's screens one after another and collects the cut texts instead of
 * stopping at the first. SetUp() writes the vault and stores the settings before the services
 * start. The test then selects a screen, gives it time to settle and hands the widget to check(),
 * which notes each fault under the screen's name. Main window screens share one window and one set
 * of defaults, so states such as dashboard editing or an open outline are switched off again
 * before the next screen. The collected list is compared with an empty one at the very end.
 */
#include <QDate>
#include <QVBoxLayout>

#include "app/graph/GraphSettingsStore.h"
#include "app/screenshot/DemoContent.h"
#include "app/screenshot/ShotsImage.h"
#include "app/screenshot/ShotsSetup.h"
#include "app/settingswindow/SettingsView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/ShellPlugins.h"
#include "app/state/DashboardStore.h"
#include "app/state/PaletteState.h"
#include "app/state/SettingsNavigation.h"
#include "app/state/TerminalSessions.h"
#include "app/sync/ConflictCard.h"
#include "app/widgets/ToolWidget.h"
#include "core/notes/DailyNotes.h"
#include "core/text/Files.h"
#include "platform/UserDefaults.h"
#include "tests/app/look/CutText.h"
#include "tests/app/shell/ShellPluginsFixture.h"

// Every screen the screenshot mode shows, and the ones it only passes by, over its demo
// vault: at the main window's default size and at the smallest it allows, no label or
// button cuts its text while the window has room for it.
class ScreensTextTest : public ShellPluginsFixture {
 protected:
  // The base fixture goes first, since the vault, the home folder and the defaults are used right
  // after it.
  void SetUp() override {
    ShellPluginsFixture::SetUp();
    // Built for the current date so that the vault holds the daily note the test later opens as
    // today's page.
    const DemoContent::Files files = DemoContent::library(QDate::currentDate());
    for (auto it = files.begin(); it != files.end(); ++it) put(it.key(), it.value());
    // Lies in the home folder and not in the vault, because it is opened later as an external
    // file.
    Files::writeText(home() + "/" + ShotsSetup::meetingName, DemoContent::meetingNote());
    // The screenshot run's settings, stored: the settings object reads them when it starts.
    for (const auto& [key, value] : ShotsSetup::demoSettings({}, vault.root()))
      defaults->setValue(key, value);
    reloadSettings();
  }

  // Pending layout events run first, so that sizes are final when the texts are measured. An entry
  // reads like "onboarding 3 · " followed by the fault.
  void check(QWidget* window, const QString& screen) {
    QCoreApplication::processEvents();
    for (const QString& fault : CutText::faults(window)) found.append(screen + " · " + fault);
  }
  // Selecting is all it takes to change the page. The wait runs the event loop for a fixed time
  // and does not check that the page has arrived, so a slower page needs a longer wait.
  void go(const QString& selection) {
    services->appState().setLastSelection(selection);
    QTest::qWait(150);
  }
  // Writes to the defaults directly, without a click on the control; the wait gives the views time
  // to follow the change.
  void flag(const char* key, bool value) {
    defaults->setValue(QString::fromLatin1(key), value);
    QTest::qWait(100);
  }

  // Gathered over the whole test, so a single run lists every fault found.
  QStringList found;
};

TEST_F(ScreensTextTest, NoTextIsCutWhereTheWindowHasRoom) {
  AppServices& s = startServices(ShellPlugins::services());
  MainWindow window(s);
  ShellPlugins::installViews(window.view());
  // Tool pages need the web engine's own program; here the tool card shows its stand-in.
  ToolWidget::webViewFactory() = nullptr;
  window.show();
  // The palette searches below should not run against an index that is still being built.
  waitForIndex(s.appState());
  const QString today = QStringLiteral("d:") + DailyNoteConfig::dayKey(QDate::currentDate());

  for (const QSize size : {QSize(MainWindow::fixedWidth, MainWindow::fixedHeight),
                           QSize(MainWindow::minWidth, MainWindow::minHeight)}) {
    window.resize(size);
    QTest::qWait(50);
    // If a minimum size kept the window larger than asked, the results would be filed under a size
    // that was never shown.
    ASSERT_EQ(window.size(), size);
    const QString at = QStringLiteral("%1×%2 ").arg(size.width()).arg(size.height());

    go("start");
    check(&window, at + "start");
    DashboardStore::shared()->setEditing(true);
    QTest::qWait(100);
    check(&window, at + "start bearbeiten");
    // The store is shared, so editing left on would also change the plain "start" screen in the
    // round for the smaller size.
    DashboardStore::shared()->setEditing(false);

    const std::pair<PaletteMode, QString> palettes[] = {{PaletteMode::switcher, ""},
                                                        {PaletteMode::switcher, "web"},
                                                        {PaletteMode::search, "#wichtig"},
                                                        {PaletteMode::search, "Kunde"},
                                                        {PaletteMode::commands, ""}};
    for (const auto& [mode, query] : palettes) {
      s.palette().show(mode, query);
      QTest::qWait(200);
      check(&window, at + "palette " + query);
    }
    // The loop changes mode and query while the palette stays open; only here is it closed, so
    // that it does not lie over the pages that follow.
    s.palette().setPresented(false);

    for (const NotePageStyle style :
         {NotePageStyle::column, NotePageStyle::paper, NotePageStyle::notebook}) {
      settings->setNotePageStyle(style);
      go("p:shopify-relaunch");
      check(&window, at + "seite " + toRaw(style));
    }
    // Back to the column style, in which the remaining pages are checked.
    settings->setNotePageStyle(NotePageStyle::column);
    for (const QString& page : {QStringLiteral("p:kundenportal"), today, QStringLiteral("graph"),
                                QStringLiteral("tools"), QStringLiteral("conflicts")}) {
      go(page);
      check(&window, at + page);
    }
    go("graph");
    for (const char* key :
         {"graphPanelOpen", "graphPanelFilter", "graphPanelDisplay", "graphPanelForces"})
      flag(key, true);
    check(&window, at + "graph-einstellungen");
    flag("graphPanelOpen", false);
    // The flag is set while the graph page is still up, so the project page opens with the local
    // graph already switched on. The outline below works the same way.
    flag("localGraphOpen", true);
    go("p:shopify-relaunch");
    check(&window, at + "graph-lokal");
    flag("localGraphOpen", false);
    flag("outlineOpen", true);
    go("p:kundenportal");
    check(&window, at + "gliederung");
    flag("outlineOpen", false);
  }

  // The conflict card as the sync page shows it, beside the sidebar.
  for (const int width : {MainWindow::fixedWidth - 230, MainWindow::minWidth - 230}) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->addWidget(new ConflictCard(
        "P", "Testhandy", {"vododi/kunde", "Kunde", "eins\nzwei\n", "eins\nZWEI\n", "", "", {}},
        {}));
    // The stretch takes up the spare height, so the card is measured at its natural height and not
    // pulled out to 500.
    column->addStretch(1);
    host.resize(width, 500);
    host.show();
    check(&host, QStringLiteral("konflikt %1").arg(width));
  }

  // The settings window, every tab.
  {
    QWidget* settingsWindow = s.makeSettingsView();
    auto* view = qobject_cast<SettingsView*>(settingsWindow);
    ASSERT_TRUE(view);
    view->show();
    for (SettingsTab tab : SettingsTabs::all()) {
      view->setTab(tab);
      check(view, "einstellungen " + SettingsTabs::toRaw(tab));
    }
    // The view was handed over without a parent that would delete it, so the test does.
    delete settingsWindow;
  }

  // Onboarding, steps 0 to 5, at the screenshot's window size.
  for (int step = 0; step <= 5; ++step) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    // Default margins would take room from the step and could report cuts that the bare window
    // does not have.
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(s.makeOnboardingView(step));
    host.setFixedSize(560, 760);
    host.show();
    check(&host, QStringLiteral("onboarding %1").arg(step));
  }

  // The quick-capture panel and the meeting note in a window of its own.
  ASSERT_TRUE(s.toggleCapture);
  s.toggleCapture();
  QTest::qWait(100);
  const auto panel = ShotsImage::capturePanel();
  // The lookup returns either a widget or an error, and std::get on the wrong alternative throws,
  // so the kind is asserted first.
  ASSERT_TRUE(std::holds_alternative<QWidget*>(panel));
  check(std::get<QWidget*>(panel), "schnellerfassung");
  std::get<QWidget*>(panel)->hide();

  ASSERT_TRUE(s.openFiles);
  s.openFiles({home() + "/" + ShotsSetup::meetingName}, ExternalFileMode::window);
  QTest::qWait(200);
  const auto file = ShotsImage::fileWindow();
  ASSERT_TRUE(std::holds_alternative<QWidget*>(file));
  std::get<QWidget*>(file)->resize(800, 400);
  check(std::get<QWidget*>(file), "datei");
  std::get<QWidget*>(file)->close();

  EXPECT_EQ(found, QStringList()) << found.join("\n").toStdString();
}
