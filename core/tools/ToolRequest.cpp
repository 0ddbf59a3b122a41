/*
 * Turns the JSON text of a tool call into an id, a method and typed parameters, and converts
 * values between Qt's JSON classes and the variant inside JSONValue. ToolRequest::parse checks the
 * outer object and hands "params" to JSONValue::fromJson, which recurses through arrays and
 * objects. The readers string, integer and strings then look up one parameter by name and give
 * nothing when it is absent or has another type.
 */
#include "core/tools/ToolRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

JSONValue JSONValue::fromJson(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      return boolean(value.toBool());
    case QJsonValue::Double:
      return number(value.toDouble());
    case QJsonValue::String:
      return string(value.toString());
    case QJsonValue::Array: {
      Array items;
      for (const QJsonValue& v : value.toArray()) items.append(fromJson(v));
      return array(items);
    }
    case QJsonValue::Object: {
      Object members;
      const QJsonObject o = value.toObject();
      for (auto it = o.begin(); it != o.end(); ++it) members.insert(it.key(), fromJson(it.value()));
      return object(members);
    }
    // Null and undefined both end here and become the null value.
    default:
      return {};
  }
}

QJsonValue JSONValue::toJson() const {
  // kind() is the variant's index cast to Kind, so the enum and the variant must list their types
  // in the same order. That match is also why the pointers below can be dereferenced without a
  // test.
  switch (kind()) {
    case Kind::string:
      return *asString();
    case Kind::number:
      return *asNumber();
    case Kind::boolean:
      return *asBool();
    case Kind::array: {
      QJsonArray out;
      for (const JSONValue& v : *asArray()) out.append(v.toJson());
      return out;
    }
    case Kind::object: {
      QJsonObject out;
      for (auto it = asObject()->begin(); it != asObject()->end(); ++it)
        out.insert(it.key(), it.value().toJson());
      return out;
    }
    case Kind::null:
      break;
  }
  return QJsonValue(QJsonValue::Null);
}

// QJsonDocument reads only arrays and objects; a bare value is read wrapped in "[ ]".
std::optional<JSONValue> JSONValue::decode(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson('[' + bytes + "\n]", &error);
  // The size test refuses empty input, which reads as "[ ]" with no element, and input such as "1,
  // 2", which would give two.
  if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
    return std::nullopt;
  return fromJson(doc.array().first());
}

QByteArray JSONValue::encoded() const {
  QByteArray wrapped = QJsonDocument(QJsonArray{toJson()}).toJson(QJsonDocument::Compact);
  // Cuts off the two brackets: true is written as "[true]", 6 bytes, and mid(1, 4) leaves "true".
  return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<ToolRequest> ToolRequest::parse(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue id = o.value(QLatin1String("id"));
  const QJsonValue method = o.value(QLatin1String("method"));
  // A missing key reads as undefined, which is not a string, so this refuses absent keys too.
  if (!id.isString() || !method.isString()) return std::nullopt;
  ToolRequest request{id.toString(), method.toString(), {}};
  const QJsonValue params = o.value(QLatin1String("params"));
  if (params.isUndefined() || params.isNull()) return request;
  if (!params.isObject()) return std::nullopt;
  request.params = *JSONValue::fromJson(params).asObject();
  return request;
}

std::optional<QString> ToolRequest::string(const QString& name) const {
  const auto it = params.find(name);
  if (it == params.end() || !it->asString()) return std::nullopt;
  return *it->asString();
}

std::optional<qint64> ToolRequest::integer(const QString& name) const {
  const auto it = params.find(name);
  if (it == params.end() || !it->asNumber()) return std::nullopt;
  // Truncation turns 2.9 into 2 and -2.9 into -2, so a fraction is not an error.
  const double d = std::trunc(*it->asNumber());
  // 2^63 itself is not representable; the range check keeps the cast defined.
  if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
    return std::nullopt;
  return qint64(d);
}

std::optional<QStringList> ToolRequest::strings(const QString& name) const {
  const auto it = params.find(name);
  if (it == params.end() || !it->asArray()) return std::nullopt;
  // An array without texts gives an empty list, while a missing parameter or another type gives
  // nothing.
  QStringList out;
  for (const JSONValue& v : *it->asArray())
    if (const QString* s = v.asString()) out.append(*s);
  return out;
}
