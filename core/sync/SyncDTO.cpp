#include "core/sync/SyncDTO.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/text/JsonReader.h"

namespace SyncDTO {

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
  JsonReader r(json);
  Hello h{r.integer("protocol"), r.text("deviceId"), r.text("deviceName"), r.text("vaultId")};
  return r.done(h);
}

QJsonObject PairRequest::toJson() const {
  return {{"code", code}, {"deviceId", deviceId}, {"deviceName", deviceName}};
}
std::optional<PairRequest> PairRequest::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  PairRequest p{r.text("code"), r.text("deviceId"), r.text("deviceName")};
  return r.done(p);
}

QJsonObject PairResponse::toJson() const {
  return {
      {"token", token}, {"deviceId", deviceId}, {"deviceName", deviceName}, {"vaultId", vaultId}};
}
std::optional<PairResponse> PairResponse::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  PairResponse p{r.text("token"), r.text("deviceId"), r.text("deviceName"), r.text("vaultId")};
  return r.done(p);
}

QJsonObject NotePayload::toJson() const { return {{"id", id}, {"hash", hash}, {"text", text}}; }
std::optional<NotePayload> NotePayload::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  NotePayload p{r.text("id"), r.text("hash"), r.text("text")};
  return r.done(p);
}

QJsonObject PutRequest::toJson() const {
  QJsonObject o{{"id", id}, {"text", text}};
  if (baseHash) o.insert("baseHash", *baseHash);
  if (force) o.insert("force", *force);
  return o;
}
std::optional<PutRequest> PutRequest::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  PutRequest p{r.text("id"), r.text("text"), r.optionalText("baseHash"), r.optionalBool("force")};
  return r.done(p);
}

QJsonObject PutResponse::toJson() const { return {{"hash", hash}}; }
std::optional<PutResponse> PutResponse::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  PutResponse p{r.text("hash")};
  return r.done(p);
}

QJsonObject ConflictResponse::toJson() const { return {{"hash", hash}, {"text", text}}; }
std::optional<ConflictResponse> ConflictResponse::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  ConflictResponse c{r.text("hash"), r.text("text")};
  return r.done(c);
}

QJsonObject BaselineEntry::toJson() const { return {{"id", id}, {"hash", hash}}; }
std::optional<BaselineEntry> BaselineEntry::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  BaselineEntry b{r.text("id"), r.text("hash")};
  return r.done(b);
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
  JsonReader r(json);
  ConflictEntry c{r.text("id"),         r.text("displayName"),  r.text("senderText"),
                  r.text("senderHash"), r.text("receiverText"), r.text("receiverHash")};
  return r.done(c);
}

QJsonObject CommitRequest::toJson() const {
  return {{"roundId", roundId},
          {"notes", jsonArrayOf(notes)},
          {"conflicts", jsonArrayOf(conflicts)},
          {"resolved", QJsonArray::fromStringList(resolved)}};
}
std::optional<CommitRequest> CommitRequest::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  CommitRequest c;
  c.roundId = r.text("roundId");
  c.notes = r.records<BaselineEntry>("notes");
  c.conflicts = r.records<ConflictEntry>("conflicts");
  c.resolved = r.texts("resolved");
  return r.done(c);
}

QJsonObject AssetList::toJson() const {
  return {{"id", id}, {"names", QJsonArray::fromStringList(names)}};
}
std::optional<AssetList> AssetList::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  AssetList a{r.text("id"), r.texts("names")};
  return r.done(a);
}

}  // namespace SyncDTO
