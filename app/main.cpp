#include <QApplication>
#include <QIcon>

#include "app/shell/MainWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tamblix"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tamblix!"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/app-icon.svg")));
  MainWindow window;
  window.show();
  return app.exec();
}
