#include <QFile>
#include <QFileInfo>

#include "app/state/AppState.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/notes/Templates.h"

namespace {

// A file appearing between choosing a free name and creating it makes the next free name
// be tried; these many attempts at most.
constexpr int kCreateAttempts = 8;

// A path asked for is kept with its key until the next listing; this many at most, so a
// stream of different paths cannot grow the table without end.
constexpr qsizetype kRememberedQueries = 512;

}  // namespace

std::optional<AppState::SubpageMatch> AppState::subpage(const QString& path) const {
  auto key = m_subpageKeys.constFind(path);
  if (key == m_subpageKeys.constEnd()) {
    key = m_subpageQueries.constFind(path);
    if (key == m_subpageQueries.constEnd()) {
      if (m_subpageQueries.size() >= kRememberedQueries) m_subpageQueries.clear();
      key = m_subpageQueries.insert(path, pathKey(path));
    }
  }
  const auto match = m_subpageByKey.constFind(*key);
  if (match == m_subpageByKey.constEnd()) return std::nullopt;
  return *match;
}

void AppState::rebuildSubpageLookup() {
  // The first project in list order that lists a page of that key owns it.
  m_subpageByKey.clear();
  for (const Project& project : std::as_const(m_allProjects)) {
    const auto pages = m_subpages.constFind(project.slug);
    if (pages == m_subpages.constEnd()) continue;
    for (const SubPage& page : *pages) {
      const QString key = m_subpageKeys.value(page.url);
      if (!m_subpageByKey.contains(key)) m_subpageByKey.insert(key, SubpageMatch{page, project});
    }
  }
}

std::optional<QString> AppState::createSubpage(const Project& project, const QString& name,
                                               const std::optional<QString>& templatePath) {
  std::optional<QString> url = SubPages::newURL(project, name, m_config);
  if (!url) {
    setStatusMessage(QStringLiteral("Dieser Name geht nicht als Unterseite."));
    return std::nullopt;
  }

  QString text;
  if (templatePath) {
    if (const auto templateText = Files::readText(*templatePath)) {
      QString title = SubPages::sanitize(name);
      if (title.isEmpty()) title = QFileInfo(*url).completeBaseName();
      text = Templates::expand(*templateText, title, now());
    }
  }

  Files::WriteResult written;
  for (int attempt = 0; attempt < kCreateAttempts && url; ++attempt) {
    written = Files::createNew(*url, text.toUtf8());
    // Only a name taken meanwhile is worth another try.
    if (written || !Files::exists(*url)) break;
    url = SubPages::newURL(project, name, m_config);
  }
  if (!written || !url) {
    setStatusMessage(QStringLiteral("Unterseite konnte nicht angelegt werden: ") + written.error);
    return std::nullopt;
  }

  reloadSubpages();
  setLastSelection(QStringLiteral("s:") + *url);
  scheduleIndexRebuild(subpageIndexDelay);
  return url;
}

void AppState::renameSubpage(const SubPage& page, const Project& project, const QString& newName) {
  const QString clean = SubPages::sanitize(newName);
  if (clean == page.name) return;
  const std::optional<QString> target = SubPages::newURL(project, clean, m_config);
  if (!target) {
    setStatusMessage(QStringLiteral("Dieser Name geht nicht als Unterseite."));
    return;
  }

  flushEditor(page.url);
  Files::recordOwnChange(page.url);
  Files::recordOwnChange(*target);
  // Never replaces a file: a target that appeared meanwhile makes the move fail.
  QFile file(page.url);
  if (!file.rename(*target)) {
    setStatusMessage(QStringLiteral("Umbenennen fehlgeschlagen: ") + file.errorString());
    return;
  }

  if (lastSelection() == QStringLiteral("s:") + page.url)
    setLastSelection(QStringLiteral("s:") + *target);
  reloadSubpages();
  bumpFileVersion();
  scheduleIndexRebuild(subpageIndexDelay);
}
