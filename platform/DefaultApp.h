#pragma once

#include <QString>

// The desktop's default application for Markdown files, asked and set through xdg-mime (the
// freedesktop association lists in the XDG folders). Only an installed copy can be the default:
// one whose "tamblix.desktop" in an XDG applications folder starts this very executable.
// Main thread; each call waits for xdg-mime (a few milliseconds, at most a few seconds).
namespace DefaultApp {

// The desktop file's name, as the association lists spell it.
inline constexpr const char* desktopFile = "tamblix.desktop";

// True when a "tamblix.desktop" in the XDG applications folders names this executable.
bool isInstalled();

// True when this copy is installed and xdg-mime names "tamblix.desktop" the default for
// text/markdown; false whenever it cannot tell.
bool isDefault();

// Makes "tamblix.desktop" the default for text/markdown, then text/x-markdown, stopping at the
// first failure. Empty on success and when not installed (nothing is done then); else one
// German line for the settings window.
QString makeDefault();

}  // namespace DefaultApp
