#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <optional>

#include "app/settings/SettingEnums.h"

// PostScript names of a family's faces; regular and bold always exist.
struct AppFontFaces {
  std::optional<QString> light;
  QString regular;
  std::optional<QString> medium;
  std::optional<QString> semibold;
  QString bold;
  std::optional<QString> italic;
  std::optional<QString> boldItalic;

  // The face for a weight and slant. A missing medium falls back to regular, a missing
  // semibold to bold, a missing light to regular; a missing italic to the upright rule.
  QString name(int weight, bool italic) const;

  bool operator==(const AppFontFaces&) const = default;
};

namespace Typography {

// The family's faces; nothing for `system`.
std::optional<AppFontFaces> faces(AppFont family);

// Named weights stay as they are; any other weight counts as regular.
QFont::Weight nsWeight(int weight);

// Registers the bundled font files on first use; the number of files found.
int registration();
// Registers every ".ttf" and then ".otf" file of a folder; the number of files found.
int registerFontFiles(const QString& folder);
// Whether a registered font file carries the face of that PostScript name.
bool canLoad(const QString& postScriptName);

// The family's font for views (upright) and for the text system. A family without faces,
// or a face that is not available, gives the system font of that size and weight; the
// system fallback ignores `italic`.
QFont font(AppFont family, double pointSize, int weight);
QFont nsFont(AppFont family, double pointSize, int weight, bool italic);
QFont systemFont(double pointSize, int weight);

// The PostScript name of the face a font resolves to; empty when it cannot be told.
QString postScriptName(const QFont& font);

}  // namespace Typography
