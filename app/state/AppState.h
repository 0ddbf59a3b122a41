#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/state/EditorBuffer.h"
#include "app/state/TerminalTarget.h"
#include "core/index/NoteIndex.h"
#include "core/notes/Frontmatter.h"
#include "core/text/Clock.h"
#include "core/tools/Tools.h"
#include "core/vault/DailyReset.h"
#include "core/vault/LibraryMigration.h"
#include "core/vault/Project.h"
#include "core/vault/SubPages.h"
#include "core/vault/TodoRepository.h"
#include "core/vault/VaultConfig.h"

class AppSettings;
class QTimer;
class UserDefaults;
class VaultWatcher;

// The one store of the user's data in memory: where the vault lives, the projects with
// their sub-pages, the tools, the note index, the live texts of open editors and the
// outside files shown in the main window, plus a few requests that views pass to each
// other. Lives on the main thread; every field is read and written there.
//
// Everything it holds is replaced whole, never edited in place. Each field has its own
// change signal; writing a value equal to the current one notifies nobody (counters are
// raised by one instead, so views re-read).
class AppState final : public QObject {
  Q_OBJECT
 public:
  // Asks an open editor to show a line of a note.
  struct JumpRequest {
    QString path;      // canonical path key of the note file
    int line = 0;      // counted from 0 over the note's lines
    qint64 token = 0;  // one more than the request it replaced
    bool operator==(const JumpRequest&) const = default;
  };

  // A sidebar group of projects.
  struct ProjectGroup {
    QString type;
    QList<Project> projects;
    bool operator==(const ProjectGroup&) const = default;
  };

  // What the state reads of the machine; each empty member takes the process-wide one.
  struct Options {
    AppSettings* settings = nullptr;                    // AppSettings::shared()
    UserDefaults* defaults = nullptr;                   // UserDefaults::standard()
    std::optional<QMap<QString, QString>> environment;  // the process environment
    QString home;                                       // the user's home folder
    Clock now;                                          // the system clock
    // The first listing of projects, sub-pages and tools runs on a worker, so the window
    // shows at once on a large library; otherwise the constructor lists them itself.
    bool listInBackground = false;
  };

  // A transform of a note's text; none when the change no longer fits the text.
  using Transform = std::function<std::optional<QString>(const QString& current)>;

  // Loads the configuration, the state file, the open files and the projects, runs the
  // daily reset, reloads (the first index build follows 0.3 s later) and starts watching.
  explicit AppState(QObject* parent = nullptr);
  explicit AppState(Options options, QObject* parent = nullptr);
  ~AppState() override;

  // ---- Fields ----------------------------------------------------------------------
  const VaultConfig& config() const { return m_config; }
  const TodoRepository& repository() const { return m_repository; }
  // The visible projects: allProjects without the hidden ones, same order.
  const QList<Project>& projects() const { return m_projects; }
  const QList<Project>& allProjects() const { return m_allProjects; }
  // Raised at every reload, every write through mutateNote and every sub-page rename.
  qint64 fileVersion() const { return m_fileVersion; }
  // Called at the end of each reload, before the index rebuild is scheduled.
  std::function<void()> onReloaded;
  // One German line about the last failed operation; the operations never clear it.
  const std::optional<QString>& statusMessage() const { return m_statusMessage; }
  void setStatusMessage(const std::optional<QString>& message);
  // True when the projects come from folders rather than from the project map.
  bool usingFolderProjects() const { return m_usingFolderProjects; }
  const NoteIndex& index() const { return *m_index; }
  // The same index as a shared immutable value, for work that reads it off the main thread
  // without copying it.
  std::shared_ptr<const NoteIndex> indexSnapshot() const { return m_index; }
  qint64 indexVersion() const { return m_indexVersion; }
  const std::optional<JumpRequest>& jumpRequest() const { return m_jumpRequest; }
  void setJumpRequest(const std::optional<JumpRequest>& request);
  // Id of the note the graph page centres on.
  const std::optional<QString>& graphFocusId() const { return m_graphFocusId; }
  void setGraphFocusId(const std::optional<QString>& id);
  // Sub-pages per project slug; only projects that have any.
  const QMap<QString, QList<SubPage>>& subpages() const { return m_subpages; }
  const QList<Tool>& tools() const { return m_tools; }
  // Outside Markdown files shown in the main window, in the order opened.
  const QStringList& openFiles() const { return m_openFiles; }

