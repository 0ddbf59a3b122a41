/*
 * Reads, writes and lists files, and reports failure through return values: a WriteResult with a
 * message or nullopt. The text functions convert to and from UTF-8 and leave the disk work to the
 * byte functions, so both kinds share one error path.
 */
#include "core/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace Files {

WriteResult writeAtomic(const QString& path, const QByteArray& data, bool createParents) {
  const QString parent = QFileInfo(path).absolutePath();
  if (createParents && !QFileInfo(parent).isDir() && !QDir().mkpath(parent))
    return {false, QStringLiteral("Ordner konnte nicht angelegt werden")};
  // QSaveFile writes to a temporary file and puts it in place of the target at commit, so each
  // early return below leaves an existing file as it was.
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
  // Stateless makes a sequence cut off at the end of the data an error too, so invalid UTF-8 gives
  // nullopt instead of replacement characters.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(*bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QList<Entry> list(const QString& folder) {
  QList<Entry> out;
  QDir dir(folder);
  const auto infos = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                       QDir::NoSort);
  out.reserve(infos.size());
  for (const QFileInfo& info : infos) {
    const QString name = info.fileName();
    if (name.startsWith(u'.')) continue;
    Entry e;
    e.name = name;
    e.path = join(folder, name);
    e.isSymLink = info.isSymLink();
    // QFileInfo::isDir follows links, so a link to a folder is kept out here and shows up as a
    // link only.
    e.isDir = !e.isSymLink && info.isDir();
    out.append(e);
  }
  return out;
}

bool exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }
bool isDir(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }
bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
bool makeDirs(const QString& path) { return QFileInfo(path).isDir() || QDir().mkpath(path); }

// Puts exactly one slash at the seam: "a/" and "/b" give "a/b", as do "a" and "b".
QString join(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  if (name.isEmpty()) return folder;
  if (folder.endsWith(u'/')) return folder + (name.startsWith(u'/') ? name.mid(1) : name);
  return folder + (name.startsWith(u'/') ? name : u'/' + name);
}

}  // namespace Files
