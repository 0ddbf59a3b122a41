/*
 * Gives five of the settings tabs a blank form: each function returns a new SettingsPage without
 * parent or sections, ignoring the view.
 */
#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"

namespace SettingsPages {
QWidget* behavior(SettingsView&) { return new SettingsPage; }
QWidget* start(SettingsView&) { return new SettingsPage; }
QWidget* ai(SettingsView&) { return new SettingsPage; }
QWidget* terminal(SettingsView&) { return new SettingsPage; }
QWidget* sync(SettingsView&) { return new SettingsPage; }
}  // namespace SettingsPages
