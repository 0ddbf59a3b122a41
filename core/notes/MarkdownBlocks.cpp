/*
 * Splits a note's lines into code blocks, callouts, tables and headings, lays tables out in even
 * columns, and finds the block or table cell around the caret. Fenced code is worked out first,
 * because a bar, `>` or `#` inside a fence must not start another block. The block scans walk
 * forward with an index and jump past each block they find, so blocks of one kind come out in line
 * order without overlap. No scan result is cached, so line numbers and ranges fit only the text
 * they were read from.
 */
#include "core/notes/MarkdownBlocks.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "core/text/Patterns.h"
#include "core/text/PlainText.h"
#include "core/text/Text.h"

namespace MarkdownBlocks {
namespace {

// The leading run of user-perceived characters of `s` that are exactly `c`:
// its length in characters and in UTF-16 units.
struct Run {
  int count = 0;
  qsizetype units = 0;
};

// Steps by grapheme boundaries, so a mark with a combining accent attached ends the run: `##` plus
// an accent on the second mark counts one. The early return spares building a finder for a line
// that starts with something else.
Run leadingRun(const QString& s, QChar c) {
  Run run;
  if (s.isEmpty() || s.at(0) != c) return run;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  qsizetype pos = 0;
  while (pos < s.size()) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0 || next - pos != 1 || s.at(pos) != c) break;
    ++run.count;
    pos = next;
  }
  run.units = pos;
  return run;
}

struct Fence {
  QChar character;
  int run = 0;
  QString info;
};

// Reads opening and closing fences alike; codeBlocks tells them apart. The line `~~~~ cpp x` gives
// the character `~`, a run of 4 and the info `cpp x`.
std::optional<Fence> fence(const QString& line) {
  QString rest = line.mid(Text::leadingBlankCount(line));
  // A note with CRLF line ends keeps the carriage return in every line; as part of the
  // info it would keep every fence of such a note open to the end of the note.
  if (rest.endsWith(u'\r')) rest.chop(1);
  if (rest.isEmpty()) return std::nullopt;
  const QChar c = rest.at(0);
  if (c != u'`' && c != u'~') return std::nullopt;
  const Run run = leadingRun(rest, c);
  if (run.count < 3) return std::nullopt;
  Fence result{c, run.count, Text::trimmed(QStringView(rest).mid(run.units))};
  // A further backtick means inline code on a single line, such as ```a```, which must not open a
  // block. Tilde fences have no such limit.
  if (c == u'`' && result.info.contains(u'`')) return std::nullopt;
  return result;
}

bool isQuoteLine(const QString& line) {
  const qsizetype i = Text::leadingBlankCount(line);
  return i < line.size() && line.at(i) == u'>';
}

// The size test rules out a lone bar and keeps at(1) in range. A bar with a combining mark has two
// units but is one character, so the grapheme count decides there.
bool isRowLine(const QString& line) {
  const QString trimmed = Text::trimmed(line);
  if (!trimmed.startsWith(u'|') || trimmed.size() < 2) return false;
  // An ASCII character after the bar is a character of its own.
  return trimmed.at(1).unicode() < 0x80 || Text::graphemeCount(trimmed) >= 2;
}

// One cell without a dash, or with anything besides dashes and colons, rejects the whole line. The
// outer colons choose the alignment: `| :-: | --: | --- |` gives center, right, left, and `:--` is
// left too.
std::optional<QList<Alignment>> separatorAlignments(const QString& line) {
  if (!isRowLine(line)) return std::nullopt;
  QList<Alignment> result;
  for (const QString& cell : cells(line)) {
    if (cell.isEmpty() || !cell.contains(u'-')) return std::nullopt;
    for (QChar c : cell) {
      if (c != u'-' && c != u':') return std::nullopt;
    }
    const bool right = cell.endsWith(u':');
    if (right && cell.startsWith(u':')) {
      result << Alignment::center;
    } else if (right) {
      result << Alignment::right;
    } else {
      result << Alignment::left;
    }
  }
  return result;
}

// An explicit empty set excludes nothing, not even fenced code; only an absent set starts the
// fence scan. kind() hands over the set it already holds to save that scan.
QSet<int> excludedOrFenced(const QStringList& lines, const std::optional<QSet<int>>& excluding) {
  return excluding ? *excluding : fencedLineIndices(lines);
}

