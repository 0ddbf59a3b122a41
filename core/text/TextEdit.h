#pragma once

#include <QString>

// A span of a text in UTF-16 code units, as the editor's text storage counts them.
struct TextRange {
  qsizetype location = 0;
  qsizetype length = 0;

  qsizetype end() const { return location + length; }
  bool isEmpty() const { return length == 0; }
  bool operator==(const TextRange&) const = default;
};

// One change the core hands to the editor: replace `range` of the current text by
// `replacement`, then set `selection` (a range in the text after the change). The core's
// editing functions compute these and never change a text themselves.
struct TextEdit {
  TextRange range;
  QString replacement;
  TextRange selection;

  // Changes no text, only puts the caret at `offset`.
  static TextEdit moveCursor(qsizetype offset);

  bool isSelectionOnly() const { return range.length == 0 && replacement.isEmpty(); }

  // `text` with `range` replaced by `replacement`; the selection plays no part. A range
  // reaching outside the text is clamped to it.
  QString applied(const QString& text) const;

  bool operator==(const TextEdit&) const = default;
};