  // ---- Storage configuration -------------------------------------------------------
  // What becomes of a configured library folder that does not exist: at start and on a
  // reload it is kept missing (the drive may only be disconnected); a folder the user has
  // just chosen is created.
  enum class MissingLibrary { keep, create };
  // The configuration for the given settings and environment. In the folder storage
  // system after onboarding, prepares the library folder first (an existing one, or a
  // missing one with MissingLibrary::create).
  static VaultConfig makeConfig(const AppSettings& settings,
                                const QMap<QString, QString>& environment, const QString& home,
                                MissingLibrary missing = MissingLibrary::keep);
  // The same for this state's settings and environment.
  VaultConfig makeConfig(MissingLibrary missing = MissingLibrary::keep) const;
  // Rebuilds the storage when a changed storage setting moved the vault or the pages; a
  // newly chosen library folder is created.
  void applyStorageSettings();
  // A new configuration with its projects, files and watcher.
  void rebuildStorage(MissingLibrary missing = MissingLibrary::keep);
  // The configured library folder while it does not exist (at start, or removed while the
  // program runs). Until the user decides, nothing is written into it: writes that would
  // create it fail.
  const std::optional<QString>& missingLibrary() const { return m_missingLibrary; }
  // Looks for the missing library again and loads it when it is back.
  void retryMissingLibrary();
  // Creates the missing library folder where it was configured and loads it.
  void createMissingLibrary();

  // ---- Projects, reload ------------------------------------------------------------
  // True while the first listing runs in the background: the lists are still empty, and no
  // page is shown yet.
  bool isListingLibrary() const { return m_listingLibrary; }
  void reloadProjects();
  // Re-lists sub-pages and tools, raises fileVersion, calls onReloaded and schedules an
  // index rebuild after 0.3 s. The project list is not reloaded.
  void reload();
  void reloadTools();

  // ---- Note index ------------------------------------------------------------------
  // Cancels the pending rebuild and builds anew after `delay` from a snapshot taken now.
  // The build runs in the background; only the newest request installs its result.
  void scheduleIndexRebuild(std::chrono::milliseconds delay);
  static constexpr std::chrono::milliseconds reloadIndexDelay{300};

  // ---- Note mutation and editor buffers --------------------------------------------
  // Reads the live editor text (else the file; a missing file is empty), applies the
  // transform and writes the result atomically, then pushes it into an open editor and
  // raises fileVersion. True when the note holds the transformed text afterwards. A
  // declining transform reloads and gives false; a file that exists but cannot be read
  // as UTF-8 is never overwritten; failures set the status message. Schedules no index
  // rebuild.
  bool mutateNote(const QString& path, const Transform& transform);
  void registerEditorBuffer(const EditorBufferPtr& buffer);
  // Only when this very buffer is the one registered for its file.
  void unregisterEditorBuffer(const EditorBufferPtr& buffer);
  std::optional<QString> liveText(const QString& path) const;
  void applyExternalText(const QString& text, const QString& path);
  // Makes every editor showing the file save at once.
  void flushEditor(const QString& path);
  // Brings forward the host of a live editor of the file (the registered one first, then
  // one it displaced); false when no editor of the file can be shown.
  bool revealLive(const QString& path);
  // An editor wrote the file: every other editor of it takes the saved text (our own writes
  // do not wake the watcher). Emits noteSaved with the file's key.
  void announceSaved(const QString& path);
  // Makes every open editor save at once; the files whose edits are still not on disk after
  // that (their save failed). An editor that was never edited counts as saved, also on a
  // file that does not exist yet.
  QStringList flushEditors();
  // The key under which editor buffers and open files are compared.
  static QString pathKey(const QString& path);

  // ---- Navigation, recent notes, open files ----------------------------------------
  // The navigation string under "lastSelection": writing it is how the main window moves.
  QString lastSelection() const;
  void setLastSelection(const QString& raw);
  // Shows the note, asks its editor to scroll to `line` when given, remembers it as recent
  // and brings the main window forward.
  void open(const IndexedNote& note, std::optional<int> line = std::nullopt);
  // Lists an outside file (once, compared by pathKey), shows it and schedules a rebuild.
  void openFile(const QString& path);
  // Saves an open editor of the file, unlists it and leaves its page when it is shown.
  void closeFile(const QString& path);
  // Note ids under "recentNotes", most recent first, no duplicates, at most 12.
  static constexpr int maxRecentNotes = 12;
  QStringList recentNotes() const;
  void rememberRecent(const QString& id);
  // Shows the day's daily note; creates nothing.
  void openDailyNote(const QDateTime& day);
  // Brings the main window to the front; installed by the service container.
  std::function<void()> onShowMainWindow;

