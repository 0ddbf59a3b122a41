#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/vault/Todo.h"

// The checkbox syntax of todo files: "- [ ]" or "- [x]", an optional leading "🔥", the
// words, and the dated tokens "➕" (created), "⏳" (snoozed until) and "✅" (completed).
namespace TodoLineParser {

// Dates in todo lines and the daily reset's day key: POSIX locale, current time zone.
inline constexpr const char* datePattern = "yyyy-MM-dd";

// The calendar day of a moment in the current time zone, as "yyyy-MM-dd".
QString formatDay(const QDateTime& moment);
// Start of that day in the current time zone; nullopt for anything but a real day.
std::optional<QDateTime> parseDay(const QString& text);

// A checkbox followed by a space, or a bare checkbox; leading blanks do not matter.
bool isTodoLine(const QString& line);

// The line read into a todo (no project, source "/dev/null", rawLine = line as given);
// nullopt when it does not start with a checkbox. One trailing carriage return (a CRLF
// file) is not part of the todo.
std::optional<Todo> parse(const QString& line);

// The normalised line of a todo: no indentation, lower-case "x", tokens behind the text.
QString serialize(const Todo& todo);

// Takes the first occurrence of `glyph` and the date after it out of `text`. When no
// valid date follows that first occurrence, the text comes back unchanged and `date` is
// left alone.
QString extractToken(const QString& glyph, const QString& text, std::optional<QDateTime>& date);

}  // namespace TodoLineParser
