#include "app/state/AppServices.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include "app/settings/AppSettings.h"
#include "app/state/PaletteState.h"
#include "app/state/RequestHub.h"
#include "platform/UserDefaults.h"

namespace {

AppServices* g_shared = nullptr;

}  // namespace

AppServices::AppServices(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
  g_shared = this;
  auto runPlugins = [this](Step step) {
    for (const Plugin& plugin : m_options.plugins)
      if (plugin.step == step && plugin.plug) plugin.plug(*this);
  };

  m_hotkeyManager = new HotkeyManager(
      m_options.hotkeyBackend ? m_options.hotkeyBackend() : std::unique_ptr<GlobalHotkey>(), this);
  m_settingsNavigation = new SettingsNavigation(this);
  m_palette = new PaletteState(this);
  m_palette->showMainWindow = [this] { showMainWindow(); };

  // Loads the configuration, the state file and the projects, runs the daily reset,
  // reloads and starts watching the vault.
  m_appState = new AppState(m_options.state, this);
  m_appState->onShowMainWindow = [this] { showMainWindow(); };
  if (m_options.state.now) defaults().setClock(m_options.state.now);
  // Failed saves of the settings are said at most once a minute.
  connect(&defaults(), &UserDefaults::saveFailed, m_appState,
          [state = m_appState](const QString& message) { state->setStatusMessage(message); });

  runPlugins(Step::captureController);

  // The hot key toggles the capture panel; a combination it cannot have is told once.
  m_hotkeyManager->onTrigger = [this] {
    if (toggleCapture) toggleCapture();
  };
  m_hotkeyManager->report = [state = m_appState](const QString& message) {
    if (state) state->setStatusMessage(message);
  };
  AppSettings& s = settings();
  m_hotkeyManager->apply(s.captureHotkey());
  s.onHotkeyChanged = [this] { m_hotkeyManager->apply(settings().captureHotkey()); };

  runPlugins(Step::fileOpener);
  runPlugins(Step::syncCoordinator);

  QPointer<AppState> state = m_appState;
  s.onStorageChanged = [this, state] {
    if (state) state->applyStorageSettings();
    if (syncStorageChanged) syncStorageChanged();
  };
  s.onSyncChanged = [this] {
    if (settings().syncEnabled()) {
      if (startSync) startSync();
    } else if (stopSync) {
      stopSync();
    }
  };
  s.onTerminalFontChanged = [this] {
    if (applyTerminalTheme) applyTerminalTheme();
  };
  s.onSyncChanged();

  runPlugins(Step::statusItem);
  runPlugins(Step::services);

  // A settings file that was damaged, cannot be read or cannot be saved outweighs any other
  // line of the start.
  if (const QString line = defaults().startMessage(); !line.isEmpty())
    m_appState->setStatusMessage(line);
}

AppServices::~AppServices() {
  // The settings may live on; their callbacks must not reach a dead container.
  AppSettings& s = settings();
  s.onHotkeyChanged = nullptr;
  s.onStorageChanged = nullptr;
  s.onSyncChanged = nullptr;
  s.onTerminalFontChanged = nullptr;
  if (m_appState) {
    m_appState->onShowMainWindow = nullptr;
    m_appState->onReloaded = nullptr;
  }
  // Services go before the state they were built over.
  for (const QPointer<QObject>& service : std::as_const(m_services)) delete service.data();
  m_services.clear();
  if (g_shared == this) g_shared = nullptr;
}

AppServices* AppServices::shared() { return g_shared; }

RequestHub& AppServices::requests() const { return RequestHub::instance(); }

AppSettings& AppServices::settings() const {
  return m_options.state.settings ? *m_options.state.settings : AppSettings::shared();
}

UserDefaults& AppServices::defaults() const {
  return m_options.state.defaults ? *m_options.state.defaults : UserDefaults::standard();
}

namespace {
AppServices::MainWindowFinder g_findMainWindow = nullptr;
}

void AppServices::setMainWindowFinder(MainWindowFinder finder) { g_findMainWindow = finder; }

void AppServices::showMainWindow() {
  if (QWidget* w = g_findMainWindow ? g_findMainWindow() : nullptr) {
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
    return;
  }
  if (openMainWindow) openMainWindow();
}

void AppServices::showSettings(std::optional<SettingsTab> tab) {
  if (tab) m_settingsNavigation->setRequested(tab);
  if (openSettingsAction) openSettingsAction();
}

bool AppServices::quit(QuitReason reason) {
  if (m_quitting) return true;
  const QStringList unsaved = m_appState->flushEditors();
  if (!unsaved.isEmpty() && reason == QuitReason::user) {
    // The editor's failed save names the file and the error; keep such a line.
    const QString current = m_appState->statusMessage().value_or(QString());
    if (std::none_of(unsaved.begin(), unsaved.end(), [&current](const QString& path) {
          return current.contains(QFileInfo(path).fileName());
        }))
      m_appState->setStatusMessage(QStringLiteral("Nicht beendet: ") + unsaved.join(u", ") +
                                   QStringLiteral(" konnte nicht gespeichert werden."));
    return false;
  }
  m_quitting = true;
  for (const auto& hook : std::as_const(m_quitHooks))
    if (hook) hook();
  emit quitting();
  // exit, not quit: quit asks every window to close first, and a window that may not close
  // (the onboarding sheet) would cancel a quit whose saving has already run.
  QCoreApplication::exit(0);
  return true;
}
