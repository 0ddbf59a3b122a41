#pragma once

#include <QMainWindow>

class AppServices;
class MainWindowView;

// The main window ("main", "Tamblix!"): the menu bar and, as its content, MainWindowView.
// Closing it hides it; the application keeps running (tray icon, hot key) and brings it
// back through AppServices::showMainWindow. It keeps its geometry under
// "mainWindowGeometry" when it closes and when the application quits; unless the settings
// allow resizing, it is 1100 × 720.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int minWidth = 760;
  static constexpr int minHeight = 520;
  static constexpr int fixedWidth = 1100;
  static constexpr int fixedHeight = 720;

  explicit MainWindow(AppServices& services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The main window as the other windows find it: the first top-level window whose name
  // contains "main" (a test's stand-in included); none when there is none.
  static QWidget* find();

  MainWindowView& view() const { return *m_view; }
  // The size policy: resizable from 760 × 520 when the settings allow it; otherwise
  // 1100 × 720 (a window off by more than one point is resized, keeping its top-left
  // corner, then centred). A full-screen window keeps its size.
  void applyWindowResizability();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  void restoreGeometryFromDefaults();
  void saveGeometryToDefaults();

  AppServices& m_services;
  MainWindowView* m_view;
};
