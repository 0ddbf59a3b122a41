#include "core/text/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <atomic>
#include <cerrno>
#include <cstring>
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
    // An atomic write goes through ".<name>.XXXXXX" beside the target.
    const QString target = targetOfTemporary(name);
    if (!target.isEmpty()) viaTemporary = find(key.left(key.size() - name.size()) + target);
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

namespace {

std::atomic<WriteCall> writeCall{nullptr};

// Every byte written, or the error number of the write that failed.
int writeAll(int fd, const QByteArray& data) {
  const WriteCall call = writeCall.load();
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const long n = call ? call(fd, p, static_cast<unsigned long>(left))
                        : ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // a write that makes no progress would loop for ever
    p += n;
    left -= n;
  }
  return 0;
}

// A link is written through to the file it names, as far as a chain of links goes.
QString resolvedTarget(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.filePath();
}

struct Holds {
  std::mutex lock;
  QHash<QString, int> folders;  // cleaned absolute path -> number of holds
};

Holds& holds() {
  static Holds h;
  return h;
}

QString cleanAbsolute(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool ensureParent(const QString& path, bool createParents, WriteResult& failure) {
  const QString parent = QFileInfo(path).absolutePath();
  if (!createParents || QFileInfo(parent).isDir()) return true;
  if (createsHeldFolder(parent)) {
    failure = {false, missingFolderError};
    return false;
  }
  recordMissingAncestors(parent);
  if (QDir().mkpath(parent)) return true;
  failure = {false, QStringLiteral("Ordner konnte nicht angelegt werden")};
  return false;
}

QByteArray randomSuffix() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray out(6, Qt::Uninitialized);
  for (char& c : out) c = letters[QRandomGenerator::global()->bounded(62)];
  return out;
}

}  // namespace

QString errorText(int error) {
  // The status line is German whatever the process locale says.
  switch (error) {
    case ENOSPC:
      return QStringLiteral("Kein Speicherplatz auf dem Gerät");
    case EDQUOT:
      return QStringLiteral("Der zugewiesene Plattenplatz ist erschöpft");
    case EACCES:
    case EPERM:
      return QStringLiteral("Keine Berechtigung");
    case EROFS:
      return QStringLiteral("Das Dateisystem ist nur lesbar");
    case ENOENT:
      return QStringLiteral("Datei oder Verzeichnis nicht gefunden");
    case ENOTDIR:
      return QStringLiteral("Ist kein Verzeichnis");
    case EISDIR:
      return QStringLiteral("Ist ein Verzeichnis");
    case EIO:
      return QStringLiteral("Eingabe-/Ausgabefehler");
    case EFBIG:
      return QStringLiteral("Datei zu groß");
    case ENAMETOOLONG:
      return QStringLiteral("Dateiname zu lang");
    default:
      return QString::fromLocal8Bit(std::strerror(error));
  }
}

bool createsHeldFolder(const QString& folder) {
  const QString wanted = cleanAbsolute(folder);
  QStringList held;
  {
    Holds& h = holds();
    std::lock_guard guard(h.lock);
    if (h.folders.isEmpty()) return false;
    held = h.folders.keys();
  }
  for (const QString& f : held)
    if ((wanted == f || wanted.startsWith(f + u'/')) && !QFileInfo(f).isDir()) return true;
  return false;
}

void holdMissingFolder(const QString& folder) {
  Holds& h = holds();
  std::lock_guard guard(h.lock);
  ++h.folders[cleanAbsolute(folder)];
}

void releaseMissingFolder(const QString& folder) {
  Holds& h = holds();
  std::lock_guard guard(h.lock);
  auto it = h.folders.find(cleanAbsolute(folder));
  if (it != h.folders.end() && --it.value() <= 0) h.folders.erase(it);
}

WriteResult syncToDisk(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {false, errorText(errno)};
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (error) return {false, errorText(error)};
  return {true, {}};
}

void setWriteCallForTesting(WriteCall call) { writeCall.store(call); }

QString targetOfTemporary(const QString& name) {
  if (!name.startsWith(u'.')) return {};
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 1 || name.size() - dot != 7) return {};
  for (qsizetype i = dot + 1; i < name.size(); ++i)
    if (!name.at(i).isLetterOrNumber() || name.at(i).unicode() > 0x7f) return {};
  return name.mid(1, dot - 1);
}

WriteResult writeAtomic(const QString& path, const QByteArray& data, bool createParents) {
  WriteResult failure;
  if (!ensureParent(path, createParents, failure)) return failure;
  recordOwnChange(path);
  const QString target = resolvedTarget(path);
  const QFileInfo info(target);
  if (info.isDir()) return {false, errorText(EISDIR)};
  const QByteArray targetName = QFile::encodeName(target);
  struct stat existing {};
  const bool exists = ::stat(targetName.constData(), &existing) == 0;
  if (exists && ::access(targetName.constData(), W_OK) != 0) return {false, errorText(errno)};

  // The temporary is hidden, so one left by a crash shows up in no listing of notes.
  const QByteArray prefix =
      QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName()) + '.';
  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = prefix + randomSuffix();
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return {false, errorText(errno)};
  }
  if (fd < 0) return {false, errorText(EEXIST)};
  auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.constData());
    return WriteResult{false, errorText(error)};
  };
  if (exists) (void)::fchmod(fd, existing.st_mode & 07777);  // keeps the file's permissions
  // Only a write with every byte accounted for and on the disk may replace the old file.
  if (const int error = writeAll(fd, data)) return fail(error);
  if (::fdatasync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(temporary.constData(), targetName.constData()) != 0) return fail(errno);
  recordWritten(path);
  return {true, {}};
}

WriteResult writeText(const QString& path, const QString& text, bool createParents) {
  return writeAtomic(path, text.toUtf8(), createParents);
}

WriteResult createNew(const QString& path, const QByteArray& data, bool createParents) {
  WriteResult failure;
  if (!ensureParent(path, createParents, failure)) return failure;
  if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
    return {false, QStringLiteral("Datei existiert schon")};
  recordOwnChange(path);
  const QByteArray name = QFile::encodeName(path);
  // O_EXCL: an existing file or link makes the open fail instead of being replaced.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return {false, QStringLiteral("Datei existiert schon")};
    return {false, errorText(errno)};
  }
  int error = writeAll(fd, data);
  if (!error && ::fdatasync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (error) {
    ::unlink(name.constData());
    return {false, errorText(error)};
  }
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
  out.reserve(32);
  // readdir gives each entry's type with its name: no file information object and no
  // stat per entry (the note index lists thousands of entries on every rebuild).
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    Entry entry;
    // Most names are ASCII, whose bytes are their characters: one allocation, no decoder.
    const char* name = e->d_name;
    qsizetype length = 0;
    bool ascii = true;
    for (; name[length]; ++length) ascii = ascii && (static_cast<unsigned char>(name[length]) < 0x80);
    entry.name = ascii ? QString::fromLatin1(name, length) : QFile::decodeName(name);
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
  if (createsHeldFolder(path)) return false;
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