// `length` counts characters and can be smaller than cell.size(), so it has to come from the
// caller. When centering, an odd space goes to the right: length 3 in width 6 leaves 3 missing,
// one before and two after. A cell wider than `width` is returned as it is.
QString padded(const QString& cell, int length, int width, Alignment alignment) {
  const int missing = std::max(0, width - length);
  switch (alignment) {
    case Alignment::left:
      return cell + QString(missing, u' ');
    case Alignment::right:
      return QString(missing, u' ') + cell;
    case Alignment::center:
      return QString(missing / 2, u' ') + cell + QString(missing - missing / 2, u' ');
  }
  return cell;
}

QString rowLine(const QStringList& cells) {
  return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

}  // namespace

// --- Code blocks ---------------------------------------------------------------

QList<CodeBlock> codeBlocks(const QStringList& lines) {
  QList<CodeBlock> result;
  const int count = static_cast<int>(lines.size());
  int i = 0;
  while (i < count) {
    const auto open = fence(lines.at(i));
    if (!open) {
      ++i;
      continue;
    }
    // Assumes an unclosed block that reaches the last line; a matching fence further down shortens
    // it.
    CodeBlock block{i, count - 1, {}, false};
    const QStringList words = open->info.split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty()) block.language = words.first();
    for (int j = i + 1; j < count; ++j) {
      const auto close = fence(lines.at(j));
      // A closing fence repeats the opening character at least as often and carries no info. In a
      // block opened with four backticks, a line of three stays content, while a line of five
      // closes it.
      if (close && close->character == open->character && close->run >= open->run &&
          close->info.isEmpty()) {
        block.end = j;
        block.closed = true;
        break;
      }
    }
    result << block;
    // Continuing behind the block keeps its closing fence from being taken for the next opening
    // one.
    i = block.end + 1;
  }
  return result;
}

QSet<int> fencedLineIndices(const QStringList& lines) {
  QSet<int> result;
  for (const CodeBlock& block : codeBlocks(lines)) {
    for (int i = block.start; i <= block.end; ++i) result.insert(i);
  }
  return result;
}

// --- Callouts ------------------------------------------------------------------

QString toRaw(CalloutFamily family) {
  switch (family) {
    case CalloutFamily::note:
      return QStringLiteral("note");
    case CalloutFamily::tip:
      return QStringLiteral("tip");
    case CalloutFamily::question:
      return QStringLiteral("question");
    case CalloutFamily::warning:
      return QStringLiteral("warning");
    case CalloutFamily::danger:
      return QStringLiteral("danger");
    case CalloutFamily::quote:
      return QStringLiteral("quote");
  }
  return {};
}

// Compares exactly, so `Tip` or the alias `hint` gives nothing here. Types as written in a note go
// through family() instead.
std::optional<CalloutFamily> calloutFamilyFromRaw(const QString& raw) {
  for (CalloutFamily family : allCalloutFamilies()) {
    if (toRaw(family) == raw) return family;
  }
  return std::nullopt;
}

const QList<CalloutFamily>& allCalloutFamilies() {
  static const QList<CalloutFamily> all{CalloutFamily::note,     CalloutFamily::tip,
                                        CalloutFamily::question, CalloutFamily::warning,
                                        CalloutFamily::danger,   CalloutFamily::quote};
  return all;
}

CalloutFamily Callout::family() const { return MarkdownBlocks::family(type); }

// Folds the aliases into the six families regardless of case. A type outside the table, `note`
// included, falls back to the note family, so a callout with an unknown type still has one.
CalloutFamily family(const QString& type) {
  static const QHash<QString, CalloutFamily> table = [] {
    QHash<QString, CalloutFamily> t;
    for (const char* name : {"tip", "hint", "important", "success", "check", "done"})
      t.insert(QString::fromLatin1(name), CalloutFamily::tip);
    for (const char* name : {"question", "help", "faq"})
      t.insert(QString::fromLatin1(name), CalloutFamily::question);
    for (const char* name : {"warning", "caution", "attention"})
      t.insert(QString::fromLatin1(name), CalloutFamily::warning);
    for (const char* name : {"danger", "error", "bug", "failure", "fail", "missing"})
      t.insert(QString::fromLatin1(name), CalloutFamily::danger);
    for (const char* name : {"quote", "cite", "example"})
      t.insert(QString::fromLatin1(name), CalloutFamily::quote);
    return t;
  }();
  return table.value(Text::lower(type), CalloutFamily::note);
}

