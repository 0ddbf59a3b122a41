/*
 * Starts the service container with test plug-ins and hooks and checks how it wires them to the
 * settings, the quit sequence, windows and the request hub. The settings belong to the fixture and
 * outlive the container, so hooks the container places on them must be removed when it goes. Tests
 * observe through counters and lists captured by reference, and through guarded pointers that turn
 * null when their object dies. A message shown at start is moved aside by the fixture, so a status
 * message seen later comes from the test's own steps.
 */
#include <QWidget>

#include "app/state/PaletteState.h"
#include "app/state/RequestHub.h"
#include "core/text/Files.h"
#include "tests/app/state/AppServicesFixture.h"

namespace {

// A plugged-in service of the tests.
class Probe : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
};

}  // namespace

using AppServicesTest = AppServicesFixture;

TEST_F(AppServicesTest, PluginsJoinAtTheirStepsAndSyncFollowsTheSetting) {
  QStringList steps;
  int started = 0, stopped = 0, storage = 0, theme = 0;
  // Builds a plug-in that notes its name when it runs. The name is captured by value because the
  // returned callback outlives this call; the list is shared by reference.
  auto record = [&](AppServices::Step step, const char* name) {
    return AppServices::Plugin{step, [&steps, name](AppServices& s) {
                                 // The state exists before any plug-in runs.
                                 EXPECT_FALSE(s.appState().config().vaultRoot.isEmpty());
                                 steps.append(name);
                               }};
  };
  // Listed in the reverse of the expected order, so the result can come from the step values alone
  // and not from the order of the list.
  QList<AppServices::Plugin> plugins{
      record(AppServices::Step::services, "services"),
      record(AppServices::Step::statusItem, "statusItem"),
      {AppServices::Step::syncCoordinator,
       [&](AppServices& s) {
         steps.append("sync");
         // The plug-in just fills in the container's hooks. The container calls them later, which
         // is why the stop is counted once right after start.
         s.startSync = [&] { ++started; };
         s.stopSync = [&] { ++stopped; };
         s.syncStorageChanged = [&] { ++storage; };
         s.applyTerminalTheme = [&] { ++theme; };
       }},
      record(AppServices::Step::fileOpener, "fileOpener"),
      record(AppServices::Step::captureController, "capture"),
  };
  startServices(plugins);
  EXPECT_EQ(steps, (QStringList{"capture", "fileOpener", "sync", "statusItem", "services"}));
  // Sync off at start: stopped once, never started.
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(started, 0);

  settings->setSyncEnabled(true);
  EXPECT_EQ(started, 1);
  settings->setSyncEnabled(false);
  EXPECT_EQ(stopped, 2);
  // Stops the test here if the hook is missing, before the next line would call an empty function.
  ASSERT_TRUE(settings->onStorageChanged);
  settings->onStorageChanged();
  EXPECT_EQ(storage, 1);
  settings->onTerminalFontChanged();
  EXPECT_EQ(theme, 1);

  // Nothing of the container is called once it is gone.
  services.reset();
  // The settings are still alive at this point, and a hook left on them would reach into the
  // destroyed container.
  EXPECT_FALSE(settings->onSyncChanged);
  EXPECT_FALSE(settings->onStorageChanged);
}

TEST_F(AppServicesTest, InstalledServicesAreFoundByClassAndDieWithTheContainer) {
  QPointer<Probe> probe;
  AppServices& s = startServices(
      {{AppServices::Step::services, [&](AppServices& c) { probe = c.install(new Probe); }}});
  EXPECT_EQ(AppServices::shared(), &s);
  EXPECT_EQ(s.service<Probe>(), probe.data());
  // A second one of the class replaces the first.
  Probe* second = s.install(new Probe);
  // Checked without running the event loop in between, so the replaced service must be deleted at
  // once and not through deleteLater().
  EXPECT_TRUE(probe.isNull());
  EXPECT_EQ(s.service<Probe>(), second);
  // The raw pointer cannot tell whether its object still exists; the guarded one can, after the
  // reset.
  QPointer<Probe> alive = second;
  services.reset();
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(AppServices::shared(), nullptr);
}

