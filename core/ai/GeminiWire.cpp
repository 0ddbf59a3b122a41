/*
 * Builds the JSON request as bytes and reads the reply back into either text or an error. Both
 * directions share the content record, an object whose "parts" carry "text": content() writes it
 * and joinedParts() reads it. The functions keep no state; a caller checks the status first and
 * parses the body only for a 200.
 */
#include "core/ai/GeminiWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "core/text/Text.h"

namespace GeminiWire {

namespace {

// A JSON string literal, quotes included.
QByteArray quoted(const QString& text) {
  // A document holds an array or object at its top, so the string travels in a one-element array.
  // Compact output adds no outer whitespace, so cutting one byte per side turns ["a"] into "a"
  // with its quotes.
  QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

QByteArray content(const QString& text) { return "{\"parts\":[{\"text\":" + quoted(text) + "}]}"; }

// Decodes a content record strictly: "parts" must be an array of objects with a string
// "text". Nothing when it is malformed.
std::optional<QString> joinedParts(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonValue parts = value.toObject().value(QStringLiteral("parts"));
  if (!parts.isArray()) return std::nullopt;
  // An empty "parts" array yields an empty string, not nullopt, so parseResponse() reports
  // emptyResult for it rather than badResponse.
  QString joined;
  for (const QJsonValue& part : parts.toArray()) {
    if (!part.isObject()) return std::nullopt;
    const QJsonValue text = part.toObject().value(QStringLiteral("text"));
    if (!text.isString()) return std::nullopt;
    joined += text.toString();
  }
  return joined;
}

}  // namespace

QString path() {
  return QStringLiteral("/v1beta/models/") + model + QStringLiteral(":generateContent");
}

QByteArray requestBody(const QString& instructions, const QString& prompt) {
  // Joined by hand because QJsonObject sorts its keys and would lose this order.
  return "{\"system_instruction\":" + content(instructions) + ",\"contents\":[" + content(prompt) +
         "],\"generationConfig\":{\"temperature\":0.2}}";
}

std::optional<AIReformatError> errorForStatus(int status) {
  using Kind = AIReformatError::Kind;
  if (status == 200) return std::nullopt;
  if (status == 400 || status == 403) return AIReformatError::of(Kind::invalidAPIKey);
  if (status == 429) return AIReformatError::of(Kind::rateLimited);
  return AIReformatError::of(Kind::badResponse);
}

std::variant<QString, AIReformatError> parseResponse(const QByteArray& body) {
  using Kind = AIReformatError::Kind;
  const AIReformatError bad = AIReformatError::of(Kind::badResponse);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return bad;
  const QJsonValue candidates = doc.object().value(QStringLiteral("candidates"));
  if (candidates.isUndefined() || candidates.isNull()) return bad;
  if (!candidates.isArray()) return bad;
  // Every candidate must decode, as the whole answer does; only the first one is used.
  std::optional<QString> first;
  // Kept apart from `first`, which stays empty when the first candidate has no content; testing
  // `first` alone would let the second candidate's text take its place.
  bool firstSeen = false;
  for (const QJsonValue& candidate : candidates.toArray()) {
    if (!candidate.isObject()) return bad;
    const QJsonValue c = candidate.toObject().value(QStringLiteral("content"));
    std::optional<QString> text;
    if (!c.isUndefined() && !c.isNull()) {
      text = joinedParts(c);
      if (!text) return bad;
    }
    if (!firstSeen) {
      first = text;
      firstSeen = true;
    }
  }
  if (!first) return bad;
  if (Text::trimmedWithLineBreaks(*first).isEmpty()) return AIReformatError::of(Kind::emptyResult);
  return *first;
}

}  // namespace GeminiWire
