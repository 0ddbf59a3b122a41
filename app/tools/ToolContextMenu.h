#pragma once

#include <QMenu>
#include <QString>

#include "core/tools/Tools.h"

class AppState;

// The context menu of one tool, on the workshop's tiles and the sidebar's tool rows:
// "Terminal öffnen", "Im Dateimanager zeigen", then "In den Papierkorb" (no confirmation).
class ToolContextMenu : public QMenu {
  Q_OBJECT
 public:
  ToolContextMenu(AppState& state, const Tool& tool, QWidget* parent = nullptr);
  // Appends the same three items to an existing menu (the sidebar's own menu).
  static void append(QMenu& menu, AppState& state, const Tool& tool);
};

// Shows the entry in the desktop's file manager, selected where the file manager can
// (org.freedesktop.FileManager1.ShowItems), else opens the folder that holds it.
void showInFileManager(const QString& path);
// Where the file manager is asked to go; a test replaces it.
void setFileManagerOpener(std::function<void(const QString& path)> opener);
