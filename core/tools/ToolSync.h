#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/tools/Tools.h"
#include "core/vault/VaultConfig.h"

// The tools as the phone sees them: the list with every tool's files and their hashes,
// the relative paths the phone may name and the few it may write. Stateless; writes
// nothing.
namespace ToolSync {

inline constexpr qint64 maxFileBytes = 2097152;   // larger files are neither listed nor served
inline constexpr qint64 maxToolBytes = 10485760;  // the listed files of one tool together
const QStringList& skippedNames();                // never listed, at any depth

// One file of a tool; JSON keys equal the field names, all required on reading.
struct FileEntry {
  QString path;  // relative to the tool folder, "/"-separated
  QString hash;  // SHA-256, 64 lower-case hex digits
  qint64 size = 0;
  bool operator==(const FileEntry&) const = default;
  QJsonObject toJson() const;
  static std::optional<FileEntry> fromJson(const QJsonObject& json);
};

struct ToolEntry {
  QString slug;
  QString name;
  QString icon;
  QString description;
  QString entry;
  QString kind;             // always written, also "tool"
  QStringList permissions;  // raw values, sorted
  QList<FileEntry> files;   // sorted by path
  bool operator==(const ToolEntry&) const = default;
  QJsonObject toJson() const;
  static std::optional<ToolEntry> fromJson(const QJsonObject& json);
};

struct ToolList {
  QList<ToolEntry> tools;
  bool operator==(const ToolList&) const = default;
  QJsonObject toJson() const;
  static std::optional<ToolList> fromJson(const QJsonObject& json);
};

ToolList list(const VaultConfig& config);
QList<FileEntry> files(const Tool& tool);
QString hash(const QByteArray& bytes);
// A relative path the phone may name inside a tool folder.
bool isSafePath(const QString& path);
// Only the tool's store files "data/<key>.json" may be written by the phone.
bool isWritable(const QString& path);
// Where `path` lies in the tool `slug` (compared after NFC); nothing for an unsafe path,
// an unknown tool or a path that leads out of the tool folder through a link. The file
// need not exist.
std::optional<QString> url(const QString& slug, const QString& path, const VaultConfig& config);

}  // namespace ToolSync
