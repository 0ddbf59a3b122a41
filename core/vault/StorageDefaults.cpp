/*
 * Looks for folders of earlier defaults under the home folder. A stored setting ends either rule
 * before `exists` is asked, and the file system is reached only through that callback.
 */
#include "core/vault/StorageDefaults.h"

#include "core/text/Files.h"

namespace StorageDefaults {

std::optional<QString> pinnedFolderRoot(const QString& home, const std::optional<QString>& stored,
                                        const ExistsTest& exists) {
  if (stored) return std::nullopt;
  const QString old = Files::join(home, legacyFolderRoot);
  if (exists(old)) return old;
  return std::nullopt;
}

std::optional<QString> pinnedPagesDir(const QString& home, const std::optional<QString>& stored,
                                      const ExistsTest& exists) {
  if (stored) return std::nullopt;
  const QString old = Files::join(home, legacyPagesDir);
  // The folder alone is not enough; one of these pages must exist in it.
  for (const char* page : {"Main.md", "Privat.md", "Arbeit.md"})
    if (exists(Files::join(old, QString::fromLatin1(page)))) return old;
  return std::nullopt;
}

}  // namespace StorageDefaults
