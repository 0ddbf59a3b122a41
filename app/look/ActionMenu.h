#pragma once

#include <QColor>
#include <QMenu>

// A menu that shows actions carrying the property "destructive" (true) in the system red,
// as the platform shows a destructive menu role.
class ActionMenu : public QMenu {
  Q_OBJECT
 public:
  using QMenu::QMenu;
  static QColor destructiveColor();

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
