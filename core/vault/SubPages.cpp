#include "core/vault/SubPages.h"

#include <algorithm>

#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/text/Text.h"

size_t qHash(const SubPage& page, size_t seed) noexcept {
  return qHashMulti(seed, page.url, page.name, page.projectSlug);
}

namespace SubPages {

namespace {

const QString vododiSuffix = QStringLiteral(" - Vododi.md");

// Where a project's pages lie and how their file names begin.
struct Layout {
  QString mainNote;
  QString folder;
  QString prefix;  // empty when the project has none
};

// The prefix keeps " - ": "Acme - Vododi.md" gives "Acme - ".
QString prefixOf(const QString& mainNote) {
  const QString fileName = CanonicalPath::lastComponent(mainNote);
  return fileName.endsWith(vododiSuffix) ? fileName.chopped(9) : QString();
}

Layout layoutOf(const Project& project, const VaultConfig& config) {
  Layout l;
  l.mainNote = config.vododiFile(project);
  l.folder = CanonicalPath::parentFolder(l.mainNote);
  l.prefix = prefixOf(l.mainNote);
  return l;
}

// The page name after the prefix, if the base name begins with it (canonically
// equivalent spellings count).
std::optional<QString> afterPrefix(const QString& base, const QString& prefix) {
  if (base.startsWith(prefix)) return base.mid(prefix.size());
  const QString composed = Text::nfc(base);
  const QString composedPrefix = Text::nfc(prefix);
  if (composed.startsWith(composedPrefix)) return composed.mid(composedPrefix.size());
  return std::nullopt;
}

bool isReserved(const QString& name) { return reservedNames().contains(Text::lower(name)); }

}  // namespace

QString pagePrefix(const Project& project, const VaultConfig& config) {
  return prefixOf(config.vododiFile(project));
}

bool isNoteFileName(const QString& name) {
  // The vault walk asks this of every file: no case mapping, no copy of the extension.
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0 || name.size() - dot - 1 != 2) return false;
  if (QStringView(name).mid(dot + 1).compare(u"md", Qt::CaseInsensitive) != 0) return false;
  return !name.contains(u" (Konflikt ");  // conflict copies of the phone sync
}

const QSet<QString>& reservedNames() {
  static const QSet<QString> names{"vododi", "notes", "todos"};
  return names;
}

QList<SubPage> list(const Project& project, const VaultConfig& config) {
  const Layout l = layoutOf(project, config);
  const QString mainKey = LibraryMigration::canonical(l.mainNote);
  const QString folderKey = LibraryMigration::canonical(l.folder);
  QList<SubPage> pages;
  for (const Files::Entry& entry : Files::list(l.folder)) {
    if (entry.isDir || !isNoteFileName(entry.name)) continue;
    // An entry that is no link lies where its folder does: no need to resolve its path.
    const QString key = entry.isSymLink ? LibraryMigration::canonical(entry.path)
                                        : Files::join(folderKey, entry.name);
    if (key == mainKey) continue;
    const QString base = entry.name.left(entry.name.lastIndexOf(u'.'));
    QString name = base;
    if (!l.prefix.isEmpty()) {
      const std::optional<QString> rest = afterPrefix(base, l.prefix);
      if (!rest) continue;
      name = Text::trimmed(*rest);
    }
    if (name.isEmpty() || isReserved(name)) continue;
    pages.append(SubPage{entry.path, name, project.slug});
  }
  std::stable_sort(pages.begin(), pages.end(), [](const SubPage& a, const SubPage& b) {
    return Text::compareNames(a.name, b.name) < 0;
  });
  return pages;
}

QString sanitize(const QString& name) {
  QString s = name;
  s.replace(u'/', u'-').replace(u':', u'-').replace(u'\\', u'-');
  s.replace(u'\n', u' ');
  s = Text::trimmed(s);
  while (s.startsWith(u'.')) s.remove(0, 1);
  if (s.size() >= 3 && Text::lower(s.right(3)) == u".md") s.chop(3);
  return Text::trimmed(s);
}

std::optional<QString> newURL(const Project& project, const QString& name,
                              const VaultConfig& config) {
  const QString clean = sanitize(name);
  if (clean.isEmpty() || isReserved(clean)) return std::nullopt;
  // The name may come from a phone: the page must land in the project's own folder.
  if (!config.containsProject(project)) return std::nullopt;
  const Layout l = layoutOf(project, config);
  auto free = [&](const QString& candidate) {
    return !Text::equalCanonical(candidate, l.mainNote) && !Files::exists(candidate) &&
           CanonicalPath::isInside(candidate, l.folder);
  };
  const QString first = Files::join(l.folder, l.prefix + clean + QStringLiteral(".md"));
  if (free(first)) return first;
  for (qint64 n = 2;; ++n) {
    const QString candidate =
        Files::join(l.folder, l.prefix + clean + u' ' + QString::number(n) + QStringLiteral(".md"));
    if (free(candidate)) return candidate;
  }
}

std::optional<QString> renamedURL(const SubPage& page, const QString& newName,
                                  const Project& project, const VaultConfig& config) {
  const QString clean = sanitize(newName);
  if (Text::equalCanonical(clean, page.name)) return std::nullopt;
  return newURL(project, clean, config);
}

}  // namespace SubPages
