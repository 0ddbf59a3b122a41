#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

#include "core/ai/AIReformatError.h"

// The records of the Gemini generate-content API as this program speaks them: the request
// body it sends and the reading of the answer. No network here; the service sends.
namespace GeminiWire {

inline const QString model = QStringLiteral("gemini-2.5-flash");
// The request path below the service's base address.
QString path();

// {"system_instruction":{"parts":[{"text":…}]},"contents":[{"parts":[{"text":…}]}],
//  "generationConfig":{"temperature":0.2}}, compact, in this key order.
QByteArray requestBody(const QString& instructions, const QString& prompt);

// The error an HTTP status other than 200 stands for; none for 200.
std::optional<AIReformatError> errorForStatus(int status);

// The text of a 200 answer: the parts of the first candidate joined with nothing between
// them, untrimmed. A body that is not a well-formed answer, or has no first candidate with
// content, gives badResponse; a blank text gives emptyResult.
std::variant<QString, AIReformatError> parseResponse(const QByteArray& body);

}  // namespace GeminiWire