// Takes one line apart: `> [!Warning]- Take care` gives the type `warning` and the title `Take
// care`. The plus or minus behind the bracket is accepted but not kept. A type with digits,
// hyphens or non-ASCII letters does not match.
std::optional<CalloutHeader> calloutHeader(const QString& line) {
  // "(*ANY)" makes every Unicode line break end the line for "." and "$", as the
  // expression's original engine does; a trailing carriage return stays out of the title.
  static const QRegularExpression head(
      QStringLiteral(R"((*ANY)^[ \t]*>[ \t]*\[!([A-Za-z]+)\][+-]?[ \t]*(.*)$)"));
  const QRegularExpressionMatch match = head.match(Patterns::matchable(line));
  if (!match.hasMatch()) return std::nullopt;
  return CalloutHeader{match.captured(1).toLower(), Text::trimmed(match.captured(2))};
}

QList<Callout> callouts(const QStringList& lines, const std::optional<QSet<int>>& excluding) {
  const QSet<int> excluded = excludedOrFenced(lines, excluding);
  const int count = static_cast<int>(lines.size());
  QList<Callout> result;
  int i = 0;
  while (i < count) {
    // Quote lines with no header above them belong to no callout and are stepped over one at a
    // time.
    const auto header = excluded.contains(i) ? std::nullopt : calloutHeader(lines.at(i));
    if (!header) {
      ++i;
      continue;
    }
    int j = i + 1;
    // A new header ends the running callout, so two headers on adjoining lines give two callouts,
    // the first with `end` equal to `start`. An excluded line ends it as well.
    while (j < count && !excluded.contains(j) && isQuoteLine(lines.at(j)) &&
           !calloutHeader(lines.at(j))) {
      ++j;
    }
    result << Callout{i, j - 1, header->type, header->title};
    i = j;
  }
  return result;
}

// --- Tables --------------------------------------------------------------------

QStringList cells(const QString& line) {
  QString body = Text::trimmed(line);
  // The outer bars go first, since they would otherwise produce an empty cell at either end. A
  // last bar written as `\|` is text of the last cell and stays.
  if (body.startsWith(u'|')) body.remove(0, 1);
  if (body.endsWith(u'|') && !body.endsWith(QStringLiteral("\\|"))) body.chop(1);
  QStringList result;
  qsizetype start = 0;
  for (qsizetype i = 0; i < body.size(); ++i) {
    const QChar c = body.at(i);
    // The backslash itself stays in the cell text: `| a \| b | c |` gives `a \| b` and `c`.
    // Table::formatted can therefore write the cells back without creating a new column.
    if (c == u'\\') {
      ++i;  // an escaped character stays in the cell
    } else if (c == u'|') {
      result << Text::trimmed(QStringView(body).mid(start, i - start));
      start = i + 1;
    }
  }
  result << Text::trimmed(QStringView(body).mid(std::min(start, body.size())));
  return result;
}

QList<Table> tables(const QStringList& lines, const std::optional<QSet<int>>& excluding) {
  const QSet<int> excluded = excludedOrFenced(lines, excluding);
  const int count = static_cast<int>(lines.size());
  QList<Table> result;
  int i = 0;
  while (i + 1 < count) {
    std::optional<QList<Alignment>> alignments;
    // A row becomes a header only through the separator right below it. The two may differ in
    // their number of cells, so code using `alignments` must check the index.
    if (!excluded.contains(i) && isRowLine(lines.at(i))) {
      alignments = separatorAlignments(lines.at(i + 1));
    }
    if (!alignments) {
      ++i;
      continue;
    }
    Table table{i, i + 1, cells(lines.at(i)), *alignments, {}};
    int j = i + 2;
    // From here on, any row line counts as body, even one that looks like another separator. The
    // first excluded or other line ends the table; with no body, `end` stays on the separator.
    while (j < count && !excluded.contains(j) && isRowLine(lines.at(j))) {
      table.rows << cells(lines.at(j));
      table.end = j;
      ++j;
    }
    result << table;
    i = table.end + 1;
  }
  return result;
}

