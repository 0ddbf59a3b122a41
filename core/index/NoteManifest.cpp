/*
 * Turns a note manifest into JSON and back, and looks its entries up by id. Writing goes from the
 * manifest through each entry into one object, whose optional members appear only when set.
 * Reading runs the same path backwards and is all or nothing: one bad member or entry makes the
 * whole result empty, while unknown members are ignored.
 */
#include "core/index/NoteManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <climits>
#include <cmath>

size_t qHash(const NoteRef& ref, size_t seed) {
  return qHashMulti(seed, ref.id, ref.url, ref.displayName);
}

size_t qHash(const NoteEntry& entry, size_t seed) {
  return qHashMulti(seed, entry.id, entry.displayName, entry.hash, entry.size, entry.mtime);
}

namespace {

std::optional<qint64> integer(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
  return v.toInteger();
}

QJsonArray toArray(const QStringList& list) { return QJsonArray::fromStringList(list); }

// Missing and null are both absent; anything but an array of texts fails.
bool optionalStrings(const QJsonObject& json, const QString& key, std::optional<QStringList>* out) {
  const QJsonValue v = json.value(key);
  if (v.isUndefined() || v.isNull()) return true;
  if (!v.isArray()) return false;
  QStringList list;
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isString()) return false;
    list.append(item.toString());
  }
  *out = list;
  // Set only once every item has passed, so a failure leaves the target untouched. An empty array
  // gives a present but empty list, which toJson writes back as [], unlike an absent one.
  return true;
}

bool optionalString(const QJsonObject& json, const QString& key, std::optional<QString>* out) {
  const QJsonValue v = json.value(key);
  if (v.isUndefined() || v.isNull()) return true;
  if (!v.isString()) return false;
  *out = v.toString();
  return true;
}

}  // namespace

QJsonObject NoteEntry::toJson() const {
  return {
      {"id", id}, {"displayName", displayName}, {"hash", hash}, {"size", size}, {"mtime", mtime}};
}

std::optional<NoteEntry> NoteEntry::fromJson(const QJsonObject& json) {
  const QJsonValue id = json.value("id"), name = json.value("displayName"),
                   hash = json.value("hash"), mtime = json.value("mtime");
  const auto size = integer(json.value("size"));
  if (!id.isString() || !name.isString() || !hash.isString() || !size || !mtime.isDouble())
    return std::nullopt;
  return NoteEntry{id.toString(), name.toString(), hash.toString(), *size, mtime.toDouble()};
}

QJsonObject NoteManifest::toJson() const {
  QJsonArray list;
  for (const NoteEntry& e : notes) list.append(e.toJson());
  QJsonObject json{{"protocol", proto}, {"vaultId", vaultId}, {"notes", list}};
  if (forceWins) json.insert("forceWins", toArray(*forceWins));
  if (kinds) json.insert("kinds", toArray(*kinds));
  if (dailyFrom) json.insert("dailyFrom", *dailyFrom);
  if (dailyFormat) json.insert("dailyFormat", *dailyFormat);
  return json;
}

QByteArray NoteManifest::toJsonBytes() const {
  return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<NoteManifest> NoteManifest::fromJson(const QJsonObject& json) {
  const auto proto = integer(json.value("protocol"));
  const QJsonValue vaultId = json.value("vaultId"), notes = json.value("notes");
  if (!proto || !vaultId.isString() || !notes.isArray()) return std::nullopt;
  // Checked before narrowing to int: 2147483648 is refused here instead of turning into another
  // number. The value is not compared with SyncProtocol::version, so other protocol numbers still
  // parse.
  if (*proto < INT_MIN || *proto > INT_MAX) return std::nullopt;
  NoteManifest m;
  m.proto = int(*proto);
  m.vaultId = vaultId.toString();
  for (const QJsonValue& v : notes.toArray()) {
    if (!v.isObject()) return std::nullopt;
    const auto entry = NoteEntry::fromJson(v.toObject());
    if (!entry) return std::nullopt;
    m.notes.append(*entry);
  }
  if (!optionalStrings(json, "forceWins", &m.forceWins) ||
      !optionalStrings(json, "kinds", &m.kinds) ||
      !optionalString(json, "dailyFrom", &m.dailyFrom) ||
      !optionalString(json, "dailyFormat", &m.dailyFormat))
    return std::nullopt;
  return m;
}

QHash<QString, NoteEntry> NoteManifest::byId() const {
  QHash<QString, NoteEntry> map;
  map.reserve(notes.size());
  // QHash::insert replaces an existing value, so without the contains test the last duplicate
  // would win.
  for (const NoteEntry& e : notes)
    if (!map.contains(e.id)) map.insert(e.id, e);
  return map;
}
