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

// Atomic write: every byte goes into a hidden temporary file beside the target
// (".<name>.XXXXXX"), which is synced to disk and only then renamed over the target; any
// failure (a full disk included) removes the temporary and leaves the target untouched.
// A symbolic link is written through to the file it names. With `createParents`, missing
// parent folders are created first.
WriteResult writeAtomic(const QString& path, const QByteArray& data, bool createParents = true);
WriteResult writeText(const QString& path, const QString& text, bool createParents = true);
// Creates a new file and never replaces one: fails when something exists at `path` (also
// when it appeared a moment ago), and leaves no partial file behind on failure. The data
// is synced to disk before success is reported.
WriteResult createNew(const QString& path, const QByteArray& data, bool createParents = true);

// Puts a file that another program wrote (an archive tool's output) on the disk; fails
// with the reason when the disk does not take it.
WriteResult syncToDisk(const QString& path);

// A folder that must not be created in passing: while it is missing, no write creates it
// or anything inside it (the user's library on a drive that is not connected). Holds
// nest: each hold is released once.
void holdMissingFolder(const QString& folder);
void releaseMissingFolder(const QString& folder);
// Creating `folder` would create a held missing folder or something inside it.
bool createsHeldFolder(const QString& folder);
// The failure text of a write refused by a hold.
inline const QString missingFolderError = QStringLiteral("Bibliothek nicht gefunden");

// The German description of a system error number, as the status line shows it.
QString errorText(int error);

// Stands in for write(2) in the writers above, so a test can make a real file's write fail
// (with ENOSPC, say) part-way; nullptr restores the system call.
using WriteCall = long (*)(int fd, const void* data, unsigned long size);
void setWriteCallForTesting(WriteCall call);

// The hidden temporary file of an atomic write: ".<name>.XXXXXX" for the file <name>.
// The target's name, or empty when `name` has another shape.
QString targetOfTemporary(const QString& name);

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

// Moved as bytes when a listing grows.
Q_DECLARE_TYPEINFO(Files::Entry, Q_RELOCATABLE_TYPE);