// Looks at header and body rows only, so surplus separator cells add no column.
int Table::columnCount() const {
  qsizetype n = header.size();
  for (const QStringList& row : rows) n = std::max(n, row.size());
  return static_cast<int>(n);
}

// Gives one line for each line of a table read by tables(), so the result can replace `start` to
// `end` one for one. Indentation before the first bar is not carried over.
QStringList Table::formatted() const {
  const int n = columnCount();
  QList<QStringList> all{header};
  all += rows;
  // Short rows get empty cells up to the common count; the at(c) calls below rely on it.
  for (QStringList& row : all) {
    while (row.size() < n) row << QString();
  }
  // Each cell's length in characters, counted once.
  QList<QList<int>> lengths;
  lengths.reserve(all.size());
  // Three is the least width at which a centered separator, `:-:`, still has its dash; the `w - 2`
  // below depends on it.
  QList<int> widths(n, 3);
  for (const QStringList& row : all) {
    QList<int>& rowLengths = lengths.emplace_back(n);
    for (int c = 0; c < n; ++c) {
      rowLengths[c] = Text::graphemeCount(row.at(c));
      widths[c] = std::max(widths[c], rowLengths[c]);
    }
  }
  // Columns beyond the separator's cells are laid out to the left.
  auto alignmentOf = [this](int c) {
    return c < alignments.size() ? alignments.at(c) : Alignment::left;
  };
  auto format = [&](qsizetype r) {
    QStringList padded_;
    for (int c = 0; c < n; ++c)
      padded_ << padded(all.at(r).at(c), lengths.at(r).at(c), widths.at(c), alignmentOf(c));
    return rowLine(padded_);
  };
  QStringList separator;
  for (int c = 0; c < n; ++c) {
    const int w = widths.at(c);
    switch (alignmentOf(c)) {
      case Alignment::left:
        separator << QString(w, u'-');
        break;
      case Alignment::center:
        separator << u':' + QString(w - 2, u'-') + u':';
        break;
      case Alignment::right:
        separator << QString(w - 1, u'-') + u':';
        break;
    }
  }
  QStringList result{format(0), rowLine(separator)};
  for (qsizetype r = 1; r < all.size(); ++r) result << format(r);
  return result;
}

// --- Headings and inline code --------------------------------------------------

QList<Heading> headings(const QStringList& lines) {
  const QSet<int> fenced = fencedLineIndices(lines);
  QList<Heading> result;
  for (int i = 0; i < lines.size(); ++i) {
    if (fenced.contains(i)) continue;
    const QString& line = lines.at(i);
    // Only tabs may stand before the marks; after a leading space the run below is empty and the
    // line is no heading.
    qsizetype tabs = 0;
    while (tabs < line.size() && line.at(tabs) == u'\t') ++tabs;
    const QString rest = line.mid(tabs);
    const Run marks = leadingRun(rest, u'#');
    // Four or more marks give no heading at all rather than one of level 3, and the space test
    // keeps `#tag` out.
    if (marks.count < 1 || marks.count > 3) continue;
    if (marks.units >= rest.size() || rest.at(marks.units) != u' ') continue;
    const QString text = Text::trimmed(QStringView(rest).mid(marks.units + 1));
    if (text.isEmpty()) continue;
    result << Heading{marks.count, MainBoard::displayText(text), i};
  }
  return result;
}

QList<TextRange> inlineCodeRanges(const QString& text) {
  QList<TextRange> result;
  if (!text.contains(u'`')) return result;
  // Turns the half-open span into start and length: in `a ``b`` c` with single backticks, from 2
  // and to 5 become the range 2, 3.
  forEachInlineCode(QStringView(text), [&](qsizetype from, qsizetype to) {
    result << TextRange{from, to - from};
  });
  return result;
}

// An offset just behind a line feed already belongs to the next line: in `ab`, line feed, `cd`,
// offset 2 gives 0 and offset 3 gives 1.
int lineIndex(const QString& text, qsizetype offset) {
  const qsizetype end = std::clamp<qsizetype>(offset, 0, text.size());
  return static_cast<int>(QStringView(text).left(end).count(u'\n'));
}

// --- Caret questions -----------------------------------------------------------

