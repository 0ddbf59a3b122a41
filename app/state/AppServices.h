#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/settings/SettingEnums.h"
#include "app/state/AppState.h"
#include "app/state/HotkeyManager.h"
#include "app/state/PaletteState.h"
#include "app/state/SettingsNavigation.h"

class QWidget;
class RequestHub;

// The one container of the application's long-lived services: it builds them in a fixed
// order, wires them to each other and to the settings, brings the main and the settings
// window forward and runs the quit steps. `main` builds exactly one after QApplication;
// tests build their own over a temporary vault. It dies before the application object.
//
// Services of other subsystems join through plug-ins (see `Plugin`): at its step of the
// construction a plug-in creates its service, hands it to `install()` (the container owns
// it from then on) and fills the hooks below that its service answers. Anyone reaches a
// service with `service<T>()`, which gives none until it is installed. The plug-ins that
// `main` uses are listed in app/shell/ShellPlugins.cpp: adding a service is one entry
// there plus, when the container's wiring calls it, one hook here.
class AppServices final : public QObject {
  Q_OBJECT
 public:
  // Where a plug-in joins the construction; the order is the order of the steps.
  enum class Step {
    captureController,  // after the application state; fills toggleCapture
    fileOpener,         // fills openFiles and presentOpenPanel
    syncCoordinator,    // fills startSync, stopSync and syncStorageChanged
    statusItem,         // the tray icon
    services,           // everything else: dashboard store, terminal registry, stores, …
  };
  struct Plugin {
    Step step;
    std::function<void(AppServices&)> plug;
  };

  struct Options {
    AppState::Options state;  // its settings and defaults are the container's as well
    QList<Plugin> plugins;
    // The hot key's connection; empty: one to the session's X display.
    std::function<std::unique_ptr<GlobalHotkey>()> hotkeyBackend;
  };

  // Builds every service in order, each plug-in at its step.
  explicit AppServices(Options options, QObject* parent = nullptr);
  ~AppServices() override;

  // The container that is alive (the most recent one built); none before and after.
  static AppServices* shared();

  // ---- Services ----------------------------------------------------------------------
  HotkeyManager& hotkeyManager() const { return *m_hotkeyManager; }
  AppState& appState() const { return *m_appState; }
  PaletteState& palette() const { return *m_palette; }
  SettingsNavigation& settingsNavigation() const { return *m_settingsNavigation; }
  RequestHub& requests() const;
  AppSettings& settings() const;
  UserDefaults& defaults() const;

  // Takes ownership of a plugged-in service (a QObject of a class with Q_OBJECT) and files
  // it under its class; a second service of the same class replaces the first.
  template <class T>
  T* install(T* service) {
    service->setParent(this);
    QObject* old = m_services.value(T::staticMetaObject.className());
    m_services.insert(T::staticMetaObject.className(), service);
    if (old && old != service) delete old;
    return service;
  }
  // The installed service of that class, or none.
  template <class T>
  T* service() const {
    return static_cast<T*>(m_services.value(T::staticMetaObject.className()).data());
  }

  // ---- Hooks that plugged-in services fill (each may stay empty) ---------------------
  // Who fills each: the plug-ins in app/shell/ShellPlugins.cpp, and the main window.
  // The global hot key and "--capture": show the capture panel, or hide it when visible.
  // Filled by the capture plug-in (CapturePanelController).
  std::function<void()> toggleCapture;
  // Opens outside Markdown files (absolute paths) in the given mode, or the configured one.
  // Filled by the outside-files plug-in (ExternalFileOpener), as is the next.
  std::function<void(const QStringList& paths, std::optional<ExternalFileMode> mode)> openFiles;
  // The file dialog of "Markdown-Datei öffnen…", opening what is chosen in that mode.
  std::function<void(std::optional<ExternalFileMode> mode)> presentOpenPanel;
  // Filled by the sync plug-in (SyncCoordinator).
  std::function<void()> startSync;
  std::function<void()> stopSync;
  std::function<void()> syncStorageChanged;
  // The terminals re-apply their font and colours; "Terminal ein/aus". Filled by the
  // terminal plug-in (TerminalSessions).
  std::function<void()> applyTerminalTheme;
  std::function<void()> toggleTerminalDrawer;
  // Brings the main window back when it was closed: filled by the main window (MainWindow)
  // while it lives.
  std::function<void()> openMainWindow;
  // Opens the settings window: filled by the settings-window plug-in (SettingsView).
  std::function<void()> openSettingsAction;
  // The settings window's content and the onboarding shown at a step (0 to 5), as widgets
  // a caller hosts in a window of its own (the screenshot run); filled by the plug-in that
  // makes those views (SettingsView, OnboardingView).
  std::function<QWidget*()> makeSettingsView;
  std::function<QWidget*(int step)> makeOnboardingView;
  // Run at quit, in the order added, after every editor has saved (the terminals end).
  void addQuitHook(std::function<void()> hook) { m_quitHooks.append(std::move(hook)); }

  // ---- Operations --------------------------------------------------------------------
  // How the container finds the main window (the shell knows it). Installed once at start
  // (ShellPlugins::installProcessHooks); without one, showMainWindow only calls
  // openMainWindow.
  using MainWindowFinder = QWidget* (*)();
  static void setMainWindowFinder(MainWindowFinder finder);
  // Raises the main window the finder gives, showing it again when it was closed; without
  // one, calls openMainWindow.
  void showMainWindow();
  // Requests the tab when one is given, then opens the settings window.
  void showSettings(std::optional<SettingsTab> tab = std::nullopt);

  enum class QuitReason { user, signal, sessionEnd };
  // Makes every editor save, then runs the quit hooks and ends the event loop. A user's
  // quit stops when a save failed (the status line says which); a signal or the end of the
  // session quits anyway, the editors keeping their text in their recovery copies.
  // True when the application is quitting.
  bool quit(QuitReason reason);

 signals:
  // The quit steps ran; the event loop ends next.
  void quitting();

 private:
  Options m_options;
  QPointer<HotkeyManager> m_hotkeyManager;
  QPointer<SettingsNavigation> m_settingsNavigation;
  QPointer<PaletteState> m_palette;
  QPointer<AppState> m_appState;
  QHash<QByteArray, QPointer<QObject>> m_services;
  QList<std::function<void()>> m_quitHooks;
  bool m_quitting = false;
};
