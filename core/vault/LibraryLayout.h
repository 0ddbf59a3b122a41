#pragma once

#include <QString>

#include "core/text/Files.h"
#include "core/vault/VaultConfig.h"

// Names of the storage layouts and the marker that makes a folder library structured
// (projects in "Projekte", each project note named after its folder).
namespace LibraryLayout {

inline const QString projectsDirName = QStringLiteral("Projekte");
inline const QString vaultProjectsDirName = QStringLiteral("Projects");
inline const QString legacyVododiName = QStringLiteral("Vododi.md");
inline const QString appDirName = QStringLiteral(".tamblix");
inline const QString vaultPagesDirName = QStringLiteral("Tamblix");

// Name of a folder project's note when it has no "Vododi.md".
QString vododiName(const QString& folder, StorageLayout layout);

// root/.tamblix/library.json
QString markerURL(const QString& root);
// Anything at the marker's path makes the library structured; its content is not read.
bool isStructured(const QString& root);
// Creates the hidden folder and writes the marker atomically, replacing an older one.
Files::WriteResult writeMarker(const QString& root);
// True when setting the folder up as a structured library cannot strand any content:
// no sub-folder and no note other than a blank "Main.md". A missing folder is fresh.
bool isFreshForLibrary(const QString& root);
// True when the file reads as UTF-8 and holds only whitespace and line breaks.
bool isBlankFile(const QString& path);

}  // namespace LibraryLayout
