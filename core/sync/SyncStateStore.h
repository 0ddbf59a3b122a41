#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/text/Clock.h"

// This computer's memory of its paired phones between runs, in "sync-state.json": its own
// sync identity, the identity of the vault it serves, and per phone the agreed note
// hashes, the open conflicts and the notes whose local version must win. Tokens are not
// here (they live in the keychain). Dates are seconds since 2001-01-01 00:00 UTC.

// One note changed on both sides since their last agreement.
struct SyncConflict {
  QString noteId;
  QString displayName;
  QString localText;   // this computer's text
  QString remoteText;  // the phone's text
  QString localHash;   // as the phone reported them
  QString remoteHash;
  QDateTime detectedAt;
  bool operator==(const SyncConflict&) const = default;
};

// The user's choice for an open conflict; coded as its text.
enum class ConflictResolution { mine, theirs, both };
QString toRaw(ConflictResolution resolution);
std::optional<ConflictResolution> conflictResolutionFromRaw(const QString& raw);

struct SyncPeer {
  QString deviceId;
  QString deviceName = QStringLiteral("Gerät");
  std::optional<QString> remoteVaultId;  // nothing fills it; kept as found
  QMap<QString, QString> baselines;      // note id → hash both sides last agreed on
  QList<SyncConflict> conflicts;
  QStringList forcePush;  // note ids whose local version the phone must take next
  std::optional<QDateTime> lastSyncAt;
  std::optional<QString> lastRoundId;
  bool operator==(const SyncPeer&) const = default;
};

struct SyncStateStore {
  QString deviceId;
  QString deviceName;
  QString vaultId;
  std::optional<QString> vaultRootPath;  // resolved root for which `vaultId` was issued
  QMap<QString, SyncPeer> peers;         // by the phone's device id
  bool operator==(const SyncStateStore&) const = default;

  // `VELLASTRO_SYNCSTATE` when set, else "sync-state.json" beside the state file.
  static QString fileLocation(const QString& stateFile, const QProcessEnvironment& environment);
  // New random ids, the default name, no root and no peers.
  static SyncStateStore fresh();
  // Never fails: a missing, unreadable or undecodable file gives a fresh state.
  static SyncStateStore load(const QString& path);
  // Never reports: the old file stays when anything fails. A file in the way that cannot
  // be read or decoded is first renamed to "<name>.corrupt-<day>" ("-2", "-3", … when
  // that exists), so an unreadable file is never overwritten.
  void save(const QString& path, const Clock& now = systemClock()) const;

  // Notices a changed vault root (compared resolved): then a new vault id, and every
  // peer's baselines and remote vault id are cleared. True when that happened.
  bool syncVaultIdentity(const QString& root);

  int openConflictCount() const;

  // The host name without any ".local"; "Mac" when there is none (the name is sent to
  // phones and stored, so it keeps that fallback).
  static QString defaultDeviceName();
  static QString deviceNameFromHost(const std::optional<QByteArray>& hostName);

  QByteArray toJson() const;
  // Missing keys take their defaults; a wrong type, a peer without "deviceId" or a
  // conflict without one of its keys rejects the whole file.
  static std::optional<SyncStateStore> fromJson(const QByteArray& data);
};

namespace SyncDates {
// Seconds since 2001-01-01 00:00:00 UTC, with fraction.
double toReference(const QDateTime& moment);
QDateTime fromReference(double seconds);
}  // namespace SyncDates
