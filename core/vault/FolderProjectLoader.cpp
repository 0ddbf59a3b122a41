/*
 * Walks a folder tree and returns its projects as one flat list. loadProjects starts scan at the
 * root with an empty prefix; scan lists one folder, drops files and ignored names, sorts the rest
 * and calls itself for each, handing down the slug built so far. A nested slug therefore begins
 * with its parent's, as in "haus/bad".
 */
#include "core/vault/FolderProjectLoader.h"

#include <unicode/uchar.h>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "core/text/Files.h"
#include "core/text/Text.h"

namespace FolderProjectLoader {

const QSet<QString>& ignoredNames() {
  static const QSet<QString> names{"attachments", "assets",       "scripts",  "templates",
                                   "vorlagen",    "tagesnotizen", "werkzeuge"};
  return names;
}

QString slugify(const QString& name) {
  QString lowered = Text::lower(name);
  lowered.replace(u' ', u'-');
  QString slug;
  // Goes by grapheme, so a letter with a combining accent is judged by its first code point and
  // kept whole. "Büro & Co" gives "büro--co": both spaces become "-" and the "&" is dropped.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lowered);
  qsizetype start = 0;
  while (start < lowered.size()) {
    qsizetype end = finder.toNextBoundary();
    if (end < 0) end = lowered.size();
    const char32_t first = QStringView(lowered).mid(start).toUcs4().value(0);
    // A letter has the Alphabetic property (wider than the letter categories).
    if (first == U'-' || u_isUAlphabetic(UChar32(first)) || Text::isNumber(first))
      slug += QStringView(lowered).mid(start, end - start);
    start = end;
  }
  return slug;
}

QList<Project> loadProjects(const QString& root, int maxDepth) {
  return scan(root, QString(), 0, maxDepth);
}

QList<Project> scan(const QString& dir, const QString& slugPrefix, int depth, int maxDepth) {
  QList<Files::Entry> folders;
  for (const Files::Entry& entry : Files::list(dir))
    if (entry.isDir && !ignoredNames().contains(Text::lower(entry.name))) folders.append(entry);
  std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
    return Text::compareCaseInsensitive(a.name, b.name) < 0;
  });

  QList<Project> projects;
  for (const Files::Entry& folder : std::as_const(folders)) {
    const QString own = slugify(folder.name);
    // A name such as "!!!" leaves no slug; the folder is left out together with everything below
    // it.
    if (own.isEmpty()) continue;
    const QString slug = slugPrefix.isEmpty() ? own : slugPrefix + u'/' + own;
    projects.append(Project{folder.name, slug, QStringLiteral("folder"), QString(), folder.path});
    // Depth 0 means the root's own sub-folders, so a limit of 4 gives slugs of at most four parts.
    if (depth + 1 < maxDepth) projects += scan(folder.path, slug, depth + 1, maxDepth);
  }
  return projects;
}

}  // namespace FolderProjectLoader
