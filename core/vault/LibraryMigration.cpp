/*
 * Plans the move of a library into the structured layout, carries it out and translates old paths.
 * plan returns the steps in the order they must run: folder moves, then renames whose paths
 * already lie under "Projekte", then the main pad. execute goes through them twice, with the
 * marker written in between: a failure up to the marker leads to rollback or an early return, a
 * later one is only noted as skipped. The successful steps fill pathMap, which remap reads.
 */
#include "core/vault/LibraryMigration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdio>

#include "core/text/Files.h"
#include "core/vault/FolderProjectLoader.h"
#include "core/vault/LibraryLayout.h"

namespace LibraryMigration {

namespace {

const QString quoteOpen = QStringLiteral("„");
const QString quoteClose = QStringLiteral("“");
const QString dash = QStringLiteral(" — ");

using CanonicalPath::lastComponent;
using CanonicalPath::parentFolder;

QString errorText(int error) { return qt_error_string(error); }

// Creates a folder with its missing parents; the system's error text on failure.
QString makePath(const QString& path) {
  if (Files::isDir(path)) return {};
  const QString parent = parentFolder(path);
  if (!parent.isEmpty() && parent != path) {
    const QString error = makePath(parent);
    if (!error.isEmpty()) return error;
  }
  if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return {};
  // Saved at once, since the check below may change errno. If another program created the folder
  // in the meantime, mkdir fails but the folder is there, which counts as success.
  const int error = errno;
  return Files::isDir(path) ? QString() : errorText(error);
}

// A move within the file system that never replaces what is at `to`; the system's
// error text on failure.
QString moveNoReplace(const QString& from, const QString& to) {
  if (Files::exists(to)) return errorText(EEXIST);
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  // The flag makes the kernel refuse an existing target as part of the move itself, which covers a
  // target created after the check above.
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
      0)
    return {};
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {  // a file system without the no-replace flag
    struct stat info;
    // lstat does not follow links, so a dangling link at the target also counts as taken; the
    // plain rename below would replace it.
    if (::lstat(target.constData(), &info) == 0) return errorText(EEXIST);
    if (::rename(source.constData(), target.constData()) == 0) return {};
    error = errno;
  }
  return errorText(error);
}

// A folder move that succeeded. execute logs these in order so that rollback can walk them
// backwards.
struct Move {
  QString from;
  QString to;
};

// Moves the folders back, newest first, and removes "Projekte" when that left it empty.
// A folder that cannot go back is reported and stays mapped, so that callers still
// find it.
Result rollback(const QList<Move>& log, const QString& projects, const QString& failure) {
  // Starts from a fresh result, so moves that are undone leave neither a count nor a mapping. If
  // one of three folders cannot go back, `moved` is 1, `pathMap` has one entry and `failed` two
  // lines: the cause and that folder.
  Result result;
  result.failed.append(failure);
  for (auto it = log.crbegin(); it != log.crend(); ++it) {
    const QString error = moveNoReplace(it->to, it->from);
    if (error.isEmpty()) continue;
    result.failed.append(lastComponent(it->from) +
                         QStringLiteral(" konnte nicht zurückverschoben werden und liegt in ") +
                         quoteOpen + LibraryLayout::projectsDirName + quoteClose +
                         QStringLiteral(": ") + error);
    result.moved += 1;
    result.pathMap.insert(canonical(it->from), canonical(it->to));
  }
  ::rmdir(QFile::encodeName(projects).constData());  // only when empty
  return result;
}

}  // namespace

QList<Step> plan(const QString& root) {
  const QString projects = Files::join(root, LibraryLayout::projectsDirName);
  if (LibraryLayout::isStructured(root)) return {};
  if (Files::exists(projects)) {
    return {Step::skip(projects, QStringLiteral("Es gibt schon einen Ordner ") + quoteOpen +
                                     LibraryLayout::projectsDirName + quoteClose + dash +
                                     QStringLiteral("bitte umbenennen, dann umstellen."))};
  }
  const QList<Project> scanned = FolderProjectLoader::loadProjects(root, 4);
  QList<Step> steps;
  for (const Project& project : scanned) {
    // A slug with "/" belongs to a nested folder, which travels along inside its parent and needs
    // no move of its own.
    if (project.slug.contains(u'/') || !project.folderPath) continue;
    const QString& folder = *project.folderPath;
    steps.append(Step::moveFolder(folder, Files::join(projects, lastComponent(folder))));
  }

  const QString base = CanonicalPath::standardized(root);
  // Length of the root and its slash, to be cut off a folder's path: for "/home/a" it is 8, so
  // "/home/a/Haus/Bad" leaves "Haus/Bad". The root "/" is its own slash, hence 1.
  const qsizetype cut = base == u"/" ? 1 : base.size() + 1;
  for (const Project& project : scanned) {
    if (!project.folderPath) continue;
    const QString& folder = *project.folderPath;
    const QString vododi = Files::join(folder, LibraryLayout::legacyVododiName);
    if (!Files::exists(vododi)) continue;
    const QString name = LibraryLayout::vododiName(lastComponent(folder), StorageLayout::library);
    // Looked up at the old place, because nothing has moved while the plan is being made.
    if (Files::exists(Files::join(folder, name))) {
      steps.append(Step::skip(vododi, quoteOpen + name + quoteClose +
                                          QStringLiteral(" gibt es schon") + dash +
                                          QStringLiteral("Vododi.md bleibt die Projekt-Datei.")));
      continue;
    }
    // The rename runs after the folder moves, so both its paths start from the new place:
    // "Haus/Bad/Vododi.md" is planned as "Projekte/Haus/Bad/Vododi.md" to
    // "Projekte/Haus/Bad/Bad.md".
    const QString moved = Files::join(projects, CanonicalPath::standardized(folder).mid(cut));
    steps.append(Step::renameVododi(Files::join(moved, LibraryLayout::legacyVododiName),
                                    Files::join(moved, name)));
  }

  const QString mainPad = Files::join(root, QStringLiteral("Main.md"));
  if (Files::exists(mainPad)) {
    if (LibraryLayout::isBlankFile(mainPad)) {
      steps.append(
          Step::archiveMain(mainPad, Files::join(Files::join(root, LibraryLayout::appDirName),
                                                 QStringLiteral("backup/Main.md"))));
    } else {
      steps.append(Step::skip(mainPad, QStringLiteral("Main.md hat Inhalt und bleibt liegen.")));
    }
  }
  return steps;
}

