/*
 * Checks the tray item in both situations: started as a plug-in on a platform without a tray,
 * where it leaves a start message instead, and built by hand with the tray declared present, where
 * its menu and left click are driven directly.
 */
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app/shell/ShellPlugins.h"
#include "app/shell/StatusItemController.h"
#include "tests/app/state/AppServicesFixture.h"

using StatusItemControllerTest = AppServicesFixture;

TEST_F(StatusItemControllerTest, WithoutATrayTheStatusLineSaysSoOnce) {
  // The offscreen platform has no tray, like a desktop without one.
  startServices(ShellPlugins::services());
  auto* item = services->service<StatusItemController>();
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->available());
  EXPECT_TRUE(startMessage.value_or("").contains("Tamblix! läuft weiter"));
  // The reload hook redraws without a tray as well.
  services->appState().reload();
}

TEST_F(StatusItemControllerTest, TheMenuAndTheLeftClick) {
  AppServices& s = startServices();
  // Passing the flag in lets the menu and the click be tested although the platform has no tray.
  StatusItemController item(s, /*trayAvailable=*/true);
  ASSERT_TRUE(item.menu());
  QStringList titles;
  for (QAction* a : item.menu()->actions()) titles.append(a->isSeparator() ? "—" : a->text());
  EXPECT_EQ(titles, (QStringList{"Öffnen", "Einstellungen…", "—", "Beenden"}));
  EXPECT_FALSE(StatusItemController::icon().isNull());

  QWidget main;
  main.setObjectName("main");
  QWidget other;
  other.show();
  item.toggleApplication();  // closed: shows it
  EXPECT_TRUE(main.isVisible());
  main.activateWindow();
  // The next toggle hides the windows because the main one is active, so the activation must have
  // arrived first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  item.toggleApplication();  // active: every window goes
  EXPECT_FALSE(main.isVisible());
  EXPECT_FALSE(other.isVisible());
  item.toggleApplication();
  EXPECT_TRUE(main.isVisible());

  int settings = 0;
  s.openSettingsAction = [&] { ++settings; };
  // Entry 1 is "Einstellungen…" in the list above. The action was set after the item was built, so
  // the menu has to look it up when triggered.
  item.menu()->actions().at(1)->trigger();
  EXPECT_EQ(settings, 1);
}
