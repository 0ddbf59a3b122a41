#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The JSON bodies of the sync endpoints. Keys equal the field names (Hello's `proto` is
// "protocol"); absent optionals are left out, never null. Reading is strict: a required
// key missing, null or of the wrong JSON type rejects the whole body; unknown keys are
// ignored.
namespace SyncDTO {

struct Hello {
  qint64 proto = 1;
  QString deviceId;
  QString deviceName;
  QString vaultId;
  bool operator==(const Hello&) const = default;
  QJsonObject toJson() const;
  static std::optional<Hello> fromJson(const QJsonObject& json);
};

struct PairRequest {
  QString code;
  QString deviceId;
  QString deviceName;
  bool operator==(const PairRequest&) const = default;
  QJsonObject toJson() const;
  static std::optional<PairRequest> fromJson(const QJsonObject& json);
};

struct PairResponse {
  QString token;
  QString deviceId;
  QString deviceName;
  QString vaultId;
  bool operator==(const PairResponse&) const = default;
  QJsonObject toJson() const;
  static std::optional<PairResponse> fromJson(const QJsonObject& json);
};

struct NotePayload {
  QString id;
  QString hash;
  QString text;
  bool operator==(const NotePayload&) const = default;
  QJsonObject toJson() const;
  static std::optional<NotePayload> fromJson(const QJsonObject& json);
};

struct PutRequest {
  QString id;
  QString text;
  std::optional<QString> baseHash;
  std::optional<bool> force;  // false and absent are different values; only true acts
  bool operator==(const PutRequest&) const = default;
  QJsonObject toJson() const;
  static std::optional<PutRequest> fromJson(const QJsonObject& json);
};

struct PutResponse {
  QString hash;
  bool operator==(const PutResponse&) const = default;
  QJsonObject toJson() const;
  static std::optional<PutResponse> fromJson(const QJsonObject& json);
};

// The 409 answer to a note upload; both empty when the note has no file here.
struct ConflictResponse {
  QString hash;
  QString text;
  bool operator==(const ConflictResponse&) const = default;
  QJsonObject toJson() const;
  static std::optional<ConflictResponse> fromJson(const QJsonObject& json);
};

struct BaselineEntry {
  QString id;
  QString hash;
  bool operator==(const BaselineEntry&) const = default;
  QJsonObject toJson() const;
  static std::optional<BaselineEntry> fromJson(const QJsonObject& json);
};

// A conflict as the committing phone (the sender) saw it.
struct ConflictEntry {
  QString id;
  QString displayName;
  QString senderText;
  QString senderHash;
  QString receiverText;
  QString receiverHash;
  bool operator==(const ConflictEntry&) const = default;
  QJsonObject toJson() const;
  static std::optional<ConflictEntry> fromJson(const QJsonObject& json);
};

struct CommitRequest {
  QString roundId;
  QList<BaselineEntry> notes;
  QList<ConflictEntry> conflicts;
  QStringList resolved;
  bool operator==(const CommitRequest&) const = default;
  QJsonObject toJson() const;
  static std::optional<CommitRequest> fromJson(const QJsonObject& json);
};

struct AssetList {
  QString id;
  QStringList names;
  bool operator==(const AssetList&) const = default;
  QJsonObject toJson() const;
  static std::optional<AssetList> fromJson(const QJsonObject& json);
};

QByteArray encodeObject(const QJsonObject& object);
std::optional<QJsonObject> decodeObject(const QByteArray& body);

// Compact UTF-8 JSON of a record.
template <class Record>
QByteArray encode(const Record& record) {
  return encodeObject(record.toJson());
}

// A request body read into a record: nothing when it is empty, not JSON, not an object or
// not the record.
template <class Record>
std::optional<Record> decode(const QByteArray& body) {
  const auto object = decodeObject(body);
  if (!object) return std::nullopt;
  return Record::fromJson(*object);
}

// A commit's body carries up to tens of thousands of baselines: it is read in one pass straight
// into the record. The pass takes what the phone sends (the record's members, strings with
// the usual escapes, valid UTF-8); anything else it leaves to the general reading above, so
// every body reads exactly as it would there.
template <>
std::optional<CommitRequest> decode<CommitRequest>(const QByteArray& body);
// That pass alone: nothing where it leaves the body to the general reading.
std::optional<CommitRequest> readCommitInOnePass(const QByteArray& body);

}  // namespace SyncDTO
