/*
 * Reads a project's place in the folder hierarchy from its slug and carries the project to and
 * from JSON. An absent folderPath is left out on writing and stays absent on reading, so the kind
 * of project survives the round trip.
 */
#include "core/vault/Project.h"

#include <QJsonValue>

std::optional<QString> Project::parentSlug() const {
  // "a/b/c" gives "a/b" here and a folderDepth() of 2.
  const qsizetype slash = slug.lastIndexOf(u'/');
  if (slash < 0) return std::nullopt;
  return slug.left(slash);
}

int Project::folderDepth() const { return int(slug.count(u'/')); }

QJsonObject Project::toJson() const {
  QJsonObject object{{QStringLiteral("name"), name},
                     {QStringLiteral("slug"), slug},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("vaultDir"), vaultDir}};
  if (folderPath) object.insert(QStringLiteral("folderPath"), *folderPath);
  return object;
}

std::optional<Project> Project::fromJson(const QJsonObject& object) {
  Project project;
  const std::pair<const char16_t*, QString*> required[] = {{u"name", &project.name},
                                                           {u"slug", &project.slug},
                                                           {u"type", &project.type},
                                                           {u"vaultDir", &project.vaultDir}};
  for (const auto& [key, field] : required) {
    const QJsonValue value = object.value(QString::fromUtf16(key));
    if (!value.isString()) return std::nullopt;
    *field = value.toString();
  }
  const QJsonValue folder = object.value(QStringLiteral("folderPath"));
  if (folder.isString()) {
    project.folderPath = folder.toString();
  } else if (!folder.isUndefined() && !folder.isNull()) {
    // Absent and null both mean no folder; a number, list or other kind rejects the whole object.
    return std::nullopt;
  }
  return project;
}

size_t qHash(const Project& p, size_t seed) noexcept {
  // Presence is hashed apart from the value because a missing path and an empty one compare
  // unequal.
  return qHashMulti(seed, p.name, p.slug, p.type, p.vaultDir, p.folderPath.has_value(),
                    p.folderPath.value_or(QString()));
}
