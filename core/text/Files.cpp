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
#include <optional>

namespace Files {

namespace {

// A file as this process left it: an outside change alters at least one of these.
struct LeftAs {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
};

struct OwnChange {
  qint64 at = 0;                 // msecs since epoch
  std::optional<LeftAs> leftAs;  // for a file written in full; none for moves and removals
};

struct Journal {
  std::mutex lock;
  QHash<QString, OwnChange> changed;  // key path -> the latest own change
};

std::optional<LeftAs> stateOf(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return LeftAs{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool same(const LeftAs& a, const LeftAs& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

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

void record(const QString& path, std::optional<LeftAs> leftAs) {
  const QString key = journalKey(path);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  Journal& j = journal();
  std::lock_guard guard(j.lock);
  if (j.changed.size() > 512) {
    for (auto it = j.changed.begin(); it != j.changed.end();)
      it = (now - it.value().at > 10000) ? j.changed.erase(it) : std::next(it);
  }
  j.changed.insert(key, OwnChange{now, leftAs});
}

// After a complete write: events of that file are ours only while it is still as we left it.
void recordWritten(const QString& path) { record(path, stateOf(path)); }

}  // namespace

void recordOwnChange(const QString& path) { record(path, std::nullopt); }

bool isRecentOwnChange(const QString& path, qint64 windowMs) {
  const QString key = journalKey(path);
  const QString name = QFileInfo(path).fileName();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  std::optional<OwnChange> direct, viaTemporary;
  {
    Journal& j = journal();
    std::lock_guard guard(j.lock);
    auto find = [&](const QString& k) -> std::optional<OwnChange> {
      auto it = j.changed.constFind(k);
      if (it == j.changed.constEnd()) return std::nullopt;
      return it.value();
    };
    direct = find(key);
    // An atomic write goes through "<name>.XXXXXX" beside the target.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && name.size() - dot == 7)
      viaTemporary = find(key.left(key.size() - name.size()) + name.left(dot));
  }
  if (direct) {
    // A file we wrote is told apart by what we left, however soon another program follows.
    if (direct->leftAs) {
      const std::optional<LeftAs> current = stateOf(path);
      return current && same(*current, *direct->leftAs);
    }
    if (now - direct->at <= windowMs) return true;
  }
  // The temporary file of our own atomic write is gone by now: its path and time tell.
  return viaTemporary && now - viaTemporary->at <= windowMs;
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
  recordWritten(path);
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
  recordWritten(path);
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
