#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/text/TextEdit.h"

// Block structure of a note over its lines (split at line feeds): fenced code,
// callouts, pipe tables and headings, plus inline code spans and the caret
// questions of the editor. Offsets in whole texts are UTF-16 units; lengths
// inside a line are user-perceived characters.
namespace MarkdownBlocks {

struct CodeBlock {
  int start = 0;  // opening fence line
  int end = 0;    // closing fence line, or the note's last line when unclosed
  QString language;
  bool closed = false;
  bool operator==(const CodeBlock&) const = default;
};

enum class CalloutFamily { note, tip, question, warning, danger, quote };
QString toRaw(CalloutFamily family);
std::optional<CalloutFamily> calloutFamilyFromRaw(const QString& raw);
const QList<CalloutFamily>& allCalloutFamilies();

struct Callout {
  int start = 0;  // header line
  int end = 0;    // last line, inclusive
  QString type;   // lower-cased
  QString title;  // trimmed, may be empty
  CalloutFamily family() const;
  bool operator==(const Callout&) const = default;
};

enum class Alignment { left, center, right };

struct Table {
  int start = 0;  // header line
  int end = 0;    // last body row, or the separator line
  QStringList header;
  QList<Alignment> alignments;  // one per separator cell
  QList<QStringList> rows;      // as written, not padded
  int columnCount() const;
  // Header, separator and body rows, padded to aligned columns.
  QStringList formatted() const;
  bool operator==(const Table&) const = default;
};

enum class BlockKind { code, callout, table };

struct Heading {
  int level = 1;  // 1 to 3
  QString text;   // plain display form
  int line = 0;
  bool operator==(const Heading&) const = default;
};

struct CalloutHeader {
  QString type;   // lower-cased
  QString title;  // trimmed
  bool operator==(const CalloutHeader&) const = default;
};

QList<CodeBlock> codeBlocks(const QStringList& lines);
QSet<int> fencedLineIndices(const QStringList& lines);
// Without an explicit set, fenced lines are excluded.
QList<Callout> callouts(const QStringList& lines,
                        const std::optional<QSet<int>>& excluding = std::nullopt);
CalloutFamily family(const QString& type);
QList<Table> tables(const QStringList& lines,
                    const std::optional<QSet<int>>& excluding = std::nullopt);
QList<Heading> headings(const QStringList& lines);
// Backtick spans of any text, backticks included; spans may cross lines.
QList<TextRange> inlineCodeRanges(const QString& text);

// Calls span(from, to) for each backtick span of the text, in order: a run of backticks up
// to the next run of the same length, [from, to) covering both. The text may be UTF-16 or
// UTF-8 (a backtick is one unit in either), so the index can blank spans in its bytes.
template <typename Units, typename Span>
void forEachInlineCode(const Units& text, Span span) {
  const qsizetype size = text.size();
  auto runAt = [&](qsizetype p) {
    qsizetype e = p;
    while (e < size && text[e] == u'`') ++e;
    return e - p;
  };
  qsizetype pos = 0;
  while (pos < size) {
    if (text[pos] != u'`') {
      ++pos;
      continue;
    }
    const qsizetype k = runAt(pos);
    if (pos + k >= size) break;
    qsizetype scan = pos + k, closeEnd = -1;
    while (scan < size) {
      if (text[scan] != u'`') {
        ++scan;
        continue;
      }
      const qsizetype run = runAt(scan);
      if (run == k) {
        closeEnd = scan + run;
        break;
      }
      scan += run;
    }
    if (closeEnd < 0) {
      pos += k;
      continue;
    }
    span(pos, closeEnd);
    pos = closeEnd;
  }
}
// Number of line feeds before the offset (clamped to the text).
int lineIndex(const QString& text, qsizetype offset);
std::optional<BlockKind> kind(int lineIndex, const QStringList& lines);
// The next (forward) or previous table cell from the caret, as a range of the text.
std::optional<TextRange> tableCell(const QString& text, qsizetype caret, bool forward);
QStringList cells(const QString& line);
std::optional<CalloutHeader> calloutHeader(const QString& line);

}  // namespace MarkdownBlocks
