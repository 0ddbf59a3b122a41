#include "core/sync/SyncDTO.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace SyncDTO {
namespace {

// Reads required and optional members; the first failure sticks.
class Reader {
 public:
  explicit Reader(const QJsonObject& json) : m_json(json) {}
  bool ok() const { return m_ok; }

  QString text(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (!v.isString()) m_ok = false;
    return v.toString();
  }
  std::optional<QString> optionalText(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) m_ok = false;
    return v.toString();
  }
  std::optional<bool> optionalBool(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isBool()) m_ok = false;
    return v.toBool();
  }
  qint64 integer(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || std::fabs(d) >= 9.2e18) m_ok = false;
    return v.toInteger();
  }
  QStringList texts(const char* key) {
    QStringList out;
    for (const QJsonValue& item : array(key)) {
      if (!item.isString()) m_ok = false;
      out.append(item.toString());
    }
    return out;
  }
  template <class Record>
  QList<Record> records(const char* key) {
    QList<Record> out;
    for (const QJsonValue& item : array(key)) {
      const auto record = item.isObject() ? Record::fromJson(item.toObject()) : std::nullopt;
      if (!record) {
        m_ok = false;
        return {};
      }
      out.append(*record);
    }
    return out;
  }

 private:
  QJsonArray array(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (!v.isArray()) m_ok = false;
    return v.toArray();
  }

  const QJsonObject& m_json;
  bool m_ok = true;
};

template <class Record>
std::optional<Record> done(const Reader& reader, Record record) {
  if (!reader.ok()) return std::nullopt;
  return record;
}

template <class Record>
QJsonArray arrayOf(const QList<Record>& records) {
  QJsonArray out;
  for (const Record& r : records) out.append(r.toJson());
  return out;
}

}  // namespace

QByteArray encodeObject(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> decodeObject(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

QJsonObject Hello::toJson() const {
  return {{"protocol", proto},
          {"deviceId", deviceId},
          {"deviceName", deviceName},
          {"vaultId", vaultId}};
}
std::optional<Hello> Hello::fromJson(const QJsonObject& json) {
  Reader r(json);
  Hello h{r.integer("protocol"), r.text("deviceId"), r.text("deviceName"), r.text("vaultId")};
  return done(r, h);
}

QJsonObject PairRequest::toJson() const {
  return {{"code", code}, {"deviceId", deviceId}, {"deviceName", deviceName}};
}
std::optional<PairRequest> PairRequest::fromJson(const QJsonObject& json) {
  Reader r(json);
  PairRequest p{r.text("code"), r.text("deviceId"), r.text("deviceName")};
  return done(r, p);
}

QJsonObject PairResponse::toJson() const {
  return {
      {"token", token}, {"deviceId", deviceId}, {"deviceName", deviceName}, {"vaultId", vaultId}};
}
std::optional<PairResponse> PairResponse::fromJson(const QJsonObject& json) {
  Reader r(json);
  PairResponse p{r.text("token"), r.text("deviceId"), r.text("deviceName"), r.text("vaultId")};
  return done(r, p);
}

QJsonObject NotePayload::toJson() const { return {{"id", id}, {"hash", hash}, {"text", text}}; }
std::optional<NotePayload> NotePayload::fromJson(const QJsonObject& json) {
  Reader r(json);
  NotePayload p{r.text("id"), r.text("hash"), r.text("text")};
  return done(r, p);
}

QJsonObject PutRequest::toJson() const {
  QJsonObject o{{"id", id}, {"text", text}};
  if (baseHash) o.insert("baseHash", *baseHash);
  if (force) o.insert("force", *force);
  return o;
}
std::optional<PutRequest> PutRequest::fromJson(const QJsonObject& json) {
  Reader r(json);
  PutRequest p{r.text("id"), r.text("text"), r.optionalText("baseHash"), r.optionalBool("force")};
  return done(r, p);
}

QJsonObject PutResponse::toJson() const { return {{"hash", hash}}; }
std::optional<PutResponse> PutResponse::fromJson(const QJsonObject& json) {
  Reader r(json);
  PutResponse p{r.text("hash")};
  return done(r, p);
}

QJsonObject ConflictResponse::toJson() const { return {{"hash", hash}, {"text", text}}; }
std::optional<ConflictResponse> ConflictResponse::fromJson(const QJsonObject& json) {
  Reader r(json);
  ConflictResponse c{r.text("hash"), r.text("text")};
  return done(r, c);
}

QJsonObject BaselineEntry::toJson() const { return {{"id", id}, {"hash", hash}}; }
std::optional<BaselineEntry> BaselineEntry::fromJson(const QJsonObject& json) {
  Reader r(json);
  BaselineEntry b{r.text("id"), r.text("hash")};
  return done(r, b);
}

QJsonObject ConflictEntry::toJson() const {
  return {{"id", id},
          {"displayName", displayName},
          {"senderText", senderText},
          {"senderHash", senderHash},
          {"receiverText", receiverText},
          {"receiverHash", receiverHash}};
}
std::optional<ConflictEntry> ConflictEntry::fromJson(const QJsonObject& json) {
  Reader r(json);
  ConflictEntry c{r.text("id"),         r.text("displayName"),  r.text("senderText"),
                  r.text("senderHash"), r.text("receiverText"), r.text("receiverHash")};
  return done(r, c);
}

QJsonObject CommitRequest::toJson() const {
  return {{"roundId", roundId},
          {"notes", arrayOf(notes)},
          {"conflicts", arrayOf(conflicts)},
          {"resolved", QJsonArray::fromStringList(resolved)}};
}
std::optional<CommitRequest> CommitRequest::fromJson(const QJsonObject& json) {
  Reader r(json);
  CommitRequest c;
  c.roundId = r.text("roundId");
  c.notes = r.records<BaselineEntry>("notes");
  c.conflicts = r.records<ConflictEntry>("conflicts");
  c.resolved = r.texts("resolved");
  return done(r, c);
}

QJsonObject AssetList::toJson() const {
  return {{"id", id}, {"names", QJsonArray::fromStringList(names)}};
}
std::optional<AssetList> AssetList::fromJson(const QJsonObject& json) {
  Reader r(json);
  AssetList a{r.text("id"), r.texts("names")};
  return done(r, a);
}

}  // namespace SyncDTO
