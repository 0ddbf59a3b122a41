#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Constants shared by the sync server and the phone app.
namespace SyncProtocol {
inline constexpr int version = 1;
inline constexpr const char* serviceType = "_tamblo-sync._tcp";
inline constexpr quint16 defaultPort = 8787;
}  // namespace SyncProtocol

// A syncable note: the link between its sync id and its file. Never sent itself.
struct NoteRef {
  QString id;
  QString url;  // absolute path of the note's Markdown file
  QString displayName;
  bool operator==(const NoteRef&) const = default;
};
size_t qHash(const NoteRef& ref, size_t seed = 0);

// One line of the manifest: what this computer has of one note.
struct NoteEntry {
  QString id;
  QString displayName;
  QString hash;      // NoteHash::hash of the note's text
  qint64 size = 0;   // UTF-8 bytes of the text as read, before normalising
  double mtime = 0;  // seconds since 1970-01-01 UTC with fraction; 0 when unknown
  bool operator==(const NoteEntry&) const = default;

  QJsonObject toJson() const;
  // Nothing when a member is missing or of the wrong type.
  static std::optional<NoteEntry> fromJson(const QJsonObject& json);
};
size_t qHash(const NoteEntry& entry, size_t seed = 0);

// The note list served to a phone.
struct NoteManifest {
  int proto = SyncProtocol::version;  // "protocol" on the wire
  QString vaultId;
  QList<NoteEntry> notes;
  std::optional<QStringList> forceWins;
  std::optional<QStringList> kinds;
  std::optional<QString> dailyFrom;
  std::optional<QString> dailyFormat;
  bool operator==(const NoteManifest&) const = default;

  // Absent optional members are left out, never written as null.
  QJsonObject toJson() const;
  QByteArray toJsonBytes() const;
  // Nothing when "protocol", "vaultId" or "notes" is missing or mistyped, or any entry
  // fails; optional members may be missing or null.
  static std::optional<NoteManifest> fromJson(const QJsonObject& json);

  // Note id to entry; of two entries with one id the first wins.
  QHash<QString, NoteEntry> byId() const;
};
