#include "app/shell/MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("Tamblix!"));
  resize(1100, 720);
}
