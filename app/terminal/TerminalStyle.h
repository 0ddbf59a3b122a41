#pragma once

#include <QColor>
#include <QFont>

#include "app/look/Theme.h"

class AppSettings;

// The terminal's colours and font, computed afresh from the terminal settings and the look
// each time they are read. The one-argument forms read the shared settings and the current
// look.
namespace TerminalStyle {

QColor caret(const AppSettings& settings, const LookPalette& look);
QColor foreground(const AppSettings& settings, const LookPalette& look);
// May be translucent (the light looks' ink at about 4 %): see shownBackground.
QColor background(const AppSettings& settings, const LookPalette& look);
// The background as it appears: composited over the page colour of the look.
QColor shownBackground(const AppSettings& settings, const LookPalette& look);
// Black or white, judged against the shown background.
QColor headerInk(const AppSettings& settings, const LookPalette& look);
// The caret colour at 30 %.
QColor selection(const AppSettings& settings, const LookPalette& look);
// The configured family (weight regular), else the system's monospaced font, at the size.
QFont font(const AppSettings& settings);

QColor caret();
QColor foreground();
QColor background();
QColor shownBackground();
QColor headerInk();
QColor selection();
QFont font();

}  // namespace TerminalStyle
