/*
 * Lists the tools with their files and hashes, and decides which relative paths may be named or
 * written. list copies each tool found by Tools::list into a ToolEntry and calls files, where a
 * Walk goes through the folder and the result is sorted by path. The walk and url share
 * isSafePath, so a listed path also passes the path check of a later request. The toJson and
 * fromJson pairs carry the entries as JSON.
 */
#include "core/tools/ToolSync.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>

#include "core/text/CanonicalPath.h"
#include "core/text/JsonReader.h"
#include "core/text/Text.h"

namespace ToolSync {

const QStringList& skippedNames() {
  static const QStringList names = {QStringLiteral("CLAUDE.md"), QStringLiteral("node_modules"),
                                    QStringLiteral(".git")};
  return names;
}

namespace {

// Takes whole code points, so letters beyond 16 bits are judged as one character. Marks are
// allowed because a decomposed "ä" is an "a" followed by a combining mark.
bool isAllowedPathChar(char32_t c) {
  return c == u'.' || c == u'_' || c == u'-' || c == u' ' || QChar::isLetterOrNumber(c) ||
         QChar::isMark(c);
}

// Collects the files of one tool. Set root to a standardized path before calling folder, since
// file compares against it and cuts it off. total runs across all subfolders, so use a new Walk
// for each tool.
struct Walk {
  QString root;
  qint64 total = 0;
  QList<FileEntry> entries;

  // Depth first in name order; hidden items, skipped names and links are never entered.
  void folder(const QString& path) {
    QDir dir(path);
    const QFileInfoList items =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& info : items) {
      const QString name = info.fileName();
      if (name.startsWith(u'.')) continue;
      if (skippedNames().contains(name)) continue;
      // Must come before isDir, which follows links and would let the walk enter a linked folder.
      if (info.isSymLink()) continue;
      if (info.isDir()) {
        folder(info.filePath());
        continue;
      }
      file(info);
    }
  }

  void file(const QFileInfo& info) {
    if (!info.isFile()) return;
    const qint64 size = info.size();
    if (size < 0 || size > maxFileBytes) return;
    // A file that does not fit is skipped and the walk goes on. At a total of 9000000, a file of
    // 2000000 bytes is left out, but a later one of 1000000 is still listed.
    if (total + size > maxToolBytes) return;
    const QString full = CanonicalPath::standardized(info.filePath());
    // The added slash keeps a neighbour such as "/v/t2/x" out of the root "/v/t". For
    // "/v/t/a/b.js" the next line cuts 5 characters and leaves "a/b.js".
    if (!full.startsWith(root + u'/')) return;
    const QString relative = full.mid(root.size() + 1);
    if (!isSafePath(relative)) return;
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly)) return;
    // Reads one byte past the limit to notice a file that has grown since its size was taken. The
    // entry's size comes from these bytes, so it agrees with the hash.
    const QByteArray bytes = f.read(maxFileBytes + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > maxFileBytes) return;
    entries.append({relative, hash(bytes), bytes.size()});
    total += size;
  }
};

}  // namespace

QJsonObject FileEntry::toJson() const {
  return {{"path", path}, {"hash", hash}, {"size", double(size)}};
}

std::optional<FileEntry> FileEntry::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  FileEntry e{r.text("path"), r.text("hash"), r.integer("size", 9.0e15)};
  // Ask ok() only after the last read: it is the single check on all three fields.
  if (!r.ok()) return std::nullopt;
  return e;
}

QJsonObject ToolEntry::toJson() const {
  return {{"slug", slug},
          {"name", name},
          {"icon", icon},
          {"description", description},
          {"entry", entry},
          {"kind", kind},
          {"permissions", QJsonArray::fromStringList(permissions)},
          {"files", jsonArrayOf(files)}};
}

std::optional<ToolEntry> ToolEntry::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  ToolEntry e;
  e.slug = r.text("slug");
  e.name = r.text("name");
  e.icon = r.text("icon");
  e.description = r.text("description");
  e.entry = r.text("entry");
  e.kind = r.text("kind");
  e.permissions = r.texts("permissions");
  e.files = r.records<FileEntry>("files");
  if (!r.ok()) return std::nullopt;
  return e;
}

QJsonObject ToolList::toJson() const { return {{"tools", jsonArrayOf(tools)}}; }

std::optional<ToolList> ToolList::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  ToolList l{r.records<ToolEntry>("tools")};
  if (!r.ok()) return std::nullopt;
  return l;
}

ToolList list(const VaultConfig& config) {
  ToolList out;
  for (const Tool& tool : Tools::list(config)) {
    ToolEntry e;
    e.slug = tool.slug;
    e.name = tool.manifest.name;
    e.icon = tool.manifest.icon;
    e.description = tool.manifest.description;
    e.entry = tool.manifest.entry;
    e.kind = tool.manifest.kind;
    // Goes through allCases instead of the set, whose order is not fixed, so the same permissions
    // are listed in the same order each time.
    for (ToolPermission p : ToolPermissions::allCases())
      if (tool.manifest.permissions.contains(p)) e.permissions.append(ToolPermissions::toRaw(p));
    e.files = files(tool);
    out.tools.append(e);
  }
  return out;
}

QList<FileEntry> files(const Tool& tool) {
  Walk walk;
  walk.root = CanonicalPath::standardized(tool.url);
  const QFileInfo rootInfo(walk.root);
  if (!rootInfo.isDir()) return {};
  walk.folder(walk.root);
  // The walk order is not the path order: folder "a" is entered before "a.js" is reached, yet
  // "a.js" sorts before "a/x" because "." comes before "/".
  std::sort(walk.entries.begin(), walk.entries.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
  return walk.entries;
}

QString hash(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool isSafePath(const QString& path) {
  if (path.isEmpty() || Text::graphemeCount(path) > 200) return false;
  if (path.startsWith(u'/') || path.contains(u'\\')) return false;
  for (const QString& piece : path.split(u'/')) {
    // split keeps empty pieces, so "a//b" and "a/" fail here. The dot test refuses "." and ".." as
    // well as hidden names.
    if (piece.isEmpty() || piece.startsWith(u'.')) return false;
    for (char32_t c : piece.toUcs4())
      if (!isAllowedPathChar(c)) return false;
  }
  return true;
}

bool isWritable(const QString& path) {
  static const QString prefix = QStringLiteral("data/");
  static const QString suffix = QStringLiteral(".json");
  if (!path.startsWith(prefix) || !path.endsWith(suffix)) return false;
  if (path.size() < prefix.size() + suffix.size()) return false;
  // "data/a.json" leaves the key "a". "data/.json" leaves an empty key and "data/x/a.json" leaves
  // "x/a", and isSafeKey refuses both.
  return Tools::isSafeKey(path.mid(prefix.size(), path.size() - prefix.size() - suffix.size()));
}

std::optional<QString> url(const QString& slug, const QString& path, const VaultConfig& config) {
  if (!isSafePath(path)) return std::nullopt;
  // The slug is only compared with the tools found on disk and never joined into a path. NFC on
  // both sides makes a composed and a decomposed "ä" equal.
  const QString wanted = Text::nfc(slug);
  for (const Tool& tool : Tools::list(config)) {
    if (Text::nfc(tool.slug) != wanted) continue;
    // A link inside the tool folder must not hand out or overwrite a file elsewhere.
    return CanonicalPath::resolveInside(tool.url, path);
  }
  return std::nullopt;
}

}  // namespace ToolSync
