#include "core/text/Files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <mutex>

namespace Files {

namespace {

struct Journal {
  std::mutex lock;
  QHash<QString, qint64> changed;  // key path -> msecs since epoch
};

Journal& journal() {
  static Journal j;
  return j;
}

// Paths are keyed by their folder's resolved form, as the watcher sees them.
QString journalKey(const QString& path) {
  const QFileInfo info(path);
  QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty()) folder = info.absolutePath();
  return folder + u'/' + info.fileName();
}

void recordMissingAncestors(const QString& folder) {
  QString p = QFileInfo(folder).absoluteFilePath();
  QStringList missing;
  while (!p.isEmpty() && p != u'/' && !QFileInfo::exists(p)) {
    missing.append(p);
    p = QFileInfo(p).absolutePath();
  }
  for (const QString& m : missing) recordOwnChange(m);
}

}  // namespace

void recordOwnChange(const QString& path) {
  const QString key = journalKey(path);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  Journal& j = journal();
  std::lock_guard guard(j.lock);
  if (j.changed.size() > 512) {
    for (auto it = j.changed.begin(); it != j.changed.end();)
      it = (now - it.value() > 10000) ? j.changed.erase(it) : std::next(it);
  }
  j.changed.insert(key, now);
}

bool isRecentOwnChange(const QString& path, qint64 windowMs) {
  QString key = journalKey(path);
  const QString name = QFileInfo(path).fileName();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  Journal& j = journal();
  std::lock_guard guard(j.lock);
  auto recent = [&](const QString& k) {
    auto it = j.changed.constFind(k);
    return it != j.changed.constEnd() && now - it.value() <= windowMs;
  };
  if (recent(key)) return true;
  // An atomic write goes through "<name>.XXXXXX" beside the target.
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0 && name.size() - dot == 7)
    return recent(key.left(key.size() - name.size()) + name.left(dot));
  return false;
}

WriteResult writeAtomic(const QString& path, const QByteArray& data, bool createParents) {
  const QString parent = QFileInfo(path).absolutePath();
  if (createParents && !QFileInfo(parent).isDir()) {
    recordMissingAncestors(parent);
    if (!QDir().mkpath(parent))
      return {false, QStringLiteral("Ordner konnte nicht angelegt werden")};
  }
  recordOwnChange(path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {false, file.errorString()};
  if (file.write(data) != data.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return {false, error};
  }
  if (!file.commit()) return {false, file.errorString()};
  return {true, {}};
}

WriteResult writeText(const QString& path, const QString& text, bool createParents) {
  return writeAtomic(path, text.toUtf8(), createParents);
}

WriteResult createNew(const QString& path, const QByteArray& data, bool createParents) {
  const QString parent = QFileInfo(path).absolutePath();
  if (createParents && !QFileInfo(parent).isDir()) {
    recordMissingAncestors(parent);
    if (!QDir().mkpath(parent))
      return {false, QStringLiteral("Ordner konnte nicht angelegt werden")};
  }
  if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
    return {false, QStringLiteral("Datei existiert schon")};
  recordOwnChange(path);
  // O_EXCL: an existing file or link makes the open fail instead of being replaced.
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
      return {false, QStringLiteral("Datei existiert schon")};
    return {false, file.errorString()};
  }
  if (file.write(data) != data.size() || !file.flush()) {
    const QString error = file.errorString();
    file.close();
    file.remove();
    return {false, error};
  }
  file.close();
  return {true, {}};
}

std::optional<QByteArray> read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

std::optional<QString> readText(const QString& path) {
  auto bytes = read(path);
  if (!bytes) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(*bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QList<Entry> list(const QString& folder) {
  QList<Entry> out;
  // readdir gives each entry's type with its name: no file information object and no
  // stat per entry (the note index lists thousands of entries on every rebuild).
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    Entry entry;
    entry.name = QFile::decodeName(e->d_name);
    entry.path = join(folder, entry.name);
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {  // file systems that do not report it
      struct stat st;
      if (::lstat(QFile::encodeName(entry.path).constData(), &st) == 0)
        type = S_ISLNK(st.st_mode) ? DT_LNK : (S_ISDIR(st.st_mode) ? DT_DIR : DT_REG);
    }
    entry.isSymLink = type == DT_LNK;
    entry.isDir = type == DT_DIR;
    out.append(entry);
  }
  ::closedir(dir);
  return out;
}

bool exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }
bool isDir(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }
bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
bool makeDirs(const QString& path) {
  if (QFileInfo(path).isDir()) return true;
  recordMissingAncestors(path);
  return QDir().mkpath(path);
}

QString join(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  if (name.isEmpty()) return folder;
  // One allocation: this joins every path of a folder walk.
  const QStringView rest = name.startsWith(u'/') ? QStringView(name).mid(1) : QStringView(name);
  QString out;
  out.reserve(folder.size() + 1 + rest.size());
  out.append(folder);
  if (!folder.endsWith(u'/')) out.append(u'/');
  out.append(rest);
  return out;
}

}  // namespace Files
