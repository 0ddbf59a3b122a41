// Project loading, the daily reset, reload and the vault watcher; custom, hidden and
// grouped projects.

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "app/state/AppState.h"
#include "app/state/FileMoves.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/vault/FolderProjectLoader.h"
#include "core/vault/LibraryLayout.h"
#include "core/vault/ProjectLoader.h"
#include "core/text/Text.h"
#include "platform/VaultWatcher.h"

namespace {

constexpr int kFolderScanDepth = 4;
const QString kFolderType = QStringLiteral("folder");
const QString kCustomType = QStringLiteral("custom");

// Creates the folder and its missing parents, recording them as this process's own
// changes so the watcher does not answer them. The system's message on failure.
std::optional<QString> makeFolder(const QString& path) {
  if (Files::createsHeldFolder(path)) return Files::missingFolderError;
  QString p = QFileInfo(path).absoluteFilePath();
  while (!p.isEmpty() && p != u'/' && !QFileInfo::exists(p)) {
    Files::recordOwnChange(p);
    p = QFileInfo(p).absolutePath();
  }
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                      error);
  if (error) return QString::fromLocal8Bit(error.message().c_str());
  if (!QFileInfo(path).isDir()) return QStringLiteral("kein Ordner");
  return std::nullopt;
}

}  // namespace

// ---- Loading -----------------------------------------------------------------------------

void AppState::reloadProjects() {
  setUsingFolderProjects(m_config.layout != StorageLayout::vaultMap);

  QList<Project> all;
  if (m_usingFolderProjects) {
    all = FolderProjectLoader::loadProjects(m_config.projectsRoot(), kFolderScanDepth);
  } else {
    QStringList refused;
    for (const Project& p : ProjectLoader::loadProjects(m_config.projectMap(), false, &refused)) {
      // The canonical check too: a folder behind a link must not lead out either.
      if (m_config.containsProject(p))
        all.append(p);
      else
        refused.append(p.name);
    }
    if (!refused.isEmpty())
      setStatusMessage(
          QStringLiteral("Projekt „") + refused.first() +
          QStringLiteral("“ übersprungen: sein Ordner läge außerhalb des Vault-Ordners."));
    const qsizetype mapCount = all.size();
    // Custom projects are checked against the map only, not against each other.
    for (const Project& custom : m_stateStore.customProjects) {
      const bool inMap = std::any_of(all.cbegin(), all.cbegin() + mapCount,
                                     [&](const Project& p) { return p.slug == custom.slug; });
      if (!inMap) all.append(custom);
    }
  }
  setAllProjects(all);

  QList<Project> visible;
  for (const Project& p : m_allProjects)
    if (!m_stateStore.hiddenSlugs.contains(p.slug)) visible.append(p);
  setProjects(visible);

  reloadSubpages();
  reloadTools();
}

void AppState::runDailyResetIfNeeded() {
  // Hidden projects keep their flags: only the visible ones are reset.
  const AppStateStore updated =
      DailyReset::runIfNeeded(m_stateStore, m_repository, m_projects, now());
  if (updated.lastResetDay == m_stateStore.lastResetDay) return;
  m_stateStore = updated;
  saveStateStore();
}

void AppState::reload() {
  // The library removed while the program runs: its projects are gone with it, and
  // nothing may recreate it before the user decides.
  const bool wasMissing = m_missingLibrary.has_value();
  checkLibraryFolder();
  if (m_missingLibrary && !wasMissing) reloadProjects();
  reloadSubpages();
  reloadTools();
  bumpFileVersion();
  if (onReloaded) onReloaded();
  scheduleIndexRebuild(reloadIndexDelay);
}

void AppState::reloadSubpages() {
  QMap<QString, QList<SubPage>> result;
  for (const Project& project : m_allProjects) {
    const QList<SubPage> pages = SubPages::list(project, m_config);
    if (!pages.isEmpty()) result.insert(project.slug, pages);
  }
  setSubpages(result);
}

void AppState::reloadTools() { setTools(Tools::list(m_config)); }

void AppState::startWatcher() {
  stopWatcher();
  const quint64 generation = m_watcherGeneration;
  const QStringList folders{m_config.vaultRoot, QFileInfo(m_config.mainPad).path()};
  QPointer<AppState> self(this);
  m_watcher = new VaultWatcher(
      folders,
      [self, generation] {
        // A replaced watcher may still deliver its last burst; only the current one counts.
        if (self && self->m_watcherGeneration == generation) self->reload();
      },
      this);
  m_watcher->setMoveHandler([self, generation](const QString& from, const QString& to) {
    if (self && self->m_watcherGeneration == generation) FileMoves::of(*self).report(from, to);
  });
  FileMoves::of(*this).setPendingReader(
      [watcher = QPointer<VaultWatcher>(m_watcher)] {
        if (watcher) watcher->readPending();
      });
}

