/*
 * Builds the in-memory state at start, writes its fields with change signals, and works out from
 * the settings and the environment where the notes live. The constructor makes the configuration
 * first, because the repository, the state file, the listings and the watcher depend on it. A
 * storage change goes through rebuildStorage, which replaces these parts in the same order but
 * keeps the state store. A configured library folder that has vanished is held through Files until
 * it is back, the user creates it, the storage moves elsewhere or the state is destroyed.
 */
#include "app/state/AppState.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

#include "app/settings/AppSettings.h"
#include "app/settings/SettingKeys.h"
#include "core/index/NoteCollector.h"
#include "core/text/Files.h"
#include "core/vault/InterruptedSaves.h"
#include "core/vault/LibraryLayout.h"
#include "core/vault/StorageDefaults.h"
#include "platform/UserDefaults.h"
#include "platform/VaultWatcher.h"

namespace {

const QString kMainPadName = QStringLiteral("Main.md");
// Only the variable's presence is tested, in makeConfig; the path itself comes from the standard
// configuration.
const QString kMainPadVariable = QStringLiteral("VELLASTRO_MAINPAD");

QMap<QString, QString> processEnvironment() {
  QMap<QString, QString> map;
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& key : env.keys()) map.insert(key, env.value(key));
  return map;
}

// A stored setting path as an absolute path; an empty one counts as not set.
std::optional<QString> settingPath(const std::optional<QString>& stored) {
  if (!stored || stored->isEmpty()) return std::nullopt;
  // A relative path is resolved against the process's working directory, and "~" is not expanded.
  return QFileInfo(*stored).absoluteFilePath();
}

}  // namespace

AppState::AppState(QObject* parent) : AppState(Options{}, parent) {}

