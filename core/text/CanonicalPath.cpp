/*
 * Compares and checks paths by where they really lead. A path is first standardised as text, then
 * split into an existing part and missing names; links are resolved in the existing part alone,
 * and the names are put back to form a key. The inside checks compare such keys, using landingKey
 * for the path so that dangling links are followed as well. The results reflect the disk at the
 * time of the call.
 */
#include "core/text/CanonicalPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdlib>

#include "core/text/Files.h"

namespace {

QString append(const QString& folder, const QString& name) {
  // The test avoids a double slash when the folder is the root.
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// A standardised path cut into its longest existing part and the missing names after it.
struct Split {
  QString existing;
  QStringList missing;
};

Split split(const QString& path) {
  Split s{CanonicalPath::standardized(path), {}};
  // Moves names from the end to the front of the missing list until something exists. For "/a/b/c"
  // with only "/a" present, it ends with "/a" and the names b, c. The root always ends the loop.
  while (s.existing != u"/" && !Files::exists(s.existing)) {
    const qsizetype slash = s.existing.lastIndexOf(u'/');
    s.missing.prepend(s.existing.mid(slash + 1));
    s.existing = slash <= 0 ? QStringLiteral("/") : s.existing.left(slash);
  }
  return s;
}

// realpath() of a path that exists; the path itself when it vanished meanwhile.
QString resolveLinks(const QString& existing) {
  // With a null second argument realpath allocates the result, which has to be freed below.
  char* real = ::realpath(QFile::encodeName(existing).constData(), nullptr);
  if (!real) return existing;
  QString out = QFile::decodeName(real);
  ::free(real);
  return out;
}

QString keyOf(const Split& s) {
  QString key = resolveLinks(s.existing);
  for (const QString& name : s.missing) key = append(key, name);
  if (key.size() > 1 && key.endsWith(u'/')) key.chop(1);
  return key;
}

// Where a write to `path` would land. Like the key, except that a dangling link in
// the way is followed to where it points, since writing through it creates its target.
// nullopt for a loop of such links.
std::optional<QString> landingKey(const QString& path) {
  QString current = path;
  // Each round follows one dangling link; the limit of 40 ends a loop of links.
  for (int hops = 0; hops < 40; ++hops) {
    const Split s = split(current);
    if (s.missing.isEmpty()) return keyOf(s);
    const QFileInfo first(append(s.existing, s.missing.first()));
    if (!first.isSymLink()) return keyOf(s);
    current = first.symLinkTarget();
    if (current.isEmpty()) return std::nullopt;
    // Starts at 1 because name 0 was the link, now replaced by its target. If "/v/l" points to the
    // missing "/w/x", then "/v/l/n" becomes "/w/x/n".
    for (qsizetype i = 1; i < s.missing.size(); ++i) current = append(current, s.missing[i]);
  }
  return std::nullopt;
}

}  // namespace

namespace LibraryMigration {

QString canonical(const QString& path) { return keyOf(split(path)); }

}  // namespace LibraryMigration

namespace CanonicalPath {

QString standardized(const QString& path) {
  const QString absolute = path.startsWith(u'/') ? path : append(QDir::currentPath(), path);
  QStringList parts;
  for (const QString& part : absolute.split(u'/')) {
    if (part.isEmpty() || part == u".") continue;
    if (part == u"..") {
      // At the root there is nothing to remove, so "/../a" gives "/a".
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts.append(part);
  }
  return u'/' + parts.join(u'/');
}

QString lastComponent(const QString& path) {
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  return parts.isEmpty() ? QString() : parts.last();
}

QString parentFolder(const QString& path) {
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
  const qsizetype slash = trimmed.lastIndexOf(u'/');
  if (slash < 0) return QString();
  return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

bool isPlainRelative(const QString& relative) {
  // The ".." test below compares whole components, so a name like "a..b" is accepted.
  if (relative.isEmpty() || relative.startsWith(u'/') || relative.contains(QChar(0))) return false;
  for (const QString& part : relative.split(u'/'))
    if (part == u"..") return false;
  return true;
}

bool isInside(const QString& path, const QString& folder, bool allowEqual) {
  const std::optional<QString> key = landingKey(path);
  if (!key) return false;
  const QString base = LibraryMigration::canonical(folder);
  if (*key == base) return allowEqual;
  // The added slash keeps "/notes2" from counting as inside "/notes"; the root already ends in
  // one.
  return key->startsWith(base == u"/" ? base : base + u'/');
}

std::optional<QString> resolveInside(const QString& folder, const QString& relative) {
  if (!isPlainRelative(relative)) return std::nullopt;
  const QString joined = Files::join(folder, relative);
  if (!isInside(joined, folder, true)) return std::nullopt;
  // Returns the joined path with its links unresolved; the key served only for the check.
  return joined;
}

}  // namespace CanonicalPath

namespace HomePath {

QString abbreviate(const QString& path, const QString& home) {
  QString h = home;
  while (h.size() > 1 && h.endsWith(u'/')) h.chop(1);
  if (h.isEmpty() || h == QStringLiteral("/")) return path;
  // The home folder written with a trailing slash also becomes a bare "~".
  if (path == h || path == h + u'/') return QStringLiteral("~");
  if (path.startsWith(h + u'/')) return u'~' + path.mid(h.size());
  return path;
}

QString abbreviate(const QString& path) { return abbreviate(path, QDir::homePath()); }

}  // namespace HomePath
