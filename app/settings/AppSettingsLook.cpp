#include "app/settings/AppSettings.h"
#include "app/look/Look.h"

// How the settings become the look on screen; the work is done by the theme code.

void AppSettings::applyToTheme() { Look::apply(*this); }

void AppSettings::applyAppIcon() { Look::applyAppIcon(appearance()); }
