#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

// A named unit of work: a main note, a todo file and its sub-pages. A folder project
// carries the absolute path of its folder; a project of the project map carries the
// folder of its files relative to the vault root instead.
struct Project {
  QString name;
  QString slug;  // identity; "/"-joined for nested folder projects
  QString type;
  QString vaultDir;
  std::optional<QString> folderPath;

  QString id() const { return slug; }
  bool isFolderProject() const { return folderPath.has_value(); }
  // The slug up to its last "/"; nullopt for a top-level project.
  std::optional<QString> parentSlug() const;
  // Number of "/" in the slug.
  int folderDepth() const;

  // {"name", "slug", "type", "vaultDir", "folderPath"?}; a map project has no "folderPath".
  QJsonObject toJson() const;
  // nullopt when a required key is missing or of the wrong kind.
  static std::optional<Project> fromJson(const QJsonObject& object);

  bool operator==(const Project&) const = default;
};

size_t qHash(const Project& project, size_t seed = 0) noexcept;
