#pragma once

#include <QPointer>
#include <QWidget>

#include "core/text/Clock.h"

class AppState;
class DashboardStore;
class UserDefaults;

// What the start page's widgets read and write besides their own card: the application
// state, the layout store, the preference store the lists of pins and recent notes live in,
// the clock that says which day it is and the window that the widgets' dialogs belong to.
// The start board fills it once; tests fill it with their own parts.
struct WidgetEnv {
  AppState* state = nullptr;
  DashboardStore* store = nullptr;
  UserDefaults* defaults = nullptr;
  Clock now = systemClock();
  QPointer<QWidget> dialogParent;  // the main window; none: the dialog's own window

  QDateTime today() const { return now ? now() : QDateTime::currentDateTime(); }
};
