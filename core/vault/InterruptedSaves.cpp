#include "core/vault/InterruptedSaves.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "core/text/Files.h"
#include "core/vault/ConflictCopyName.h"

namespace InterruptedSaves {

namespace {

// Seconds since the epoch of the file's last change; none when it cannot be read.
std::optional<qint64> modifiedSecs(const QString& path) {
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return st.st_mtim.tv_sec;
}

// The hidden names in the folder that have the shape of our temporaries. Read with readdir:
// this runs over every folder of the vault at start, and almost no name is one of them.
QStringList temporariesIn(const QString& folder) {
  QStringList names;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') continue;
    const QString name = QFile::decodeName(e->d_name);
    if (!Files::targetOfTemporary(name).isEmpty()) names.append(name);
  }
  ::closedir(dir);
  names.sort();
  return names;
}

bool isMarkdown(const QString& name) {
  return name.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive);
}

bool removeTemporary(const QString& path) {
  Files::recordOwnChange(path);
  return QFile::remove(path);
}

}  // namespace

QString conflictCopyName(const QString& noteName, const QDateTime& at) {
  const qsizetype dot = noteName.lastIndexOf(u'.');
  const QString stem = dot > 0 ? noteName.left(dot) : noteName;
  const QString extension = dot > 0 ? noteName.mid(dot) : QString();
  return ConflictCopyName::make(stem, QStringLiteral("Wiederherstellung"), at, extension);
}

Outcome settle(const QStringList& folders, const QDateTime& now, qint64 minimumAgeSecs) {
  Outcome out;
  const qint64 latest = now.toSecsSinceEpoch() - minimumAgeSecs;
  for (const QString& folder : folders) {
    for (const QString& name : temporariesIn(folder)) {
      const QString target = Files::targetOfTemporary(name);
      if (target.isEmpty() || !isMarkdown(target)) continue;
      const QString temporary = Files::join(folder, name);
      const std::optional<qint64> modified = modifiedSecs(temporary);
      if (!modified || *modified > latest) continue;
      const std::optional<QByteArray> text = Files::read(temporary);
      if (!text) continue;
      const QString note = Files::join(folder, target);
      const bool noteThere = QFileInfo::exists(note) || QFileInfo(note).isSymLink();
      const std::optional<QByteArray> noteText = noteThere ? Files::read(note) : QByteArray();
      if (!noteText) continue;  // an unreadable note is no ground to decide on
      if (*noteText == *text || text->isEmpty()) {
        if (removeTemporary(temporary)) out.removed.append(temporary);
        continue;
      }
      if (noteText->isEmpty()) {
        // The note lost its text (or never got it): the temporary holds the newest.
        if (Files::writeAtomic(note, *text, /*createParents=*/false) && removeTemporary(temporary))
          out.restored.append(note);
        continue;
      }
      // Both hold text: the note stays, the temporary's text lies beside it.
      for (int n = 1; n <= 100; ++n) {
        QString copyName = conflictCopyName(target, now);
        if (n > 1) copyName.insert(copyName.lastIndexOf(u'.'), QStringLiteral(" %1").arg(n));
        const QString copy = Files::join(folder, copyName);
        if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()) {
          if (Files::read(copy) != *text) continue;
          if (removeTemporary(temporary)) out.removed.append(temporary);
          break;
        }
        if (Files::createNew(copy, *text, /*createParents=*/false)) {
          out.keptAside.append(copy);
          removeTemporary(temporary);
        }
        break;
      }
    }
  }
  return out;
}

}  // namespace InterruptedSaves
