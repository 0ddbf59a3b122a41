#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/vault/Project.h"

// Projects listed in the vault's project map ("scripts/project-map.json"), which the
// system reads and never writes.
namespace ProjectLoader {

// In file order; empty for a missing, unreadable or malformed map (one bad mapping
// voids the file). Archived projects are left out unless asked for. A mapping whose
// folder or name would lead out of the vault (an absolute path or a ".." component; a
// name may hold "/", its files then lie in a sub-folder) is left out on its own, and its
// project name is added to `refused`.
QList<Project> loadProjects(const QString& mapFile, bool includeArchived,
                            QStringList* refused = nullptr);

}  // namespace ProjectLoader
