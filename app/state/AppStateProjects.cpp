// Project loading, the daily reset, reload and the vault watcher; custom, hidden and
// grouped projects.

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <filesystem>
#include <system_error>

#include "app/state/AppState.h"
#include "app/state/FileMoves.h"
#include "core/index/NoteCollector.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/text/Text.h"
#include "core/vault/FolderProjectLoader.h"
#include "core/vault/InterruptedSaves.h"
#include "core/vault/LibraryLayout.h"
#include "core/vault/ProjectLoader.h"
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

AppState::ProjectListing AppState::listProjects(const VaultConfig& config,
                                                const QList<Project>& customProjects) {
  ProjectListing listing;
  if (config.layout != StorageLayout::vaultMap) {
    listing.projects = FolderProjectLoader::loadProjects(config.projectsRoot(), kFolderScanDepth);
    return listing;
  }
  for (const Project& p :
       ProjectLoader::loadProjects(config.projectMap(), false, &listing.refused)) {
    // The canonical check too: a folder behind a link must not lead out either.
    if (config.containsProject(p))
      listing.projects.append(p);
    else
      listing.refused.append(p.name);
  }
  const qsizetype mapCount = listing.projects.size();
  // Custom projects are checked against the map only, not against each other.
  for (const Project& custom : customProjects) {
    const bool inMap = std::any_of(listing.projects.cbegin(), listing.projects.cbegin() + mapCount,
                                   [&](const Project& p) { return p.slug == custom.slug; });
    if (!inMap) listing.projects.append(custom);
  }
  return listing;
}

void AppState::applyProjects(const ProjectListing& listing) {
  setUsingFolderProjects(m_config.layout != StorageLayout::vaultMap);
  if (!listing.refused.isEmpty())
    setStatusMessage(
        QStringLiteral("Projekt „") + listing.refused.first() +
        QStringLiteral("“ übersprungen: sein Ordner läge außerhalb des Vault-Ordners."));
  setAllProjects(listing.projects);
  setProjects(visibleProjects(m_allProjects, m_stateStore.hiddenSlugs));
}

QList<Project> AppState::visibleProjects(const QList<Project>& all,
                                         const QStringList& hiddenSlugs) {
  QList<Project> visible;
  for (const Project& p : all)
    if (!hiddenSlugs.contains(p.slug)) visible.append(p);
  return visible;
}

void AppState::reloadProjects() {
  // A listing still running in the background is older than this one.
  ++m_listingGeneration;
  applyProjects(listProjects(m_config, m_stateStore.customProjects));
  reloadSubpages();
  reloadTools();
}

void AppState::startListingLibrary() {
  const quint64 generation = ++m_listingGeneration;
  setUsingFolderProjects(m_config.layout != StorageLayout::vaultMap);
  m_listingLibrary = true;
  emit listingLibraryChanged();
  // Everything of the first load that walks the folders runs off the window's thread; its
  // result is installed in one step, so views see the library appear whole.
  // The day's reset reads and rewrites every visible project's main note: the worker runs
  // it too, records it in the state file and tells the day it ran here.
  auto resetDay = std::make_shared<std::optional<QString>>();
  auto* watcher = new QFutureWatcher<LibraryListing>(this);
  connect(watcher, &QFutureWatcher<LibraryListing>::finished, this,
          [this, watcher, generation, resetDay] {
            watcher->deleteLater();
            if (*resetDay) m_stateStore.lastResetDay = *resetDay;
            finishListingLibrary(watcher->result(), generation);
          });
  watcher->setFuture(
      QtConcurrent::run([config = m_config, store = m_stateStore, repository = m_repository,
                         clock = clock(), now = now(), resetDay] {
        LibraryListing listing;
        listing.projects = listProjects(config, store.customProjects);
        const QList<Project>& all = listing.projects.projects;
        // Saves a crash cut short are settled before any editor reads a note: no page is shown
        // before this listing is in.
        InterruptedSaves::settle(NoteCollector::folders(config, all), now);
        // Hidden projects keep their flags: only the visible ones are reset.
        const AppStateStore reset = DailyReset::runIfNeeded(
            store, repository, visibleProjects(all, store.hiddenSlugs), now);
        if (reset.lastResetDay != store.lastResetDay) {
          // Saved here too: a synced write on a busy disk can hold the window for a second.
          reset.save(config.stateFile, clock);
          *resetDay = reset.lastResetDay;
        }
        listing.subpages = listSubpages(config, all);
        listing.tools = Tools::list(config);
        return listing;
      }));
}

