#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>

#include "app/state/AppState.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Dates.h"
#include "core/text/Files.h"
#include "platform/UserDefaults.h"

namespace {

const QString kNothingChanged = QStringLiteral(" — es wurde nichts verändert.");
const QString kFileSelectionPrefix = QStringLiteral("f:");

// Regular files and links below a folder, links not followed: what a complete archive of
// it holds at least.
qint64 countArchivable(const QString& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  qint64 count = 0;
  fs::recursive_directory_iterator it(QFile::encodeName(folder).toStdString(),
                                      fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    if (fs::is_symlink(status) || fs::is_regular_file(status)) ++count;
  }
  return count;
}

// Entries of an archive below its top folder, as its listing names them.
qint64 countArchived(const QString& zip) {
  QProcess list;
  list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
  if (!list.waitForStarted(-1)) return -1;
  list.waitForFinished(-1);
  qint64 count = 0;
  for (const QByteArray& name : list.readAllStandardOutput().split('\n')) {
    const qsizetype slash = name.indexOf('/');
    if (slash >= 0 && slash + 1 < name.size()) ++count;
  }
  return count;
}

// Zips the vault folder, its own name as the top entry, into a new archive. Runs off the
// main thread and touches nothing but the file system; the answer is an error text or none.
std::optional<QString> makeBackup(const QString& program, const QString& vaultRoot,
                                  const QString& zip) {
  // A root set as "…/Notes/" still has its own name as the archive's top entry.
  QString root = vaultRoot;
  while (root.size() > 1 && root.endsWith(u'/')) root.chop(1);
  const QString backups = CanonicalPath::parentFolder(zip);
  if (!Files::makeDirs(backups))
    return QStringLiteral("Backup fehlgeschlagen: Ordner „") + backups +
           QStringLiteral("“ konnte nicht angelegt werden");

  // Counted before the archive is made: notes saved meanwhile only add entries.
  const qint64 expected = countArchivable(root);
  // The root's entries are named through the root, so a linked root is archived as the
  // folder it leads to, under its own name; "-y" keeps every link inside a link, so the
  // archive holds the vault and nothing its links point to. "./" keeps a name that starts
  // with "-" from reading as an option.
  const QString top = QStringLiteral("./") + QFileInfo(root).fileName() + u'/';
  QStringList arguments{QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-y"), zip};
  const QStringList entries = QDir(root).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  if (entries.isEmpty()) arguments.append(top);
  for (const QString& entry : entries) arguments.append(top + entry);
  QProcess process;
  process.setWorkingDirectory(CanonicalPath::parentFolder(root));
  process.start(program, arguments);
  if (!process.waitForStarted(-1))
    return QStringLiteral("Backup fehlgeschlagen: ") + process.errorString();
  process.waitForFinished(-1);

  const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  const QFileInfo archive(zip);
  if (status != 0 || !archive.isFile() || archive.size() < 1)
    return QStringLiteral("Backup fehlgeschlagen (zip ") + QString::number(status) + u')';
  // A tool that succeeds with part of the library in the archive must not let the move run.
  if (countArchived(zip) < expected)
    return QStringLiteral("Backup fehlgeschlagen: Backup unvollständig");
  // Only an archive that is on the disk may let the move run.
  if (const Files::WriteResult synced = Files::syncToDisk(zip); !synced)
    return QStringLiteral("Backup fehlgeschlagen: ") + synced.error;
  return std::nullopt;
}

// An open file or shown path, carried to where the migration moved it. The map is keyed by
// canonical paths; a path written another way is looked up by its key.
QString remapped(const QString& path, const QMap<QString, QString>& pathMap) {
  const QString direct = LibraryMigration::remap(path, pathMap);
  if (direct != path) return direct;
  const QString key = LibraryMigration::canonical(path);
  const QString viaKey = LibraryMigration::remap(key, pathMap);
  return viaKey != key ? viaKey : path;
}

}  // namespace

QList<LibraryMigration::Step> AppState::libraryMigrationPlan() const {
  if (m_config.layout != StorageLayout::libraryFlat) return {};
  return LibraryMigration::plan(m_config.vaultRoot);
}

void AppState::flushAllEditors() {
  QList<EditorBufferPtr> buffers;
  for (const QString& key : m_editorBuffers.keys()) buffers += liveBuffers(key);
  for (const EditorBufferPtr& buffer : buffers)
    if (buffer->onFlush) buffer->onFlush();
}

QStringList AppState::flushEditors() {
  flushAllEditors();
  QStringList unsaved;
  for (const EditorBufferPtr& buffer : m_editorBuffers.values())
    if (buffer->changedSinceOpened() &&
        Files::readText(buffer->filePath()) != std::optional<QString>(buffer->text()))
      unsaved.append(buffer->filePath());
  unsaved.sort();
  return unsaved;
}

QString AppState::backupArchivePath() const {
  const QString folder =
      Files::join(CanonicalPath::parentFolder(m_config.stateFile), QStringLiteral("Backups"));
  const QString stamp = Dates::format(now(), QStringLiteral("yyyy-MM-dd-HHmmss"), Dates::posix);
  const QString base = Files::join(folder, QStringLiteral("Bibliothek-") + stamp);
  // zip adds to an archive that exists; a second backup in the same second gets its own.
  QString zip = base + QStringLiteral(".zip");
  for (int n = 2; QFileInfo(zip).exists() || QFileInfo(zip).isSymLink(); ++n)
    zip = base + u'-' + QString::number(n) + QStringLiteral(".zip");
  return zip;
}

void AppState::migrateLibrary(std::function<void(const LibraryMigrationOutcome&)> done) {
  auto finish = [done](const LibraryMigrationOutcome& outcome) {
    if (done) done(outcome);
  };
  if (m_config.layout != StorageLayout::libraryFlat) {
    finish({std::nullopt, std::nullopt, QStringLiteral("Schon umgestellt.")});
    return;
  }
  if (m_migrationRunning) {
    finish({std::nullopt, std::nullopt, QStringLiteral("Die Umstellung läuft schon.")});
    return;
  }
  m_migrationRunning = true;

  const QString root = m_config.vaultRoot;
  flushAllEditors();
  const QString zip = backupArchivePath();

  // The watcher dies with the state; then the backup still ends, but nothing is moved.
  auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
  connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this,
          [this, watcher, root, zip, finish] {
            const std::optional<QString> failure = watcher->result();
            watcher->deleteLater();
            m_migrationRunning = false;
            if (failure) {
              finish({std::nullopt, std::nullopt, *failure + kNothingChanged});
              return;
            }
            finish(moveLibrary(root, zip));
          });
  watcher->setFuture(QtConcurrent::run(makeBackup, backupProgram, root, zip));
}

AppState::LibraryMigrationOutcome AppState::moveLibrary(const QString& root, const QString& zip) {
  // Edits made while the backup ran reach the disk before the move (not the backup).
  flushAllEditors();
  stopWatcher();

  const LibraryMigration::Result result =
      LibraryMigration::execute(LibraryMigration::plan(root), root);

  if (!result.pathMap.isEmpty()) {
    QStringList files;
    for (const QString& file : m_openFiles) files.append(remapped(file, result.pathMap));
    setOpenFiles(files);
    const QString selection = lastSelection();
    if (selection.startsWith(kFileSelectionPrefix))
      setLastSelection(kFileSelectionPrefix +
                       remapped(selection.mid(kFileSelectionPrefix.size()), result.pathMap));
  }

  rebuildStorage();
  return {result, zip, std::nullopt};
}
