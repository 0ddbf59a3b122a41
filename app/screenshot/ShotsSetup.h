#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <optional>

#include "app/screenshot/DemoContent.h"

// The screenshot mode's preparation, run first in main() before the application object:
// it writes the demo vault and the meeting note into the output folder, points the state
// file and the preference file there, and lays the demo settings over the preferences.
// The user's own preference file, state file and keychain are never read or written.
namespace ShotsSetup {

using Environment = QMap<QString, QString>;

// ---- Values read from the environment --------------------------------------------------
// A number written over the whole text: no blanks around it, nothing after it, finite.
std::optional<double> number(const QString& text);
// VELLASTRO_SHOTS_SIDEBAR: its number, else 230.
double sidebarWidth(const std::optional<QString>& value);
// VELLASTRO_SHOTS_WINDOW: "width" x "height" in points (pieces that are no number are
// dropped); 960 × 600 unless exactly two finite, positive numbers remain.
QSizeF windowSize(const std::optional<QString>& value);
// VELLASTRO_SHOTS_HOLD: seconds, a finite number ≥ 0; anything else is no hold.
std::optional<double> hold(const std::optional<QString>& value);

// ---- Demo settings ------------------------------------------------------------------------
// The 26 demo settings in their order, typed as the preference store keeps them.
QList<QPair<QString, QVariant>> demoSettings(const Environment& environment,
                                             const QString& demoFolder);
// The navigation the main window opens on: VELLASTRO_SHOTS_SELECT, else the demo project.
QString selection(const Environment& environment);

// ---- Output folder ----------------------------------------------------------------------
inline const QString demoName = QStringLiteral("demo");
inline const QString meetingName = QStringLiteral("Meeting-Notizen.md");
// Names the folder the mode may replace; written by the mode into the output folder.
inline const QString markerName = QStringLiteral(".tamblix-shots");

// Why the output folder may not be used, or none: it is "/" or the home folder, or its
// "demo" is something the mode did not make (a link, a file, a folder without the marker).
std::optional<QString> refusal(const QString& outputDir, const QString& home);
// Replaces the demo folder with `files` and writes the meeting note; the refusal, if any,
// and then nothing is deleted or written. Other write failures are ignored: the run fails
// later at the screen that misses a file.
std::optional<QString> writeFiles(const QString& outputDir, const QString& home,
                                  const DemoContent::Files& files);

// ---- The process -------------------------------------------------------------------------
// With VELLASTRO_SHOTS set: writes the files, sets VELLASTRO_STATE and TAMBLIX_DEFAULTS,
// fills the volatile layer of the standard preference store and writes "lastSelection".
// Picks the offscreen platform when there is no display. The error line's reason when the
// output folder was refused (the caller prints it and exits 1); none otherwise.
std::optional<QString> prepareIfNeeded();

// One plain line to the screenshot log and to stderr; never used as a format.
void report(const QString& line);

}  // namespace ShotsSetup
