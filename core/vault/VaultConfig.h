#pragma once

#include <QMap>
#include <QString>
#include <optional>

#include "core/vault/Project.h"

// How a vault is laid out. The first two are the application's own folder libraries,
// the last two lay out an existing notes vault.
enum class StorageLayout { libraryFlat, library, vaultMap, vaultFolders };

QString toRaw(StorageLayout layout);
template <typename E>
std::optional<E> fromRaw(const QString& raw);
// Exactly the four raw texts, case-sensitive.
template <>
std::optional<StorageLayout> fromRaw<StorageLayout>(const QString& raw);
// Projects are the folders under the projects root, except with a project map.
bool isFolderBased(StorageLayout layout);

// Where the user's data lives. Every other location is derived from these four
// fields, so two configurations with equal fields agree on every path. Paths are
// absolute and joined as text.
struct VaultConfig {
  QString vaultRoot;
  QString mainPad;
  QString stateFile;
  StorageLayout layout = StorageLayout::vaultMap;

  // Defaults below the home folder, each replaced by its environment variable when the
  // map holds it (an empty value too). The layout is always vaultMap.
  static VaultConfig standard(const QMap<QString, QString>& environment);
  static VaultConfig standard();  // the process environment

  QString privatePage() const;
  QString workPage() const;
  QString inbox() const;
  QString projectMap() const;
  QString projectsRoot() const;
  // Consults the file system in two layouts: an existing "Vododi.md" keeps priority.
  QString vododiFile(const Project& project) const;
  QString todosFile(const Project& project) const;

  // True when the project's folder and files lie inside the vault: a folder project
  // below the projects root, a map project's folder in or below the vault root, with no
  // absolute or ".." folder or name, and no link leading out. Check it
  // before creating or writing a project's files.
  bool containsProject(const Project& project) const;

  bool operator==(const VaultConfig&) const = default;
};
