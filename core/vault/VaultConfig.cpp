#include "core/vault/VaultConfig.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/vault/LibraryLayout.h"

namespace {

// Appends a relative path component by component; empty components add nothing.
QString appendRelative(QString folder, const QString& relative) {
  for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts))
    folder = Files::join(folder, part);
  return folder;
}

// An environment value is a file path as given; a relative one (also "~/x" or the
// empty text) is taken from the current folder, the way a file URL would take it.
QString fromEnvironment(const QString& value) {
  return value.startsWith(u'/') ? value : Files::join(QDir::currentPath(), value);
}

// An empty vaultDir adds no component, so the folder is then the vault root itself.
QString mapFolder(const VaultConfig& config, const Project& project) {
  return appendRelative(config.vaultRoot, project.vaultDir);
}

}  // namespace

QString toRaw(StorageLayout layout) {
  switch (layout) {
    case StorageLayout::libraryFlat:
      return QStringLiteral("libraryFlat");
    case StorageLayout::library:
      return QStringLiteral("library");
    case StorageLayout::vaultMap:
      return QStringLiteral("vaultMap");
    case StorageLayout::vaultFolders:
      return QStringLiteral("vaultFolders");
  }
  return QString();
}

template <>
std::optional<StorageLayout> fromRaw<StorageLayout>(const QString& raw) {
  // Compares with toRaw, so both directions share one set of texts. A new layout has to be added
  // to this list as well as to the switch there, or its text is not recognised.
  for (StorageLayout layout : {StorageLayout::libraryFlat, StorageLayout::library,
                               StorageLayout::vaultMap, StorageLayout::vaultFolders})
    if (toRaw(layout) == raw) return layout;
  return std::nullopt;
}

bool isFolderBased(StorageLayout layout) { return layout != StorageLayout::vaultMap; }

VaultConfig VaultConfig::standard(const QMap<QString, QString>& environment) {
  const QString home = QDir::homePath();
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  auto pick = [&](const char* variable, const QString& fallback) {
    const auto it = environment.constFind(QString::fromLatin1(variable));
    // Presence decides, not content: a variable set to an empty text does not fall back to the
    // default but goes through fromEnvironment.
    return it == environment.constEnd() ? fallback : fromEnvironment(*it);
  };
  VaultConfig config;
  config.vaultRoot = pick("VELLASTRO_VAULT", Files::join(home, QStringLiteral("root/vault")));
  config.mainPad =
      pick("VELLASTRO_MAINPAD", Files::join(home, QStringLiteral("root/notizvododi/Main.md")));
  config.stateFile =
      pick("VELLASTRO_STATE", Files::join(dataHome, QStringLiteral("Vellastro/state.json")));
  config.layout = StorageLayout::vaultMap;
  return config;
}

VaultConfig VaultConfig::standard() {
  const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
  QMap<QString, QString> environment;
  for (const QString& name : process.keys()) environment.insert(name, process.value(name));
  return standard(environment);
}

QString VaultConfig::privatePage() const {
  // Sits beside the main pad, so VELLASTRO_MAINPAD moves this page and workPage along with it.
  return Files::join(CanonicalPath::parentFolder(mainPad), QStringLiteral("Privat.md"));
}

QString VaultConfig::workPage() const {
  return Files::join(CanonicalPath::parentFolder(mainPad), QStringLiteral("Arbeit.md"));
}

QString VaultConfig::inbox() const { return Files::join(vaultRoot, QStringLiteral("Inbox.md")); }

QString VaultConfig::projectMap() const {
  return appendRelative(vaultRoot, QStringLiteral("scripts/project-map.json"));
}

QString VaultConfig::projectsRoot() const {
  switch (layout) {
    case StorageLayout::library:
      return Files::join(vaultRoot, LibraryLayout::projectsDirName);
    case StorageLayout::vaultFolders:
      return Files::join(vaultRoot, LibraryLayout::vaultProjectsDirName);
    // These layouts have no projects folder of their own; the vault root serves as one.
    case StorageLayout::libraryFlat:
    case StorageLayout::vaultMap:
      break;
  }
  return vaultRoot;
}

QString VaultConfig::vododiFile(const Project& project) const {
  // With vaultDir "a/b" and name "X" this is "a/b/X - Vododi.md" below the vault root.
  if (!project.folderPath)
    return Files::join(mapFolder(*this, project), project.name + QStringLiteral(" - Vododi.md"));
  const QString& folder = *project.folderPath;
  const QString legacy = Files::join(folder, LibraryLayout::legacyVododiName);
  if (layout == StorageLayout::libraryFlat || layout == StorageLayout::vaultMap) return legacy;
  // Asked on each call, so the answer can change when that file appears or disappears. Without it
  // the name is built from the folder's last component, not from project.name.
  if (Files::exists(legacy)) return legacy;
  return Files::join(folder,
                     LibraryLayout::vododiName(CanonicalPath::lastComponent(folder), layout));
}

QString VaultConfig::todosFile(const Project& project) const {
  if (!project.folderPath)
    return Files::join(mapFolder(*this, project), project.name + QStringLiteral(" - Todos.md"));
  return Files::join(*project.folderPath, QStringLiteral("Todos.md"));
}

bool VaultConfig::containsProject(const Project& project) const {
  bool folderInside = false;
  if (project.folderPath) {
    // A folder project must lie below the projects root, which depends on the layout, so the same
    // folder can pass in one layout and fail in another.
    folderInside = CanonicalPath::isInside(*project.folderPath, projectsRoot());
  } else {
    // A name with "/" puts the notes in a sub-folder of the project's folder: still inside.
    const bool plainName = CanonicalPath::isPlainRelative(project.name);
    const bool plainDir =
        project.vaultDir.isEmpty() || CanonicalPath::isPlainRelative(project.vaultDir);
    // The texts are tested before the joined path, as an absolute or ".." part must not get as far
    // as the join. The final true also admits the vault root itself, the folder of a project with
    // an empty vaultDir.
    folderInside = plainName && plainDir &&
                   CanonicalPath::isInside(mapFolder(*this, project), vaultRoot, true);
  }
  // The files themselves too: a link in their place must not lead out either.
  const QString folder = project.folderPath ? *project.folderPath : mapFolder(*this, project);
  // folderInside stands first so that vododiFile, which may look at the disk, is not called for a
  // folder already refused.
  return folderInside && CanonicalPath::isInside(vododiFile(project), folder) &&
         CanonicalPath::isInside(todosFile(project), folder);
}