  // ---- Sub-pages ---------------------------------------------------------------------
  struct SubpageMatch {
    SubPage page;
    Project project;
    bool operator==(const SubpageMatch&) const = default;
  };
  static constexpr std::chrono::milliseconds subpageIndexDelay{50};
  // The listed sub-page at that path (compared by pathKey), hidden projects included. A
  // lookup: the keys of the listed pages are made when they are listed, and a path asked
  // for before is not resolved again until the next listing.
  std::optional<SubpageMatch> subpage(const QString& path) const;
  // Creates the page (never over an existing file), shows it and returns its file.
  std::optional<QString> createSubpage(const Project& project, const QString& name,
                                       const std::optional<QString>& templatePath = std::nullopt);
  void renameSubpage(const SubPage& page, const Project& project, const QString& newName);

  // ---- Tools -------------------------------------------------------------------------
  std::optional<Tool> tool(const QString& slug) const;
  // The tool that the navigation string "t:" + slug shows.
  std::optional<Tool> currentTool() const;
  // A new tool folder with its starter files; never adopts or overwrites existing files.
  std::optional<Tool> createTool(const QString& name, const QString& description,
                                 const QSet<ToolPermission>& permissions, bool widget, bool open);
  void updateManifest(const ToolManifest& manifest, const Tool& tool);
  // Moves the tool's folder to the Trash, leaving its page first when it is shown.
  void removeTool(const Tool& tool);

  // ---- Current selection and terminal targets ---------------------------------------
  // The project with that slug, hidden projects included.
  std::optional<Project> projectWithSlug(const QString& slug) const;
  std::optional<Project> currentProject() const;
  // The note file the navigation string shows; it need not exist.
  std::optional<QString> currentNoteURL() const;
  std::optional<TerminalTarget> currentTerminalTarget() const;
  // "tool/" + slug names a tool, anything else a project slug.
  std::optional<TerminalTarget> terminalTarget(const QString& key) const;
  TerminalTarget projectTarget(const Project& project) const;
  static TerminalTarget toolTarget(const Tool& tool);

  // ---- Daily notes, templates, quick capture ----------------------------------------
  static inline const QString captureBullet = QStringLiteral("→");
  // The first text of the day's daily note: its template filled in, or empty.
  QString dailyTemplate(const QDateTime& day) const;
  // Appends the non-blank lines as marker lines to today's daily note, which starts from
  // its template when it is new. The number of lines, or none when the write failed (the
  // status message says why).
  std::optional<int> captureToToday(const QString& text);
  void appendTemplate(const QString& templatePath, const QString& notePath);
  // "Neue Vorlage.md" (or the next free numbered name) in the templates folder, opened.
  void createTemplate();
  // One frontmatter property of a note. (Named apart from QObject::setProperty.)
  void setNoteProperty(const QString& key, const Frontmatter::Value& value,
                       const QString& notePath);
  void removeNoteProperty(const QString& key, const QString& notePath);

  // ---- Library migration -------------------------------------------------------------
  // Either a move was made (result and backup set) or nothing was moved (error set).
  struct LibraryMigrationOutcome {
    std::optional<LibraryMigration::Result> result;
    std::optional<QString> backup;  // the zip archive written before the move
    std::optional<QString> error;
    bool operator==(const LibraryMigrationOutcome&) const = default;
  };
  // The planned steps in the flat library layout, else none; computed on every call.
  QList<LibraryMigration::Step> libraryMigrationPlan() const;
  // Saves open editors, zips the vault beside the state file (in the background), then
  // moves the library and rebuilds the storage. `done` gets the outcome on the main
  // thread; nothing is moved when the backup fails.
  void migrateLibrary(std::function<void(const LibraryMigrationOutcome&)> done);
  // The archive tool of the backup; a test may point it elsewhere.
  QString backupProgram = QStringLiteral("zip");

  // ---- Custom, hidden and grouped projects -----------------------------------------
  static const QStringList& projectTypeOrder();
  QList<ProjectGroup> groupedProjects() const;
  bool hasChildren(const Project& project) const;
  QList<Project> hiddenProjects() const;
  bool addCustomProject(const QString& name, const std::optional<Project>& parent = std::nullopt);
  void removeCustomProject(const Project& project);
  void hideProject(const Project& project);
  void unhideProject(const Project& project);

 signals:
  void configChanged();
  void repositoryChanged();
  void projectsChanged();
  void allProjectsChanged();
  void fileVersionChanged();
  void statusMessageChanged();
  void usingFolderProjectsChanged();
  void indexChanged();
  void indexVersionChanged();
  void jumpRequestChanged();
  void graphFocusIdChanged();
  void subpagesChanged();
  void toolsChanged();
  void editorBuffersChanged();
  // An editor saved the file with this pathKey.
  void noteSaved(const QString& key);
  void openFilesChanged();
  void missingLibraryChanged();
  void listingLibraryChanged();
  // The background build of the newest rebuild request has started.
  void indexBuildStarted();