// The index starts as an empty value, not null, so index() can be dereferenced before the first
// build is installed.
AppState::AppState(Options options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_index(std::make_shared<const NoteIndex>(NoteIndex::empty())) {
  m_config = makeConfig();
  // Comes before anything that could write into the library, so a missing folder is already held
  // by then.
  checkLibraryFolder();
  m_repository = TodoRepository{m_config, clock()};
  m_stateStore = AppStateStore::load(m_config.stateFile);

  // Entries are taken as stored, also when their files are gone.
  QStringList files;
  for (const QVariant& entry : defaults().array(SettingKeys::openFiles).value_or(QVariantList{}))
    if (entry.typeId() == QMetaType::QString) files.append(entry.toString());
  // Also writes the list back, so stored entries that are not strings disappear from the settings
  // here.
  setOpenFiles(files);

  // On this path the constructor ends with empty lists; the steps below need the project list and
  // must not run yet.
  if (m_options.listInBackground) {
    startListingLibrary();
    return;
  }
  // Must come first: the settling below takes its folders from m_allProjects.
  reloadProjects();
  // Saves a crash cut short are settled before any editor reads a note.
  InterruptedSaves::settle(NoteCollector::folders(m_config, m_allProjects), now());
  runDailyResetIfNeeded();
  reload();
  startWatcher();
}

AppState::~AppState() {
  // The hold is kept by Files and not by this object, so without the release it would outlast the
  // state.
  if (m_missingLibrary) Files::releaseMissingFolder(*m_missingLibrary);
}

// ---- Injected facilities ---------------------------------------------------------------

AppSettings& AppState::settings() const {
  // The injected object is borrowed, not owned, and must live as long as this state.
  return m_options.settings ? *m_options.settings : AppSettings::shared();
}

UserDefaults& AppState::defaults() const {
  return m_options.defaults ? *m_options.defaults : UserDefaults::standard();
}

QMap<QString, QString> AppState::environment() const {
  return m_options.environment ? *m_options.environment : processEnvironment();
}

QString AppState::home() const {
  return m_options.home.isEmpty() ? QDir::homePath() : m_options.home;
}

Clock AppState::clock() const { return m_options.now ? m_options.now : systemClock(); }

QDateTime AppState::now() const { return clock()(); }

// ---- Field writers ---------------------------------------------------------------------

void AppState::setStatusMessage(const std::optional<QString>& message) {
  if (message == m_statusMessage) return;
  m_statusMessage = message;
  emit statusMessageChanged();
}

void AppState::setJumpRequest(const std::optional<JumpRequest>& request) {
  if (request == m_jumpRequest) return;
  m_jumpRequest = request;
  emit jumpRequestChanged();
}

void AppState::setGraphFocusId(const std::optional<QString>& id) {
  if (id == m_graphFocusId) return;
  m_graphFocusId = id;
  emit graphFocusIdChanged();
}

void AppState::setConfig(const VaultConfig& config) {
  // No comparison here, unlike most writers below: every call notifies, also when the
  // configuration is unchanged.
  m_config = config;
  emit configChanged();
}

void AppState::setRepository(const TodoRepository& repository) {
  m_repository = repository;
  emit repositoryChanged();
}

void AppState::setProjects(const QList<Project>& projects) {
  if (projects == m_projects) return;
  m_projects = projects;
  // Every ancestor slug of a visible project: the sidebar asks once per row.
  m_parentSlugs.clear();
  // For the slug "a/b/c" the slashes at 1 and 3 give "a" and "a/b"; the full slug is not added,
  // and a slug without a slash adds nothing. The set is complete before projectsChanged, so a
  // listener never sees it out of step with the list.
  for (const Project& p : std::as_const(m_projects)) {
    for (qsizetype slash = p.slug.indexOf(u'/'); slash >= 0;
         slash = p.slug.indexOf(u'/', slash + 1))
      m_parentSlugs.insert(p.slug.left(slash));
  }
  emit projectsChanged();
}

void AppState::setAllProjects(const QList<Project>& projects) {
  if (projects == m_allProjects) return;
  m_allProjects = projects;
  // The lookup pairs sub-pages with projects, so it is rebuilt when either side changes, and
  // before the signal.
  rebuildSubpageLookup();
  emit allProjectsChanged();
}

void AppState::setUsingFolderProjects(bool value) {
  if (value == m_usingFolderProjects) return;
  m_usingFolderProjects = value;
  emit usingFolderProjectsChanged();
}

void AppState::applySubpages(const SubpageListing& listing) {
  // Only the pages are compared; when they are equal, the keys and the remembered queries stay as
  // they are.
  if (listing.pages == m_subpages) return;
  m_subpages = listing.pages;
  m_subpageKeys = listing.keys;
  m_subpageQueries.clear();
  rebuildSubpageLookup();
  emit subpagesChanged();
}

void AppState::setTools(const QList<Tool>& tools) {
  if (tools == m_tools) return;
  m_tools = tools;
  emit toolsChanged();
}

void AppState::setOpenFiles(const QStringList& files) {
  const bool changed = files != m_openFiles;
  m_openFiles = files;
  QVariantList stored;
  for (const QString& f : m_openFiles) stored.append(f);
  defaults().setValue(SettingKeys::openFiles, stored);
  if (changed) emit openFilesChanged();
}

void AppState::bumpFileVersion() {
  ++m_fileVersion;
  emit fileVersionChanged();
}

void AppState::saveStateStore() { m_stateStore.save(m_config.stateFile, clock()); }

// ---- Storage configuration -------------------------------------------------------------

VaultConfig AppState::makeConfig(MissingLibrary missing) const {
  return makeConfig(settings(), environment(), home(), missing);
}

// Not a pure computation: in the folder system it may prepare the library folder on disk.
VaultConfig AppState::makeConfig(const AppSettings& settings,
                                 const QMap<QString, QString>& environment, const QString& home,
                                 MissingLibrary missing) {
  const VaultConfig standard = VaultConfig::standard(environment);
  VaultConfig config;
  // Taken from the environment in both storage systems, so a storage change never moves the state
  // file and rebuildStorage need not load it again.
  config.stateFile = standard.stateFile;

  if (settings.storageSystem() == StorageSystem::folder) {
    const QString root = settingPath(settings.folderRootPath())
                             .value_or(Files::join(home, StorageDefaults::folderRoot));
    // A configured folder that is gone is never made anew in passing: the drive may only
    // be disconnected, and an empty library in its place would hide the user's notes.
    if (settings.hasCompletedOnboarding() &&
        (missing == MissingLibrary::create || Files::isDir(root)))
      ensureFolderScaffold(root);
    config.vaultRoot = root;
    config.mainPad = Files::join(root, kMainPadName);
    // Read after the scaffold, which may just have turned a fresh folder into a structured one.
    config.layout =
        LibraryLayout::isStructured(root) ? StorageLayout::library : StorageLayout::libraryFlat;
    return config;
  }

  config.vaultRoot = settingPath(settings.vaultPathOverride()).value_or(standard.vaultRoot);
  // The pad's folder setting wins over the environment variable, which wins over the pages folder
  // inside the vault root chosen above.
  if (const auto padDir = settingPath(settings.mainPadDirOverride()))
    config.mainPad = Files::join(*padDir, kMainPadName);
  else if (environment.contains(kMainPadVariable))
    config.mainPad = standard.mainPad;
  else
    config.mainPad =
        Files::join(Files::join(config.vaultRoot, LibraryLayout::vaultPagesDirName), kMainPadName);
  config.layout =
      Files::exists(config.projectMap()) ? StorageLayout::vaultMap : StorageLayout::vaultFolders;
  return config;
}

void AppState::ensureFolderScaffold(const QString& root) {
  if (LibraryLayout::isStructured(root)) return;
  // Judged before anything is created: a folder that already holds notes stays flat
  // until the library migration moves them.
  const bool fresh = LibraryLayout::isFreshForLibrary(root);
  Files::makeDirs(root);
  // A folder with notes gets no marker, so makeConfig then reports it as libraryFlat.
  if (!fresh) return;
  LibraryLayout::writeMarker(root);
  Files::makeDirs(Files::join(root, LibraryLayout::projectsDirName));
}

void AppState::applyStorageSettings() {
  // Made with MissingLibrary::keep, so the comparison alone never creates a missing folder.
  const VaultConfig candidate = makeConfig();
  const bool wantsFolders = settings().storageSystem() == StorageSystem::folder;
  // A folder the user has just chosen is created; the configured one is not.
  const MissingLibrary missing =
      candidate.vaultRoot != m_config.vaultRoot ? MissingLibrary::create : MissingLibrary::keep;
  if (m_usingFolderProjects != wantsFolders) {
    rebuildStorage(missing);
    return;
  }
  if (candidate.vaultRoot != m_config.vaultRoot || candidate.mainPad != m_config.mainPad)
    rebuildStorage(missing);
}

void AppState::rebuildStorage(MissingLibrary missing) {
  // The user chose to create it: the hold on the missing folder ends first.
  if (missing == MissingLibrary::create && m_missingLibrary) {
    // While the hold lasts, writes that would create the folder fail, so makeConfig below could
    // not scaffold it.
    Files::releaseMissingFolder(*m_missingLibrary);
    m_missingLibrary.reset();
    emit missingLibraryChanged();
  }
  setConfig(makeConfig(missing));
  // If the folder could not be created, this notes it as missing and holds it again.
  checkLibraryFolder();
  // The repository carries its own configuration, so it is replaced after m_config, or it would go
  // on with the old paths.
  setRepository(TodoRepository{m_config, clock()});
  reloadProjects();
  reload();
  startWatcher();
}

void AppState::checkLibraryFolder() {
  std::optional<QString> missing;
  // Before onboarding is complete a folder that does not exist is normal and is not reported.
  if (settings().storageSystem() == StorageSystem::folder && settings().hasCompletedOnboarding() &&
      !Files::isDir(m_config.vaultRoot))
    missing = m_config.vaultRoot;
  // Repeated checks of the same missing folder stop here, so each hold is taken once and matched
  // by one release.
  if (missing == m_missingLibrary) return;
  if (missing) Files::holdMissingFolder(*missing);
  if (m_missingLibrary) Files::releaseMissingFolder(*m_missingLibrary);
  m_missingLibrary = missing;
  emit missingLibraryChanged();
}

// The root is judged anew: if the folder is back, checkLibraryFolder ends the hold; if not, the
// state stays missing.
void AppState::retryMissingLibrary() { rebuildStorage(MissingLibrary::keep); }

void AppState::createMissingLibrary() { rebuildStorage(MissingLibrary::create); }
