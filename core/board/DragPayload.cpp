/*
 * Turns a dragged board task into one text and back. encoded puts the prefix before a JSON object;
 * decode tests prefix, JSON syntax, field types and index range in that order. The first failed
 * test yields nothing, so a caller gets a complete payload or none.
 */
#include "core/board/DragPayload.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

#include "core/board/BoardJson.h"

QString DragPayload::encoded() const {
  QJsonObject o;
  o.insert(QStringLiteral("path"), path);
  o.insert(QStringLiteral("lineIndex"), lineIndex);
  o.insert(QStringLiteral("line"), line);
  return prefix + QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<DragPayload> DragPayload::decode(const QString& text) {
  if (!text.startsWith(prefix)) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue path = o.value(QStringLiteral("path"));
  const QJsonValue line = o.value(QStringLiteral("line"));
  const std::optional<qint64> index = BoardJson::wholeNumber(o.value(QStringLiteral("lineIndex")));
  // A missing key gives an undefined value, which is no string, so absent and wrongly typed texts
  // fail alike here.
  if (!path.isString() || !line.isString() || !index) return std::nullopt;
  // No note has more lines than an int counts; such an index could name no task.
  if (*index < 0 || *index > std::numeric_limits<int>::max()) return std::nullopt;
  return DragPayload{path.toString(), int(*index), line.toString()};
}
