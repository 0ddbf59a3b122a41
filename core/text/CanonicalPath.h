#pragma once

#include <QString>
#include <optional>

namespace LibraryMigration {

// The one key by which the whole system compares files: the standardised path with
// symbolic links resolved in its longest existing part and the missing rest appended
// as written, never with a trailing "/". The same file gives the same key through a
// link, through "." or ".." components, and before it exists. Safe on any thread.
QString canonical(const QString& path);

}  // namespace LibraryMigration

namespace CanonicalPath {

// The path made absolute (a relative one is taken from the current folder) with empty
// and "." components removed and each ".." folded with the component before it.
// Purely textual: the file system is not consulted.
QString standardized(const QString& path);

// The last non-empty component of a path as text ("" when there is none).
QString lastComponent(const QString& path);

// The path without its last component, trailing "/" ignored: "/" for a top-level
// entry, "" for a bare name. Purely textual.
QString parentFolder(const QString& path);

// True for a non-empty relative path without ".." components: one that, joined to a
// folder, cannot climb out of it by its text alone.
bool isPlainRelative(const QString& relative);

// True when the key of `path` lies below the key of `folder`; with `allowEqual` the
// folder itself counts as inside. Links are resolved, so a link cannot lead out.
bool isInside(const QString& path, const QString& folder, bool allowEqual = false);

// `folder` joined with a plain relative path, when the resolved result stays inside
// `folder` (or is it); nullopt otherwise.
std::optional<QString> resolveInside(const QString& folder, const QString& relative);

}  // namespace CanonicalPath

namespace HomePath {

// The path with a leading home folder shown as "~": only the home folder itself or a path
// below it (home + "/"), so "/home/anna2/x" stays whole for home "/home/anna". A home of
// "/" or "" abbreviates nothing. The default home is the user's.
QString abbreviate(const QString& path, const QString& home);
QString abbreviate(const QString& path);

}  // namespace HomePath
