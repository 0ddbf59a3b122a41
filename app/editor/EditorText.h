#pragma once

#include <QString>

// The text the editor's document holds against the note's own text. The document breaks
// blocks at "\r" and U+2029 as well as at "\n", so the view keeps each of them as a
// stand-in character of the same length (positions stay the same); its text comes back
// byte for byte. A note whose every line ends in "\r\n" is edited with "\n" and written
// back with "\r\n".
namespace EditorText {

// Noncharacters, which no note holds; U+FDD0 and U+FDD1 are the document's own frame marks.
inline constexpr QChar carriageReturnStandIn{0xFDE0};
inline constexpr QChar paragraphSeparatorStandIn{0xFDE1};

// The note text in the document's form, and back.
QString toView(const QString& text);
QString fromView(const QString& text);
// Whether the text holds a stand-in character of its own, which the view could not tell
// from a stand-in it made.
bool holdsStandIns(const QString& text);

// Every "\n" has a "\r" before it (and there is at least one).
bool isCrlf(const QString& text);
QString toLf(const QString& text);    // "\r\n" → "\n"
QString toCrlf(const QString& text);  // "\n" → "\r\n"

}  // namespace EditorText
