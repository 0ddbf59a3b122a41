/*
 * Recolours the text roles of an item's style option, after QMenu has filled it in, for enabled
 * actions marked destructive; disabled ones keep the colours QMenu chose.
 */
#include "app/look/ActionMenu.h"

#include <QStyleOptionMenuItem>

#include "app/look/Theme.h"

QColor ActionMenu::destructiveColor() {
  return Theme::palette().isLight ? QColor(255, 59, 48) : QColor(255, 69, 58);
}

void ActionMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  if (!action || !action->property("destructive").toBool() || !action->isEnabled()) return;
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
    option->palette.setColor(role, destructiveColor());
}
