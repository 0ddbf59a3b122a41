#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

// Any JSON value. Every number is a double; true and false are always `bool`.
class JSONValue {
 public:
  using Array = QList<JSONValue>;
  using Object = QMap<QString, JSONValue>;
  enum class Kind { string, number, boolean, array, object, null };

  JSONValue() = default;  // null
  static JSONValue string(const QString& s) { return JSONValue(s); }
  static JSONValue number(double d) { return JSONValue(d); }
  static JSONValue boolean(bool b) { return JSONValue(b); }
  static JSONValue array(const Array& a) { return JSONValue(a); }
  static JSONValue object(const Object& o) { return JSONValue(o); }

  Kind kind() const { return Kind(m_value.index()); }
  bool isNull() const { return kind() == Kind::null; }
  const QString* asString() const { return std::get_if<QString>(&m_value); }
  const double* asNumber() const { return std::get_if<double>(&m_value); }
  const bool* asBool() const { return std::get_if<bool>(&m_value); }
  const Array* asArray() const { return std::get_if<Array>(&m_value); }
  const Object* asObject() const { return std::get_if<Object>(&m_value); }

  bool operator==(const JSONValue&) const = default;

  static JSONValue fromJson(const QJsonValue& value);
  QJsonValue toJson() const;
  // One value as compact JSON text; a bare string, number, true, false or null included.
  static std::optional<JSONValue> decode(const QByteArray& bytes);
  QByteArray encoded() const;

 private:
  template <class T>
  explicit JSONValue(T v) : m_value(std::move(v)) {}
  std::variant<QString, double, bool, Array, Object, std::monostate> m_value{std::monostate{}};
};

// One call of a tool page: {"id", "method", "params"}.
struct ToolRequest {
  QString id;
  QString method;
  QMap<QString, JSONValue> params;

  bool operator==(const ToolRequest&) const = default;

  // Nothing for malformed JSON, a non-text id or method, or params that are not an object.
  static std::optional<ToolRequest> parse(const QByteArray& json);
  std::optional<QString> string(const QString& name) const;
  // A number truncated toward zero; nothing outside [-2^63, 2^63) or when not finite.
  std::optional<qint64> integer(const QString& name) const;
  // The texts of an array in their order, other elements skipped.
  std::optional<QStringList> strings(const QString& name) const;
};