void AppState::finishListingLibrary(const LibraryListing& listing, quint64 generation) {
  // A reload on the window's thread meanwhile (a new storage folder) has the newer lists.
  if (generation == m_listingGeneration) {
    applyProjects(listing.projects);
    applySubpages(listing.subpages);
    setTools(listing.tools);
    announceReload();
    startWatcher();
  } else if (!m_watcher) {
    startWatcher();
  }
  m_listingLibrary = false;
  emit listingLibraryChanged();
}

void AppState::runDailyResetIfNeeded() {
  // Hidden projects keep their flags: only the visible ones are reset.
  const AppStateStore updated = DailyReset::runIfNeeded(
      m_stateStore, m_repository, visibleProjects(m_allProjects, m_stateStore.hiddenSlugs),
      now());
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
  announceReload();
}

void AppState::announceReload() {
  bumpFileVersion();
  if (onReloaded) onReloaded();
  scheduleIndexRebuild(reloadIndexDelay);
}

AppState::SubpageListing AppState::listSubpages(const VaultConfig& config,
                                                const QList<Project>& projects) {
  SubpageListing listing;
  for (const Project& project : projects) {
    const QList<SubPage> pages = SubPages::list(project, config);
    if (!pages.isEmpty()) listing.pages.insert(project.slug, pages);
  }
  // The one place sub-page paths are resolved: listing them touches the disk anyway. A page
  // lies where its folder does unless it is a link itself, so each folder is resolved once.
  QHash<QString, QString> folderKeys;
  for (const QList<SubPage>& pages : std::as_const(listing.pages)) {
    for (const SubPage& page : pages) {
      if (listing.keys.contains(page.url)) continue;
      const qsizetype slash = page.url.lastIndexOf(u'/');
      if (slash <= 0 || QFileInfo(page.url).isSymLink()) {
        listing.keys.insert(page.url, pathKey(page.url));
        continue;
      }
      const QString folder = page.url.left(slash);
      auto key = folderKeys.constFind(folder);
      if (key == folderKeys.constEnd()) key = folderKeys.insert(folder, pathKey(folder));
      listing.keys.insert(page.url, Files::join(*key, page.url.mid(slash + 1)));
    }
  }
  return listing;
}

void AppState::reloadSubpages() { applySubpages(listSubpages(m_config, m_allProjects)); }

void AppState::reloadTools() { setTools(Tools::list(m_config)); }

void AppState::startWatcher() {
  stopWatcher();
  const quint64 generation = m_watcherGeneration;
  const QStringList folders{m_config.vaultRoot, QFileInfo(m_config.mainPad).path()};
  QPointer<AppState> self(this);
  const auto onChange = [self, generation] {
    // A replaced watcher may still deliver its last burst; only the current one counts.
    if (self && self->m_watcherGeneration == generation) self->reload();
  };
  // The program's hundreds of project folders are walked off the window's thread.
  m_watcher = m_options.listInBackground
                  ? new VaultWatcher(folders, VaultWatcher::WalkInBackground{}, onChange, this)
                  : new VaultWatcher(folders, onChange, this);
  m_watcher->setMoveHandler([self, generation](const QString& from, const QString& to) {
    if (self && self->m_watcherGeneration == generation) FileMoves::of(*self).report(from, to);
  });
  FileMoves::of(*this).setPendingReader([watcher = QPointer<VaultWatcher>(m_watcher)] {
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
