#pragma once

#include <QIcon>
#include <QObject>
#include <QList>
#include <QPointer>
#include <memory>

class AppServices;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tray icon, kept as long as the application runs: a left click shows the application,
// or hides its windows (main window, document windows, panels; never the icon's own) when
// the main window is the active one, and the next click brings them back; its menu offers
// "Öffnen", "Einstellungen…" and "Beenden". Without a tray the application still runs on
// when the window closes, and the status line says so once.
class StatusItemController final : public QObject {
  Q_OBJECT
 public:
  static const QString noTrayMessage;

  // `trayAvailable` empty: ask the desktop.
  explicit StatusItemController(AppServices& services,
                                std::optional<bool> trayAvailable = std::nullopt,
                                QObject* parent = nullptr);
  ~StatusItemController() override;

  // Redraws the icon.
  void update();
  bool available() const { return m_tray != nullptr; }
  QSystemTrayIcon* trayIcon() const { return m_tray.get(); }
  QMenu* menu() const { return m_menu.get(); }
  // What a left click does.
  void toggleApplication();

  // "MenuBarIcon" from the resources, or the checklist symbol when it cannot be loaded.
  static QIcon icon();

 private:
  AppServices& m_services;
  // The windows the last hiding click hid, shown again by the next showing one.
  QList<QPointer<QWidget>> m_hidden;
  std::unique_ptr<QMenu> m_menu;
  std::unique_ptr<QSystemTrayIcon> m_tray;
};
