/*
 * Turns the JSON project map into Project values in two stages. decode() checks the form of the
 * whole file and gives up at the first bad mapping, and loadProjects() then fills in defaults and
 * filters mapping by mapping. A missing or malformed file and an empty map give the same empty
 * list, so callers cannot tell them apart from the result.
 */
#include "core/vault/ProjectLoader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"

namespace ProjectLoader {

namespace {

struct Mapping {
  QString path;
  QString project;
  std::optional<QString> type;
  std::optional<QString> vaultDir;
};

// An optional text field: absent or null gives nullopt; any other kind voids the file.
bool readOptional(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined() || value.isNull()) return true;
  if (!value.isString()) return false;
  out = value.toString();
  return true;
}

// nullopt stands for a malformed file, while an empty "mappings" array is valid and gives an empty
// list. Keys other than the four read here are ignored.
std::optional<QList<Mapping>> decode(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonValue mappings = document.object().value(QStringLiteral("mappings"));
  if (!mappings.isArray()) return std::nullopt;
  QList<Mapping> out;
  for (const QJsonValue& item : mappings.toArray()) {
    if (!item.isObject()) return std::nullopt;
    const QJsonObject object = item.toObject();
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue project = object.value(QStringLiteral("project"));
    if (!path.isString() || !project.isString()) return std::nullopt;
    Mapping m{path.toString(), project.toString(), std::nullopt, std::nullopt};
    if (!readOptional(object, QStringLiteral("type"), m.type) ||
        !readOptional(object, QStringLiteral("vault_dir"), m.vaultDir))
      return std::nullopt;
    out.append(m);
  }
  return out;
}

// The map comes from outside the application: its names must not lead out of the vault.
// The name is part of the note files' paths, so it is held to the folder's rule.
bool staysInVault(const QString& name, const QString& vaultDir) {
  // An empty name passes, as does an empty folder below; only text that is present has to be a
  // plain relative path.
  if (!name.isEmpty() && !CanonicalPath::isPlainRelative(name)) return false;
  return vaultDir.isEmpty() || CanonicalPath::isPlainRelative(vaultDir);
}

}  // namespace

QList<Project> loadProjects(const QString& mapFile, bool includeArchived, QStringList* refused) {
  const std::optional<QByteArray> bytes = Files::read(mapFile);
  if (!bytes) return {};
  const std::optional<QList<Mapping>> mappings = decode(*bytes);
  if (!mappings) return {};
  QList<Project> projects;
  for (const Mapping& m : *mappings) {
    const QString type = m.type.value_or(QStringLiteral("one-timer"));
    // Archived mappings are skipped before the vault check, so one that would be refused is not
    // reported in `refused` unless archived projects were asked for.
    if (!includeArchived && type == u"archiviert") continue;
    // Skipping empty parts lets a closing slash do no harm: "/work/acme/" gives the slug "acme". A
    // path without components gives an empty slug.
    const QStringList parts = m.path.split(u'/', Qt::SkipEmptyParts);
    const QString slug = parts.isEmpty() ? QString() : parts.last();
    // The default folder is built from the name, so a name with ".." would lead out through it as
    // well; the check has to follow this line.
    const QString vaultDir = m.vaultDir.value_or(QStringLiteral("Projects/") + m.project);
    if (!staysInVault(m.project, vaultDir)) {
      if (refused) refused->append(m.project);
      continue;
    }
    // Without a folder path the result counts as a map project, for which isFolderProject() is
    // false.
    projects.append(Project{m.project, slug, type, vaultDir, std::nullopt});
  }
  return projects;
}

}  // namespace ProjectLoader
