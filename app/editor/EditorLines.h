#pragma once

#include <QString>
#include <algorithm>

#include "core/text/TextEdit.h"

// Line ranges of the editor's text, split at line feeds as notes are.
namespace EditorLines {

// Start of the line holding the offset.
inline qsizetype lineStart(const QString& text, qsizetype offset) {
  if (offset <= 0) return 0;
  return text.lastIndexOf(u'\n', offset - 1) + 1;
}

// The whole lines a range touches, the last one's line feed included. A non-empty range
// that ends right after a line feed does not touch the line after it.
inline TextRange linesOf(const QString& text, TextRange range) {
  const qsizetype start = lineStart(text, range.location);
  const qsizetype last = range.length > 0 ? range.end() - 1 : range.location;
  const qsizetype feed = last < text.size() ? text.indexOf(u'\n', std::max(last, start)) : -1;
  const qsizetype end = feed < 0 ? text.size() : feed + 1;
  return TextRange{start, std::max<qsizetype>(0, end - start)};
}

// Where a position of the text lies after the range `replaced` was replaced by `length`
// characters: before the range it stays, at or after its end it moves with the text after
// it, and inside it keeps its offset, at most up to the replacement's end.
inline qsizetype mapPosition(qsizetype position, TextRange replaced, qsizetype length) {
  if (position < replaced.location || (position == replaced.location && replaced.length > 0))
    return position;
  if (position >= replaced.end()) return position + length - replaced.length;
  return std::min(position, replaced.location + length);
}

// A selection mapped the same way, both ends.
inline TextRange mapSelection(TextRange selection, TextRange replaced, qsizetype length) {
  const qsizetype start = mapPosition(selection.location, replaced, length);
  const qsizetype end =
      selection.length > 0 ? mapPosition(selection.end(), replaced, length) : start;
  return TextRange{start, std::max<qsizetype>(0, end - start)};
}

}  // namespace EditorLines
