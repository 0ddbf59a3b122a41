#pragma once

class QWidget;
class SettingsView;

// The forms of the eight tabs; each is built once, the first time its tab is shown, and
// follows the settings and the look from then on.
namespace SettingsPages {

QWidget* design(SettingsView& view);
QWidget* font(SettingsView& view);
QWidget* storage(SettingsView& view);
QWidget* behavior(SettingsView& view);
QWidget* start(SettingsView& view);
QWidget* ai(SettingsView& view);
QWidget* terminal(SettingsView& view);
QWidget* sync(SettingsView& view);

}  // namespace SettingsPages
