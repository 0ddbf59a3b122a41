#pragma once

#include <QJsonValue>
#include <optional>

// Reading of the board's stored JSON.
namespace BoardJson {

// A JSON number that is a whole number within 64 bits ("12" yes, "12.5", "1e30" and "12"
// as a text no).
inline std::optional<qint64> wholeNumber(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  // toInteger answers its fallback unless the number is whole and fits 64 bits.
  const qint64 a = v.toInteger(0);
  if (a != v.toInteger(1)) return std::nullopt;
  return a;
}

inline std::optional<bool> boolean(const QJsonValue& v) {
  if (!v.isBool()) return std::nullopt;
  return v.toBool();
}

}  // namespace BoardJson
