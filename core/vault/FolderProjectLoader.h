#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "core/vault/Project.h"

// Projects found by walking a folder tree: every sub-folder down to a depth limit is a
// project, nested folders are nested projects. Reads only; never fails.
namespace FolderProjectLoader {

// Folder names (compared lower-cased) that are never projects, at any level.
const QSet<QString>& ignoredNames();

// Lower-cased, spaces to "-", and only letters, numbers and "-" kept.
QString slugify(const QString& name);

// Pre-order: each project is followed by its descendants before its next sibling;
// siblings in the locale's case-insensitive order.
QList<Project> loadProjects(const QString& root, int maxDepth);
QList<Project> scan(const QString& dir, const QString& slugPrefix, int depth, int maxDepth);

}  // namespace FolderProjectLoader