void AppState::stopWatcher() {
  ++m_watcherGeneration;
  // Released later: this may run inside the old watcher's own callback.
  if (m_watcher) m_watcher->deleteLater();
  m_watcher = nullptr;
}

// ---- Groups --------------------------------------------------------------------------

const QStringList& AppState::projectTypeOrder() {
  static const QStringList order{QStringLiteral("hauptprojekt"), QStringLiteral("retainer"),
                                 QStringLiteral("one-timer"), kCustomType};
  return order;
}

QList<AppState::ProjectGroup> AppState::groupedProjects() const {
  if (m_usingFolderProjects) {
    if (m_projects.isEmpty()) return {};
    return {ProjectGroup{kFolderType, m_projects}};
  }
  QList<ProjectGroup> groups;
  for (const QString& type : projectTypeOrder()) {
    ProjectGroup group{type, {}};
    for (const Project& p : m_projects)
      if (p.type == type) group.projects.append(p);
    if (!group.projects.isEmpty()) groups.append(group);
  }
  return groups;
}

bool AppState::hasChildren(const Project& project) const {
  return m_parentSlugs.contains(project.slug);
}

QList<Project> AppState::hiddenProjects() const {
  QList<Project> hidden;
  for (const Project& p : m_allProjects)
    if (m_stateStore.hiddenSlugs.contains(p.slug)) hidden.append(p);
  return hidden;
}

// ---- Changes -------------------------------------------------------------------------

bool AppState::addCustomProject(const QString& typedName, const std::optional<Project>& parent) {
  const QString name = Text::trimmedWithLineBreaks(typedName);
  if (name.isEmpty()) return false;

  if (m_usingFolderProjects) {
    const QString root = m_config.projectsRoot();
    const QString base = parent && parent->folderPath ? *parent->folderPath : root;
    // The name may nest folders with "/", but never climb out of the projects root.
    const std::optional<QString> folder = CanonicalPath::resolveInside(base, name);
    if (!folder || !CanonicalPath::isInside(*folder, root)) {
      setStatusMessage(QStringLiteral("Ordner „") + name +
                       QStringLiteral("“ läge außerhalb des Projektordners"));
      return false;
    }
    const QFileInfo existing(*folder);
    if (existing.exists() || existing.isSymLink()) {
      setStatusMessage(QStringLiteral("Ordner „") + name + QStringLiteral("“ existiert schon"));
      return false;
    }
    if (const auto error = makeFolder(*folder)) {
      setStatusMessage(QStringLiteral("Ordner konnte nicht erstellt werden: ") + *error);
      return false;
    }
    reloadProjects();
    reload();
    return true;
  }

  const QString slug = FolderProjectLoader::slugify(name);
  const bool taken = std::any_of(m_allProjects.cbegin(), m_allProjects.cend(),
                                 [&](const Project& p) { return p.slug == slug; });
  if (slug.isEmpty() || taken) {
    setStatusMessage(QStringLiteral("Projekt „") + name + QStringLiteral("“ existiert schon"));
    return false;
  }
  const Project project{name, slug, kCustomType, LibraryLayout::vaultProjectsDirName + u'/' + name,
                        std::nullopt};
  // Its notes would lie in "Projects/<name>": a name that leads elsewhere, or nests
  // folders, is refused.
  if (name.contains(u'/') || !m_config.containsProject(project)) {
    setStatusMessage(QStringLiteral("Projektname „") + name +
                     QStringLiteral("“ geht nicht als Ordnername"));
    return false;
  }
  m_stateStore.customProjects.append(project);
  saveStateStore();
  reloadProjects();
  reload();
  return true;
}

void AppState::removeCustomProject(const Project& project) {
  if (project.type != kCustomType) return;
  m_stateStore.customProjects.removeIf([&](const Project& p) { return p.slug == project.slug; });
  m_stateStore.hiddenSlugs.removeAll(project.slug);
  saveStateStore();
  reloadProjects();
  reload();
}

void AppState::hideProject(const Project& project) {
  if (m_stateStore.hiddenSlugs.contains(project.slug)) return;
  m_stateStore.hiddenSlugs.append(project.slug);
  saveStateStore();
  reloadProjects();
  reload();
}

void AppState::unhideProject(const Project& project) {
  m_stateStore.hiddenSlugs.removeAll(project.slug);
  saveStateStore();
  reloadProjects();
  reload();
}
