#include "core/sync/SyncStateStore.h"

#include <unistd.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/text/KeepAside.h"
#include "core/vault/TodoLineParser.h"

namespace {

constexpr qint64 kReferenceEpochSecs = 978307200;  // 2001-01-01 00:00:00 UTC

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

bool isAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Reads members with the defaults of the file format; the first wrong type sticks.
class Reader {
 public:
  explicit Reader(const QJsonObject& json) : m_json(json) {}
  bool ok() const { return m_ok; }

  std::optional<QString> text(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (isAbsent(v)) return std::nullopt;
    if (!v.isString()) m_ok = false;
    return v.toString();
  }
  std::optional<QDateTime> date(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (isAbsent(v)) return std::nullopt;
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
      m_ok = false;
      return std::nullopt;
    }
    return SyncDates::fromReference(v.toDouble());
  }
  std::optional<QJsonObject> object(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (isAbsent(v)) return std::nullopt;
    if (!v.isObject()) m_ok = false;
    return v.toObject();
  }
  std::optional<QJsonArray> array(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (isAbsent(v)) return std::nullopt;
    if (!v.isArray()) m_ok = false;
    return v.toArray();
  }
  void fail() { m_ok = false; }

 private:
  const QJsonObject& m_json;
  bool m_ok = true;
};

std::optional<SyncConflict> conflictFromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  Reader r(o);
  const auto noteId = r.text("noteId"), displayName = r.text("displayName"),
             localText = r.text("localText"), remoteText = r.text("remoteText"),
             localHash = r.text("localHash"), remoteHash = r.text("remoteHash");
  const auto detectedAt = r.date("detectedAt");
  if (!r.ok() || !noteId || !displayName || !localText || !remoteText || !localHash ||
      !remoteHash || !detectedAt) {
    return std::nullopt;
  }
  return SyncConflict{*noteId,    *displayName, *localText, *remoteText,
                      *localHash, *remoteHash,  *detectedAt};
}

QJsonObject conflictToJson(const SyncConflict& c) {
  return {{"noteId", c.noteId},
          {"displayName", c.displayName},
          {"localText", c.localText},
          {"remoteText", c.remoteText},
          {"localHash", c.localHash},
          {"remoteHash", c.remoteHash},
          {"detectedAt", SyncDates::toReference(c.detectedAt)}};
}

std::optional<SyncPeer> peerFromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  Reader r(o);
  SyncPeer peer;
  const auto deviceId = r.text("deviceId");
  if (!deviceId) return std::nullopt;
  peer.deviceId = *deviceId;
  if (const auto name = r.text("deviceName")) peer.deviceName = *name;
  peer.remoteVaultId = r.text("remoteVaultId");
  if (const auto baselines = r.object("baselines")) {
    for (auto it = baselines->begin(); it != baselines->end(); ++it) {
      if (!it.value().isString()) return std::nullopt;
      peer.baselines.insert(it.key(), it.value().toString());
    }
  }
  if (const auto conflicts = r.array("conflicts")) {
    for (const QJsonValue& item : *conflicts) {
      const auto conflict = conflictFromJson(item);
      if (!conflict) return std::nullopt;
      peer.conflicts.append(*conflict);
    }
  }
  if (const auto forcePush = r.array("forcePush")) {
    for (const QJsonValue& item : *forcePush) {
      if (!item.isString()) return std::nullopt;
      peer.forcePush.append(item.toString());
    }
  }
  peer.lastSyncAt = r.date("lastSyncAt");
  peer.lastRoundId = r.text("lastRoundId");
  if (!r.ok()) return std::nullopt;
  return peer;
}

QJsonObject peerToJson(const SyncPeer& peer) {
  QJsonObject o{{"deviceId", peer.deviceId}, {"deviceName", peer.deviceName}};
  if (peer.remoteVaultId) o.insert("remoteVaultId", *peer.remoteVaultId);
  QJsonObject baselines;
  for (auto it = peer.baselines.cbegin(); it != peer.baselines.cend(); ++it) {
    baselines.insert(it.key(), it.value());
  }
  o.insert("baselines", baselines);
  QJsonArray conflicts;
  for (const SyncConflict& c : peer.conflicts) conflicts.append(conflictToJson(c));
  o.insert("conflicts", conflicts);
  o.insert("forcePush", QJsonArray::fromStringList(peer.forcePush));
  if (peer.lastSyncAt) o.insert("lastSyncAt", SyncDates::toReference(*peer.lastSyncAt));
  if (peer.lastRoundId) o.insert("lastRoundId", *peer.lastRoundId);
  return o;
}


}  // namespace

namespace SyncDates {
double toReference(const QDateTime& moment) {
  return double(moment.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpochSecs);
}
QDateTime fromReference(double seconds) {
  const double ms = std::round((seconds + double(kReferenceEpochSecs)) * 1000.0);
  return QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(ms, -8.0e15, 8.0e15)), Qt::UTC);
}
}  // namespace SyncDates

