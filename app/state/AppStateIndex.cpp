// Scheduling the note-index rebuild: debounced on the main thread, built in the
// background from a snapshot, installed only when no newer request came in between.

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

#include "app/settings/BoardPage.h"
#include "app/state/AppState.h"
#include "core/index/HeapReserve.h"
#include "core/index/NoteCollector.h"
#include "core/text/CanonicalPath.h"

namespace {

// Everything the build needs, copied on the main thread when the request is made.
struct IndexSnapshot {
  VaultConfig config;
  QList<Project> projects;
  NoteEnumerator::PageNames pageNames;
  QStringList openFiles;
  QHash<QString, QString> liveTexts;  // canonical path -> unsaved editor text
  // The index in place: notes whose files and texts are unchanged keep what it read.
  std::shared_ptr<const NoteIndex> previous;
};

struct IndexBuild {
  NoteIndex index;
  NoteCollector::Limits limits;
};

IndexBuild buildIndex(const IndexSnapshot& snapshot) {
  IndexBuild build;
  // A first build reads every note: they are read while the walk still lists folders. A
  // rebuild reads only what changed, after the walk.
  std::optional<NoteIndex::ReadAhead> ahead;
  if (!snapshot.previous) ahead.emplace(NoteCollector::maxFiles);
  const QList<NoteSource> sources =
      NoteCollector::collect(snapshot.config, snapshot.projects, snapshot.pageNames,
                             snapshot.openFiles, &build.limits, ahead ? &*ahead : nullptr);
  build.index = NoteIndex::fromFiles(sources, snapshot.liveTexts, snapshot.previous.get(),
                                     ahead ? &*ahead : nullptr);
  return build;
}

// Search, backlinks and links then see a part of the vault only: the user is told how
// much, and only when a note was really left out.
std::optional<QString> incompleteIndexMessage(const NoteCollector::Limits& limits) {
  if (limits.filesLeftOut <= 0) return std::nullopt;
  return QStringLiteral("Index unvollständig: %1 von %2 Dateien gelesen.")
      .arg(limits.filesFound - limits.filesLeftOut)
      .arg(limits.filesFound);
}

// Builds run at low priority on a pool of their own, which the application waits for
// when it ends, so no build outlives the objects it reads.
QThreadPool* indexPool() {
  static QPointer<QThreadPool> pool;
  if (!pool) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return QThreadPool::globalInstance();
    pool = new QThreadPool(app);
    pool->setMaxThreadCount(2);
    pool->setThreadPriority(QThread::LowPriority);
  }
  return pool;
}

}  // namespace

void AppState::scheduleIndexRebuild(std::chrono::milliseconds delay) {
  // A newer request cancels the pending one, sleeping or building.
  const quint64 generation = ++m_indexTask.generation;
  if (m_indexTask.delay) {
    m_indexTask.delay->stop();
    m_indexTask.delay->deleteLater();
  }

  IndexSnapshot snapshot{m_config,
                         m_allProjects,
                         {BoardPages::name(BoardPage::privat, settings()),
                          BoardPages::name(BoardPage::work, settings())},
                         m_openFiles,
                         {},
                         m_index};
  for (const EditorBufferPtr& buffer : std::as_const(m_editorBuffers))
    snapshot.liveTexts.insert(LibraryMigration::canonical(buffer->filePath()), buffer->text());

  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  connect(timer, &QTimer::timeout, this, [this, timer, generation, snapshot] {
    timer->deleteLater();
    if (m_indexTask.delay == timer) m_indexTask.delay = nullptr;
    if (generation != m_indexTask.generation) return;

    // The watcher dies with the state, so a result that outlives it is dropped.
    auto* watcher = new QFutureWatcher<IndexBuild>(this);
    const QString vaultRoot = snapshot.config.vaultRoot;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, vaultRoot] {
      watcher->deleteLater();
      if (generation != m_indexTask.generation) return;
      IndexBuild build = watcher->result();
      installIndex(std::move(build.index));
      // Once per vault and session: the next builds of the same vault stay quiet.
      const std::optional<QString> incomplete = incompleteIndexMessage(build.limits);
      if (incomplete && !m_incompleteIndexReported.contains(vaultRoot)) {
        m_incompleteIndexReported.insert(vaultRoot);
        setStatusMessage(incomplete);
      }
    });
    watcher->setFuture(QtConcurrent::run(indexPool(), buildIndex, snapshot));
    emit indexBuildStarted();
  });
  m_indexTask.delay = timer;
  timer->start(delay);
}

void AppState::installIndex(NoteIndex index) {
  std::shared_ptr<const NoteIndex> replaced =
      std::exchange(m_index, std::make_shared<const NoteIndex>(std::move(index)));
  emit indexChanged();
  ++m_indexVersion;
  emit indexVersionChanged();
  // Freeing a full vault's index takes milliseconds; the pool does it, off the main thread
  // (or whoever holds a snapshot of it last). The builds allocate on the pool's threads, whose
  // heaps keep what a freed index held: a large index freed is handed back, while the little
  // a rebuild after a save frees stays for the next one.
  (void)QtConcurrent::run(indexPool(), [replaced = std::move(replaced)]() mutable {
    replaced.reset();
    HeapReserve::releaseFreed();
  });
}
