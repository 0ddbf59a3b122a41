#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/state/AppState.h"
#include "app/state/SettingsNavigation.h"

class AppServices;
class AppSettings;
class InkLabel;
#include <QFileDialog>
class QStackedWidget;
class SettingsSidebar;

// The settings window: the eight tabs in a list on the left, the chosen tab's form on the
// right, 780 × 600. The window keeps no preferences of its own: every control writes its
// setting at once. A tab's form is built the first time it is shown and then stays; look
// changes restyle it in place and setting changes re-read its values.
//
// Opening on a tab: whoever wants a tab writes it to the settings navigation; the window
// takes a pending request over when it is shown, or at once while shown, and clears it.
class SettingsView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int windowWidth = 780;
  static constexpr int windowHeight = 600;
  static constexpr int sidebarWidth = 190;

  explicit SettingsView(AppServices& services, QWidget* parent = nullptr);
  ~SettingsView() override;

  AppServices& services() const { return m_services; }
  AppSettings& settings() const;

  SettingsTab tab() const { return m_tab; }
  void setTab(SettingsTab tab);
  // The form of a tab, once it was shown; none before.
  QWidget* page(SettingsTab tab) const { return m_pages.value(int(tab)); }
  // The scroll area around the shown tab's form.
  QWidget* scrollArea() const;
  SettingsSidebar* sidebar() const { return m_sidebar; }
  InkLabel* heading() const { return m_heading; }
  // "Tamblix! " and the application's version, when it has one.
  static QString versionLine();

  // The three folder choosers of the storage tab: a directory dialog over the window; a
  // chosen folder's plain path goes to the setting, cancel changes nothing.
  enum class Folder { vault, mainPad, folderRoot };
  void chooseFolder(Folder which);
  QFileDialog* folderDialog() const { return m_folderDialog; }

  // The library migration started from the storage tab; kept while the window lives.
  bool migrating() const { return m_migrating; }
  const std::optional<AppState::LibraryMigrationOutcome>& migrationOutcome() const {
    return m_migrationOutcome;
  }
  // Pauses phone sync, moves the library, stores the outcome and starts sync again or
  // keeps it stopped by the setting (also when the window is gone by then).
  void startMigration();

 signals:
  void tabChanged(SettingsTab tab);
  void migrationChanged();
  // The window is being closed (hidden): fields commit what they hold.
  void closing();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void consumeRequestedTab();
  QWidget* buildPage(SettingsTab tab);

  AppServices& m_services;
  SettingsTab m_tab = SettingsTab::design;
  SettingsSidebar* m_sidebar;
  InkLabel* m_heading;
  QStackedWidget* m_stack;
  QHash<int, QWidget*> m_pages;    // the forms
  QHash<int, QWidget*> m_scrolls;  // their scroll areas
  QPointer<QFileDialog> m_folderDialog;
  bool m_migrating = false;
  std::optional<AppState::LibraryMigrationOutcome> m_migrationOutcome;
};

// The tab list: one row per tab; a click or Up/Down on the focused list picks a tab.
class SettingsSidebar : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsSidebar(SettingsView& view);
  // The rectangle of a tab's row.
  QRect rowRect(SettingsTab tab) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  SettingsView& m_view;
};