QString toRaw(ConflictResolution resolution) {
  switch (resolution) {
    case ConflictResolution::mine:
      return QStringLiteral("mine");
    case ConflictResolution::theirs:
      return QStringLiteral("theirs");
    case ConflictResolution::both:
      return QStringLiteral("both");
  }
  return {};
}

std::optional<ConflictResolution> conflictResolutionFromRaw(const QString& raw) {
  if (raw == QLatin1String("mine")) return ConflictResolution::mine;
  if (raw == QLatin1String("theirs")) return ConflictResolution::theirs;
  if (raw == QLatin1String("both")) return ConflictResolution::both;
  return std::nullopt;
}

QString SyncStateStore::fileLocation(const QString& stateFile,
                                     const QProcessEnvironment& environment) {
  const QString moved = QStringLiteral("VELLASTRO_SYNCSTATE");
  if (environment.contains(moved)) return environment.value(moved);
  return Files::join(CanonicalPath::parentFolder(stateFile), QStringLiteral("sync-state.json"));
}

SyncStateStore SyncStateStore::fresh() {
  return {newUuid(), defaultDeviceName(), newUuid(), std::nullopt, {}};
}

SyncStateStore SyncStateStore::load(const QString& path) {
  const auto data = Files::read(path);
  if (!data) return fresh();
  if (auto state = fromJson(*data)) return *state;
  return fresh();
}

void SyncStateStore::save(const QString& path, const Clock& now) const {
  Files::makeDirs(CanonicalPath::parentFolder(path));
  const QByteArray bytes = toJson();
  if (bytes.isEmpty()) return;
  // A file still as this process's own last save left it holds a state; only a file someone
  // else wrote is read and checked before it is replaced (a large state is not parsed twice).
  if (Files::isFile(path) && !Files::isRecentOwnChange(path)) {
    const auto existing = Files::read(path);
    const bool blank = existing && existing->trimmed().isEmpty();
    if (!existing || (!blank && !fromJson(*existing))) {
      KeepAside::corruptFile(path, TodoLineParser::formatDay(now()));
    }
  }
  Files::writeAtomic(path, bytes);
}

bool SyncStateStore::syncVaultIdentity(const QString& root) {
  const QString resolved = LibraryMigration::canonical(root);
  if (!vaultRootPath) {
    vaultRootPath = resolved;
    return false;
  }
  if (LibraryMigration::canonical(*vaultRootPath) == resolved) {
    vaultRootPath = resolved;
    return false;
  }
  vaultRootPath = resolved;
  vaultId = newUuid();
  for (SyncPeer& peer : peers) {
    peer.baselines.clear();
    peer.remoteVaultId.reset();
  }
  return true;
}

int SyncStateStore::openConflictCount() const {
  int count = 0;
  for (const SyncPeer& peer : peers) count += int(peer.conflicts.size());
  return count;
}

QString SyncStateStore::defaultDeviceName() {
  char buffer[257] = {};
  if (gethostname(buffer, 256) != 0) return deviceNameFromHost(std::nullopt);
  return deviceNameFromHost(QByteArray(buffer));
}

QString SyncStateStore::deviceNameFromHost(const std::optional<QByteArray>& hostName) {
  if (!hostName) return QStringLiteral("Mac");
  QString name = QString::fromUtf8(*hostName);
  name.remove(QStringLiteral(".local"));
  return name.isEmpty() ? QStringLiteral("Mac") : name;
}

QByteArray SyncStateStore::toJson() const {
  QJsonObject o{{"deviceId", deviceId}, {"deviceName", deviceName}, {"vaultId", vaultId}};
  if (vaultRootPath) o.insert("vaultRootPath", *vaultRootPath);
  QJsonObject peerObjects;
  for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
    peerObjects.insert(it.key(), peerToJson(it.value()));
  }
  o.insert("peers", peerObjects);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<SyncStateStore> SyncStateStore::fromJson(const QByteArray& data) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  Reader r(o);
  SyncStateStore state;
  const auto deviceId = r.text("deviceId");
  const auto deviceName = r.text("deviceName");
  const auto vaultId = r.text("vaultId");
  state.deviceId = deviceId ? *deviceId : newUuid();
  state.deviceName = deviceName ? *deviceName : defaultDeviceName();
  state.vaultId = vaultId ? *vaultId : newUuid();
  state.vaultRootPath = r.text("vaultRootPath");
  if (const auto peers = r.object("peers")) {
    for (auto it = peers->begin(); it != peers->end(); ++it) {
      const auto peer = peerFromJson(it.value());
      if (!peer) return std::nullopt;
      state.peers.insert(it.key(), *peer);
    }
  }
  if (!r.ok()) return std::nullopt;
  return state;
}
