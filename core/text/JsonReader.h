#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>

// Strict reading of one JSON object received from outside: a required member missing or of
// the wrong type, or a record in a list that does not read, rejects the whole object. The
// first failure sticks; the values read after it are placeholders.
class JsonReader {
 public:
  explicit JsonReader(const QJsonObject& json) : m_json(json) {}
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
  // A whole number below `bound` in magnitude (a peer in JavaScript counts exactly only
  // below 2^53, so such peers pass 9.0e15).
  qint64 integer(const char* key, double bound = 9.2e18) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || std::fabs(d) >= bound) {
      m_ok = false;
      return 0;
    }
    return v.toInteger();
  }
  QJsonArray array(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (!v.isArray()) m_ok = false;
    return v.toArray();
  }
  QStringList texts(const char* key) {
    QStringList out;
    for (const QJsonValue& item : array(key)) {
      if (!item.isString()) m_ok = false;
      out.append(item.toString());
    }
    return out;
  }
  // Each item read by `Record::fromJson`; one that does not read rejects the list.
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

  // The record when everything read, else none.
  template <class Record>
  std::optional<Record> done(Record record) const {
    if (!m_ok) return std::nullopt;
    return record;
  }

 private:
  const QJsonObject& m_json;
  bool m_ok = true;
};

// The records' JSON, in order.
template <class Record>
QJsonArray jsonArrayOf(const QList<Record>& records) {
  QJsonArray out;
  for (const Record& r : records) out.append(r.toJson());
  return out;
}
