#pragma once

#include <QMainWindow>

// The main window ("main"); its content is the page router of the sidebar and pages.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};