TEST_F(AppServicesTest, QuitSavesPendingEditorsBeforeTheQuitHooks) {
  AppServices& s = startServices();
  const QString path = vault.path("Privat.md");
  auto buffer = std::make_shared<EditorBuffer>(path, "getippt, noch nicht gespeichert\n");
  // Captures a raw pointer because the buffer owns this callback: a shared pointer inside it would
  // keep the buffer alive for good.
  buffer->onFlush = [b = buffer.get()] { Files::writeText(b->filePath(), b->text()); };
  s.appState().registerEditorBuffer(buffer);
  QString seenByHook;
  // Reads the file back from disk, so the hook finds the typed text only if the buffer was flushed
  // before it ran.
  s.addQuitHook([&] { seenByHook = Files::readText(path).value_or("fehlt"); });
  QSignalSpy quitting(&s, &AppServices::quitting);
  EXPECT_TRUE(s.quit(AppServices::QuitReason::user));
  EXPECT_EQ(seenByHook, "getippt, noch nicht gespeichert\n");
  EXPECT_EQ(quitting.count(), 1);
  testing_support::clearQuitRequest();
}

TEST_F(AppServicesTest, AFailedSaveKeepsAUserQuitOpenButNotASignal) {
  AppServices& s = startServices();
  auto buffer = std::make_shared<EditorBuffer>(vault.path("Privat.md"), "");
  // The text differs from the empty one the buffer was created with, and the flush below writes
  // nothing, so it is still unsaved after the attempt.
  buffer->setText("verloren?\n");  // typed, not yet written
  buffer->onFlush = [] {};          // the save fails
  s.appState().registerEditorBuffer(buffer);
  int hooks = 0;
  s.addQuitHook([&] { ++hooks; });
  // A refused quit must stop before the hooks run, because the program carries on afterwards. The
  // user is told which file could not be saved.
  EXPECT_FALSE(s.quit(AppServices::QuitReason::user));
  EXPECT_EQ(hooks, 0);
  EXPECT_TRUE(s.appState().statusMessage().value_or("").contains("Privat.md"));
  // The save fails again, but a signal goes through regardless. The hook count of one comes from
  // this second attempt.
  EXPECT_TRUE(s.quit(AppServices::QuitReason::signal));
  EXPECT_EQ(hooks, 1);
  testing_support::clearQuitRequest();
}

TEST_F(AppServicesTest, ShowMainWindowRaisesAClosedWindowOrCallsTheHook) {
  AppServices& s = startServices();
  int opened = 0;
  s.showMainWindow();  // no window and no hook: nothing happens
  s.openMainWindow = [&] { ++opened; };
  // Asking for the palette while no main window exists has to open one, hence the single call of
  // the hook.
  s.palette().show(PaletteMode::commands, "x");
  EXPECT_EQ(opened, 1);

  QWidget window;
  window.setObjectName("main-1");  // containment, not equality
  // The window exists but has not been shown yet. It must be found by its object name and made
  // visible, with the hook count staying at one.
  s.showMainWindow();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(opened, 1);
}

TEST_F(AppServicesTest, ShowSettingsRequestsOnlyAGivenTab) {
  AppServices& s = startServices();
  int opened = 0;
  s.openSettingsAction = [&] { ++opened; };
  s.showSettings(SettingsTab::sync);
  EXPECT_EQ(s.settingsNavigation().requested(), SettingsTab::sync);
  // Without a tab the settings still open, but the earlier request is left in place, so the tab
  // stays on sync.
  s.showSettings();
  EXPECT_EQ(s.settingsNavigation().requested(), SettingsTab::sync);
  EXPECT_EQ(opened, 2);
}

TEST_F(AppServicesTest, RequestsReachTheirReceivers) {
  AppServices& s = startServices();
  QSignalSpy subpage(&s.requests(), &RequestHub::addSubpageRequested);
  // Sent through the static accessor while the spy listens on the container's hub; the signal
  // arrives only if both are the same object.
  RequestHub::instance().requestAddSubpage("alpha");
  ASSERT_EQ(subpage.count(), 1);
  EXPECT_EQ(subpage.at(0).at(0).toString(), "alpha");
}

TEST_F(AppServicesTest, AHotKeyThatCannotBeGrabbedIsToldOnce) {
  AppServices& s = startServices();
  // The fixture supplies a hot key without a display, so the grab fails at start, and it saves the
  // resulting message before clearing it.
  EXPECT_EQ(startMessage,
            HotkeyManager::message(CaptureHotkey::optionSpace, GlobalHotkey::Status::noDisplay));
  EXPECT_TRUE(startMessage.value_or("").contains("tamblix --capture"));
  // Changing the setting applies the new combination; the same session is not told again.
  settings->setCaptureHotkey(CaptureHotkey::optionCommandN);
  // The new choice becomes current although it cannot be grabbed either. As the start message was
  // cleared, a message here would be a repeated one.
  EXPECT_EQ(s.hotkeyManager().current(), CaptureHotkey::optionCommandN);
  EXPECT_FALSE(s.appState().statusMessage());
}

#include "AppServicesTest.moc"