std::optional<BlockKind> kind(int index, const QStringList& lines) {
  const QSet<int> fenced = fencedLineIndices(lines);
  if (fenced.contains(index)) return BlockKind::code;
  if (index < 0 || index >= lines.size()) return std::nullopt;
  const QString& line = lines.at(index);
  if (isQuoteLine(line)) {
    for (const Callout& callout : callouts(lines, fenced)) {
      if (callout.start <= index && index <= callout.end) return BlockKind::callout;
    }
  }
  if (!isRowLine(line)) return std::nullopt;
  for (const Table& table : tables(lines, fenced)) {
    if (table.start <= index && index <= table.end) return BlockKind::table;
  }
  return std::nullopt;
}

// Finds the caret's table and cell, then steps one cell on or back, moving to the neighbouring row
// at a row's edge. Outside a table, or past its first or last cell, the result is nothing.
std::optional<TextRange> tableCell(const QString& text, qsizetype caret, bool forward) {
  const QStringList lines = Text::splitLines(text);
  const int caretLine = lineIndex(text, caret);
  if (kind(caretLine, lines) != BlockKind::table) return std::nullopt;
  std::optional<Table> table;
  for (const Table& t : tables(lines, fencedLineIndices(lines))) {
    if (t.start <= caretLine && caretLine <= t.end) table = t;
  }
  if (!table) return std::nullopt;

  QList<int> rows{table->start};
  for (int r = table->start + 2; r <= table->end; ++r) rows << r;
  // `rows` leaves out the separator, so a caret there is treated as in the header row. It lies
  // behind all header cells, so the search below settles on the last one, and a forward step leads
  // to the first body row.
  const qsizetype current = caretLine == table->start + 1 ? 0 : rows.indexOf(caretLine);

  QList<qsizetype> starts;
  qsizetype offset = 0;
  for (const QString& line : lines) {
    starts << offset;
    // The extra one is the line feed that splitting removed; without it, the ranges would drift by
    // one unit per line.
    offset += line.size() + 1;
  }

  // Works on the raw line instead of cells(), because the result needs positions in the text.
  // Escaped bars are skipped in the same way, and each range covers the content between two bars
  // without its surrounding spaces.
  auto cellsOf = [&](int row) {
    const QString& line = lines.at(row);
    QList<qsizetype> pipes;
    for (qsizetype i = 0; i < line.size(); ++i) {
      if (line.at(i) == u'\\') {
        ++i;
      } else if (line.at(i) == u'|') {
        pipes << i;
      }
    }
    QList<TextRange> result;
    for (qsizetype p = 0; p + 1 < pipes.size(); ++p) {
      const qsizetype a = pipes.at(p);
      const qsizetype b = pipes.at(p + 1);
      qsizetype s = a + 1;
      while (s < b && line.at(s) == u' ') ++s;
      qsizetype e = b;
      while (e > s && line.at(e - 1) == u' ') --e;
      // A blank cell gives an empty range one space behind its bar, or directly behind it when
      // there is no room: bars at 0 and 4 give position 2, bars at 0 and 1 give 1.
      if (s == e) s = e = std::min(a + 2, b);
      result << TextRange{starts.at(row) + s, e - s};
    }
    return result;
  };

  const QList<TextRange> here = cellsOf(rows.at(current));
  // Picks the first cell whose end, plus one position, reaches the caret; past them all it stays
  // with the last. In `| a | bc |`, caret 4 is still in `a` (2 + 1 + 1), and caret 5 falls to
  // `bc`. With no cells the index is -1, which the steps below send to the next or previous row.
  qsizetype cell = here.size() - 1;
  for (qsizetype c = 0; c < here.size(); ++c) {
    if (here.at(c).location + here.at(c).length + 1 >= caret) {
      cell = c;
      break;
    }
  }
  if (forward) {
    if (cell >= 0 && cell + 1 < here.size()) return here.at(cell + 1);
    if (current + 1 >= rows.size()) return std::nullopt;
    const QList<TextRange> next = cellsOf(rows.at(current + 1));
    if (next.isEmpty()) return std::nullopt;
    return next.first();
  }
  if (cell > 0) return here.at(cell - 1);
  if (current == 0) return std::nullopt;
  const QList<TextRange> previous = cellsOf(rows.at(current - 1));
  if (previous.isEmpty()) return std::nullopt;
  return previous.last();
}

}  // namespace MarkdownBlocks
