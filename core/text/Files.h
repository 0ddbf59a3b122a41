#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace Files {

struct WriteResult {
  bool ok = false;
  QString error;  // a short system message when !ok
  explicit operator bool() const { return ok; }
};

// Atomic write: a temporary file beside the target is moved into place. With
// `createParents`, missing parent folders are created first.
WriteResult writeAtomic(const QString& path, const QByteArray& data, bool createParents = true);
WriteResult writeText(const QString& path, const QString& text, bool createParents = true);
// Creates a new file and never replaces one: fails when something exists at `path` (also
// when it appeared a moment ago), and leaves no partial file behind on failure.
WriteResult createNew(const QString& path, const QByteArray& data, bool createParents = true);

// The file's bytes; nullopt when it is missing or cannot be read.
std::optional<QByteArray> read(const QString& path);
// The file as UTF-8; nullopt when missing, unreadable or not valid UTF-8.
std::optional<QString> readText(const QString& path);

struct Entry {
  QString name;
  QString path;        // folder + "/" + name, joined as text
  bool isDir = false;  // a symbolic link is never a folder here
  bool isSymLink = false;
  bool operator==(const Entry&) const = default;
};

// The folder's entries without dot-entries, in no particular order; empty when the
// folder is missing or unreadable.
QList<Entry> list(const QString& folder);

// Existence follows symbolic links: a dangling link is missing.
bool exists(const QString& path);
// A real folder (following links, as an existence test would).
bool isDir(const QString& path);
bool isFile(const QString& path);
bool makeDirs(const QString& path);

// Join path components as text (an absolute second part is not special).
QString join(const QString& folder, const QString& name);

// The journal of this process's own changes, so that a file watcher can tell them from
// changes made by others. writeAtomic, createNew and makeDirs record their paths
// themselves; other code that moves, creates or removes files calls recordOwnChange.
void recordOwnChange(const QString& path);
// True when a change at `path` is this process's own. A file written by writeAtomic or
// createNew counts as ours only while it is still as we left it (inode, size, modification
// time), so another program's change right after our save is never hidden. Other own
// changes (moves, removals, folders) and the temporary file of an atomic write count by
// path within the last `windowMs` milliseconds.
bool isRecentOwnChange(const QString& path, qint64 windowMs = 2000);

}  // namespace Files