 private:
  AppSettings& settings() const;
  UserDefaults& defaults() const;
  QMap<QString, QString> environment() const;
  QString home() const;
  QDateTime now() const;
  Clock clock() const;

  // Writers that follow the notification rules.
  void setConfig(const VaultConfig& config);
  void setRepository(const TodoRepository& repository);
  void setProjects(const QList<Project>& projects);
  void setAllProjects(const QList<Project>& projects);
  void setUsingFolderProjects(bool value);
  // What the folders say, read on any thread and installed on the main thread.
  struct ProjectListing {
    QList<Project> projects;
    QStringList refused;  // names of map projects whose folders would lie outside the vault
  };
  struct SubpageListing {
    QMap<QString, QList<SubPage>> pages;
    QHash<QString, QString> keys;  // listed file path -> its pathKey
  };
  struct LibraryListing {
    ProjectListing projects;
    SubpageListing subpages;
    QList<Tool> tools;
  };
  static ProjectListing listProjects(const VaultConfig& config,
                                     const QList<Project>& customProjects);
  static SubpageListing listSubpages(const VaultConfig& config, const QList<Project>& projects);
  // The recent notes with `id` first, as stored.
  QVariantList recentWith(const QString& id) const;
  // All but the hidden projects: the ones the sidebar lists and the day's reset touches.
  static QList<Project> visibleProjects(const QList<Project>& all, const QStringList& hiddenSlugs);
  void applyProjects(const ProjectListing& listing);
  void applySubpages(const SubpageListing& listing);
  void startListingLibrary();
  void finishListingLibrary(const LibraryListing& listing, quint64 generation);
  // The end of every reload once the lists are in: views re-read, the index follows.
  void announceReload();
  void setTools(const QList<Tool>& tools);
  // Always persists the list under "openFiles", also when it is unchanged.
  void setOpenFiles(const QStringList& files);
  void bumpFileVersion();
  // Notes whether the configured library folder is missing and holds it against writes.
  void checkLibraryFolder();
  void installIndex(NoteIndex index);
  void saveStateStore();

  void flushAllEditors();
  QString backupArchivePath() const;
  LibraryMigrationOutcome moveLibrary(const QString& root, const QString& zip);

  static void ensureFolderScaffold(const QString& root);
  void runDailyResetIfNeeded();
  // Replaces the watcher of the vault folders; stopWatcher leaves none.
  void startWatcher();
  void stopWatcher();
  void reloadSubpages();
  // Matches the sub-pages to their projects by key again, from the keys made at listing.
  void rebuildSubpageLookup();

  // A scheduled rebuild: its request number and its delay, then its background build.
  struct IndexTask {
    quint64 generation = 0;
    QPointer<QTimer> delay;
  };

  Options m_options;

  VaultConfig m_config;
  TodoRepository m_repository;
  QList<Project> m_projects;
  QList<Project> m_allProjects;
  QSet<QString> m_parentSlugs;  // the slugs before each "/" of the visible projects' slugs
  qint64 m_fileVersion = 0;
  std::optional<QString> m_statusMessage;
  AppStateStore m_stateStore;
  QPointer<VaultWatcher> m_watcher;
  quint64 m_watcherGeneration = 0;
  bool m_usingFolderProjects = false;
  std::shared_ptr<const NoteIndex> m_index;
  qint64 m_indexVersion = 0;
  IndexTask m_indexTask;
  std::optional<JumpRequest> m_jumpRequest;
  std::optional<QString> m_graphFocusId;
  QMap<QString, QList<SubPage>> m_subpages;
  // Views ask for the sub-page of a path on every refresh, once per project: resolving
  // paths there froze the window on large libraries, so each path is resolved once.
  QHash<QString, QString> m_subpageKeys;             // listed file path -> its pathKey
  QHash<QString, SubpageMatch> m_subpageByKey;       // pathKey -> first project's page
  mutable QHash<QString, QString> m_subpageQueries;  // other paths asked for -> pathKey
  QList<Tool> m_tools;
  QHash<QString, EditorBufferPtr> m_editorBuffers;
  // Buffers displaced by a later editor of the same file (the capture card beside the daily
  // page): the newest one still alive takes the place back when the registered one leaves.
  QHash<QString, QList<std::weak_ptr<EditorBuffer>>> m_displacedBuffers;
  // The registered buffer of the key first, then the displaced ones still alive.
  QList<EditorBufferPtr> liveBuffers(const QString& key) const;
  QStringList m_openFiles;
  std::optional<QString> m_missingLibrary;
  bool m_migrationRunning = false;
  bool m_listingLibrary = false;
  quint64 m_listingGeneration = 0;          // raised by every listing; an older result is dropped
  QSet<QString> m_incompleteIndexReported;  // vault roots whose partial index was reported
};
