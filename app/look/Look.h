#pragma once

#include <QIcon>
#include <QPalette>

#include "app/settings/SettingEnums.h"
#include "app/look/Theme.h"

class AppSettings;

// Turns the settings into the look of the running application: the current look that views
// draw with, the palette and style of the standard widgets, and the application icon of the
// appearance. Installed once at start as the settings' look applier (followSettings), so it
// runs after every look change.
namespace Look {

// The current look the settings describe; surfaces and the document look come from the
// applied design preset, if any.
LookPalette paletteFrom(const AppSettings& settings);

// The standard widgets' palette for a look (Fusion style), so they follow light, beige and
// dark.
QPalette qtPalette(const LookPalette& look);

// Rebuilds the current look from the settings, sets the application's style, palette and
// icon, then announces the change (views repaint, terminals re-apply their colours).
// Without an application object only the current look is rebuilt.
void apply(const AppSettings& settings);

// Makes `apply` the settings' look applier, so every settings object applies its look at
// construction and after each look change. Called once at start, with the other process
// hooks (ShellPlugins::installProcessHooks).
void followSettings();

// The application icon of an appearance; null when its resource is missing.
QIcon appIcon(Appearance appearance);

// Shows the icon of the appearance as the application's window icon; a missing icon leaves
// the current one.
void applyAppIcon(Appearance appearance);

}  // namespace Look
