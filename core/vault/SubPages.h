#pragma once

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "core/vault/Project.h"
#include "core/vault/VaultConfig.h"

// A further note of a project: a Markdown file beside the project's main note.
struct SubPage {
  QString url;  // absolute path of the file
  QString name;
  QString projectSlug;

  QString id() const { return url; }
  QString noteId() const { return QStringLiteral("sub/") + projectSlug + u'/' + name; }

  bool operator==(const SubPage&) const = default;
};

size_t qHash(const SubPage& page, size_t seed = 0) noexcept;

// Lists, names and places the sub-pages of a project. Reads the file system, never
// writes: creating and moving the files is the caller's work.
namespace SubPages {

// Page names (compared lower-cased) that never denote a sub-page.
const QSet<QString>& reservedNames();

// How the project's page files begin: "Acme - " beside "Acme - Vododi.md", else empty.
QString pagePrefix(const Project& project, const VaultConfig& config);
// A Markdown file that counts as a note: ".md" in any case, and no conflict copy of the
// phone sync. The vault walk uses the same rule.
bool isNoteFileName(const QString& name);

// Sorted by name in the file manager's order (digit runs by value).
QList<SubPage> list(const Project& project, const VaultConfig& config);
// A typed name made safe as a file name; possibly empty.
QString sanitize(const QString& name);
// A free file for a new page; nullopt for an empty or reserved name, or when the
// project's folder does not lie inside the vault.
std::optional<QString> newURL(const Project& project, const QString& name,
                              const VaultConfig& config);
// The file for the page under a new name; nullopt when the name does not change or
// no file can be had.
std::optional<QString> renamedURL(const SubPage& page, const QString& newName,
                                  const Project& project, const VaultConfig& config);

}  // namespace SubPages
