#pragma once

#include <QString>
#include <functional>
#include <optional>

// Default folders of the storage settings, relative to the home folder, and the two
// rules that keep an existing user on an earlier default.
namespace StorageDefaults {

inline const QString folderRoot = QStringLiteral("Documents/Tamblix");
inline const QString legacyFolderRoot = QStringLiteral("Documents/Tamblo");
inline const QString legacyPagesDir = QStringLiteral("root/notizvododi");

using ExistsTest = std::function<bool(const QString& path)>;

// With no stored library folder: the earlier default when it exists.
std::optional<QString> pinnedFolderRoot(const QString& home, const std::optional<QString>& stored,
                                        const ExistsTest& exists);
// With no stored pages folder: the earlier one when it holds a main pad or a board page.
std::optional<QString> pinnedPagesDir(const QString& home, const std::optional<QString>& stored,
                                      const ExistsTest& exists);

}  // namespace StorageDefaults
