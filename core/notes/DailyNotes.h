#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "core/vault/VaultConfig.h"

// The settings files that the other notes application keeps below ".obsidian" in a vault.
namespace VaultSettings {

// The JSON object of ".obsidian/<fileName>"; empty when missing, unreadable or no object.
QJsonObject read(const QString& vaultRoot, const QString& fileName);
// A folder setting as a path below the vault root, "/" and blanks trimmed at both ends;
// nullopt when nothing remains or when the folder would lie outside the vault.
std::optional<QString> folderBelow(const QString& vaultRoot, const QString& setting);

}  // namespace VaultSettings

// Formats and reads one date pattern with a fixed locale (Gregorian calendar, the system's
// time zone); parsing is strict and must give the same text back.
struct DateFormatter {
  QString pattern;
  const char* locale = nullptr;

  QString string(const QDateTime& moment) const;
  std::optional<QDateTime> date(const QString& text) const;
};

// Where the daily notes of a vault live, how a day's file is named and which note a new one
// starts from. In an existing vault this comes from ".obsidian/daily-notes.json".
struct DailyNoteConfig {
  static inline const QString libraryFolderName = QStringLiteral("Tagesnotizen");

  struct Note {
    QDateTime date;
    QString url;
    bool operator==(const Note&) const = default;
  };

  QString folder;
  QString format;  // date pattern of a file name without extension; "/" makes subfolders
  std::optional<QString> templateFile;

  // Never fails: a missing, broken or unsafe setting takes its default. A folder or
  // template that would lie outside the vault, and a name pattern whose literal text
  // would climb out of the folder, count as unsafe.
  static DailyNoteConfig load(const VaultConfig& config);

  // German month and weekday names.
  DateFormatter formatter() const;
  QString fileName(const QDateTime& day) const;
  // The day's note; a name that would land outside the folder (through its own text or a
  // link) is replaced by the day key.
  QString url(const QDateTime& day) const;
  // The day whose note the file is: only names this configuration would write itself.
  std::optional<QDateTime> date(const QString& file) const;
  // Notes directly in the folder, newest first; none when the pattern has subfolders.
  QList<Note> existing() const;

  // "yyyy-MM-dd" in the POSIX locale, the local calendar day.
  static QString dayKey(const QDateTime& day);
  static QString dayKey(const QDate& day);
  // Local midnight of a day key; nullopt for anything but a real day written that way.
  static std::optional<QDateTime> dateFromKey(const QString& key);
  static QString id(const QDateTime& day);

  bool operator==(const DailyNoteConfig&) const = default;
};