Result execute(const QList<Step>& steps, const QString& root, const MoveObserver& afterMove) {
  const QString projects = Files::join(root, LibraryLayout::projectsDirName);
  const QString projectsKey = CanonicalPath::standardized(projects);
  for (const Step& step : steps) {
    // A skip for "Projekte" itself is how plan says that the name is taken, and it stops the run
    // before anything is changed. Other skips are merely reported at the end.
    if (step.kind == Step::Kind::skip && CanonicalPath::standardized(step.path()) == projectsKey) {
      Result result;
      result.failed.append(QStringLiteral("Ordner ") + quoteOpen + LibraryLayout::projectsDirName +
                           quoteClose + QStringLiteral(" existiert schon"));
      return result;
    }
  }
  if (const QString error = makePath(projects); !error.isEmpty()) {
    Result result;
    result.failed.append(QStringLiteral("Projekte-Ordner: ") + error);
    return result;
  }

  Result result;
  QList<Move> log;
  for (const Step& step : steps) {
    if (step.kind != Step::Kind::moveFolder) continue;
    if (const QString error = moveNoReplace(step.from, step.to); !error.isEmpty())
      return rollback(log, projects, lastComponent(step.from) + QStringLiteral(": ") + error);
    log.append(Move{step.from, step.to});
    result.moved += 1;
    result.pathMap.insert(canonical(step.from), canonical(step.to));
    if (afterMove) afterMove(step.from, step.to);
  }

  // Written only after all folders have moved, because its presence alone makes the library
  // structured, and plan then returns nothing more to do. If it cannot be written, the folders go
  // back.
  if (const Files::WriteResult marker = LibraryLayout::writeMarker(root); !marker)
    return rollback(log, projects, QStringLiteral("Marker: ") + marker.error);

  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Kind::moveFolder:
        break;
      case Step::Kind::renameVododi:
      case Step::Kind::archiveMain: {
        // The target is checked first so that a taken one causes no folders to be created.
        // makePath matters for the archive, whose "backup" folder may not exist yet.
        QString error =
            Files::exists(step.to) ? errorText(EEXIST) : makePath(parentFolder(step.to));
        if (error.isEmpty()) error = moveNoReplace(step.from, step.to);
        if (!error.isEmpty()) {
          result.skipped.append(lastComponent(step.from) + QStringLiteral(": ") + error);
          break;
        }
        (step.kind == Step::Kind::renameVododi ? result.renamed : result.archived) += 1;
        // For a rename the key is the path after the folder move, not the one before the
        // migration; remap bridges the two with its second lookup.
        result.pathMap.insert(canonical(step.from), canonical(step.to));
        break;
      }
      case Step::Kind::skip:
        result.skipped.append(lastComponent(step.path()) + QStringLiteral(": ") + step.reason);
        break;
    }
  }
  return result;
}

QString remap(const QString& path, const QMap<QString, QString>& pathMap) {
  const QString key = canonical(path);
  if (const auto it = pathMap.constFind(key); it != pathMap.constEnd()) return *it;
  qsizetype best = -1;
  QString candidate;
  for (auto it = pathMap.constBegin(); it != pathMap.constEnd(); ++it) {
    const QString& folder = it.key();
    // The longest matching folder wins, whatever the order of the map. The added "/" keeps
    // "/a/Haus" from matching "/a/Hausbau".
    if (folder.size() <= best || !key.startsWith(folder + u'/')) continue;
    best = folder.size();
    candidate = it.value() + key.mid(folder.size());
  }
  // A path outside all moved folders comes back as it was passed in, not in canonical form.
  if (best < 0) return path;
  // The note may have been renamed inside its moved folder: "/a/Haus/Vododi.md" first becomes
  // "/a/Projekte/Haus/Vododi.md", which is itself a key and leads to "/a/Projekte/Haus/Haus.md".
  // Without such an entry the candidate stands.
  return pathMap.value(candidate, candidate);
}

}  // namespace LibraryMigration
