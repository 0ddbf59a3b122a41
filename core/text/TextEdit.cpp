/*
 * Builds caret-only edits and applies edits to a copy of the text.
 */
#include "core/text/TextEdit.h"

#include <algorithm>

TextEdit TextEdit::moveCursor(qsizetype offset) {
  return TextEdit{TextRange{offset, 0}, QString(), TextRange{offset, 0}};
}

QString TextEdit::applied(const QString& text) const {
  const qsizetype start = std::clamp<qsizetype>(range.location, 0, text.size());
  // Bounded below by start: location 9 in five units appends at 5.
  const qsizetype end = std::clamp<qsizetype>(range.end(), start, text.size());
  QString result = text;
  result.replace(start, end - start, replacement);
  return result;
}
