#include "app/AppSettings.h"

// How the settings become the look on screen. Until the theme code takes this over, the
// settings only persist; nothing is drawn from them here.

void AppSettings::applyToTheme() { applyAppIcon(); }

void AppSettings::applyAppIcon() {}
