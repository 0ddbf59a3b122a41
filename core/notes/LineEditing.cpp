/*
 * Computes the edits behind list-aware Return, Backspace and line moves, and converts the keyboard
 * switches to and from JSON. Each editing function checks that the selection fits the text, finds
 * the line around the caret with line(), and returns a range to replace, its new text and the new
 * selection; the text itself is never changed here. newline() asks the block scanner about code,
 * callouts and tables before it applies the marker and indentation rules, so a block's own rule
 * wins. No state is kept between calls.
 */
#include "core/notes/LineEditing.h"

#include <QJsonDocument>
#include <algorithm>

#include "core/notes/MarkdownBlocks.h"
#include "core/text/Text.h"

// --- EditorKeyboardOptions -------------------------------------------------------

namespace {

struct Switch {
  const char* key;
  bool EditorKeyboardOptions::*field;
};

// Reading and writing both run over this table. A switch left out of it is neither written nor
// read back, and falls back to its default after a round trip.
const Switch kSwitches[] = {
    {"smartNewline", &EditorKeyboardOptions::smartNewline},
    {"smartBackspace", &EditorKeyboardOptions::smartBackspace},
    {"moveLines", &EditorKeyboardOptions::moveLines},
    {"statusShortcuts", &EditorKeyboardOptions::statusShortcuts},
    {"indentShortcuts", &EditorKeyboardOptions::indentShortcuts},
    {"wrapWord", &EditorKeyboardOptions::wrapWord},
};

}  // namespace

QJsonObject EditorKeyboardOptions::toJson() const {
  QJsonObject object;
  for (const Switch& s : kSwitches) object.insert(QLatin1String(s.key), this->*s.field);
  return object;
}

QByteArray EditorKeyboardOptions::toJsonData() const {
  return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<EditorKeyboardOptions> EditorKeyboardOptions::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  EditorKeyboardOptions options;
  for (const Switch& s : kSwitches) {
    const QJsonValue member = object.value(QLatin1String(s.key));
    if (member.isUndefined() || member.isNull()) continue;
    if (!member.isBool()) return std::nullopt;
    options.*s.field = member.toBool();
  }
  return options;
}

std::optional<EditorKeyboardOptions> EditorKeyboardOptions::fromJsonData(const QByteArray& data) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  return fromJson(document.object());
}

// --- LineEditing -----------------------------------------------------------------

namespace LineEditing {
namespace {

bool isBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar(0x2028) || c == QChar(0x2029);
}

qsizetype len(const QString& s) { return s.size(); }

bool selectionFits(const QString& text, TextRange selection) {
  return selection.location >= 0 && selection.length >= 0 && selection.end() <= text.size();
}

TextEdit insertAt(TextRange selection, const QString& insertion) {
  return TextEdit{selection, insertion, TextRange{selection.location + len(insertion), 0}};
}

TextEdit replaceContent(const Line& line, const QString& content) {
  return TextEdit{TextRange{line.start, line.contentsEnd - line.start}, content,
                  TextRange{line.start + len(content), 0}};
}

// Spares the line split and fence scan for text without such a run. A hit proves nothing yet, as
// the run may sit in the middle of a line.
bool mayHoldFences(const QString& text) {
  return text.contains(QStringLiteral("```")) || text.contains(QStringLiteral("~~~"));
}

// Nothing means that no block rule applies; newline() then goes on with its marker and indentation
// rules.
std::optional<TextEdit> blockNewline(const QString& text, TextRange selection, const Line& line,
                                     const QString& rest) {
  const QStringList lines = Text::splitLines(text);
  const int index = MarkdownBlocks::lineIndex(text, selection.location);
  const auto kind = MarkdownBlocks::kind(index, lines);
  if (!kind) return std::nullopt;
  switch (*kind) {
    case MarkdownBlocks::BlockKind::code:
      return insertAt(selection, u'\n' + line.indent);
    case MarkdownBlocks::BlockKind::callout: {
      qsizetype i = 0;
      while (i < rest.size() && (rest.at(i) == u'>' || rest.at(i) == u' ')) ++i;
      const QString body = Text::trimmed(QStringView(rest).mid(i));
      // Return on an empty callout line ends the callout: a line holding just "> " shrinks to its
      // indentation. The header line is exempt.
      if (selection.isEmpty() && body.isEmpty() && !MarkdownBlocks::calloutHeader(line.text)) {
        return replaceContent(line, line.indent);
      }
      return insertAt(selection, u'\n' + line.indent + QStringLiteral("> "));
    }
    case MarkdownBlocks::BlockKind::table: {
      const QStringList cells = MarkdownBlocks::cells(line.text);
      const QString row = u'\n' + line.indent + u'|' +
                          QStringLiteral("  |").repeated(std::max<qsizetype>(1, cells.size()));
      // A row between the header and its separator line would end the table: on the
      // header the new row goes below the separator.
      const QList<MarkdownBlocks::Table> tables = MarkdownBlocks::tables(lines);
      const bool header = std::any_of(tables.begin(), tables.end(),
                                      [&](const auto& t) { return t.start == index; });
      qsizetype after = line.contentsEnd;
      if (header) {
        // Searches for a line feed alone because the block scanner splits there only. If there is
        // none, lf is -1 and line() answers for offset 0, the first line; the test of lf below
        // discards that answer.
        const qsizetype lf = text.indexOf(u'\n', selection.location);
        const std::optional<Line> separator = LineEditing::line(text, lf + 1);
        if (lf >= 0 && separator) after = separator->contentsEnd;
      } else {
        const bool allEmpty =
            std::all_of(cells.begin(), cells.end(), [](const QString& c) { return c.isEmpty(); });
        // An empty row ends the table by becoming an empty line. The first two lines of the text
        // are left out, as a body row has a header and a separator above it.
        if (allEmpty && selection.isEmpty() && index >= 2) return replaceContent(line, QString());
      }
      // The caret lands between the two spaces of the first cell: past the line feed, the
      // indentation, the bar and one space. With after = 20 and no indentation it goes to 23.
      return TextEdit{TextRange{after, 0}, row, TextRange{after + 1 + len(line.indent) + 2, 0}};
    }
  }
  return std::nullopt;
}

bool isRule(const QString& rest) {
  const QString trimmed = Text::trimmed(rest);
  return Text::graphemeCount(trimmed) > 2 &&
         std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == u'-'; });
}

}  // namespace

std::optional<Line> line(const QString& text, qsizetype offset) {
  if (offset < 0 || offset > text.size()) return std::nullopt;
  qsizetype start = offset;
  while (start > 0) {
    const QChar c = text.at(start - 1);
    // The carriage return of a CRLF split by the offset belongs to this line's break.
    const bool splitCrlf = c == u'\r' && start < text.size() && text.at(start) == u'\n';
    if (isBreak(c) && !splitCrlf) break;
    --start;
  }
  qsizetype contentsEnd = start;
  while (contentsEnd < text.size() && !isBreak(text.at(contentsEnd))) ++contentsEnd;
  qsizetype end = contentsEnd;
  if (end < text.size()) {
    const bool crlf = text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n';
    end += crlf ? 2 : 1;
  }
  Line result{start, contentsEnd, end, text.mid(start, contentsEnd - start), {}};
  result.indent = result.text.left(Text::leadingBlankCount(result.text));
  return result;
}

// Six spaces become two, while three spaces and a tab become just the tab.
QString outdented(const QString& indent) {
  if (indent.startsWith(u'\t')) return indent.mid(1);
  if (indent.startsWith(QStringLiteral("    "))) return indent.mid(4);
  qsizetype i = 0;
  while (i < indent.size() && indent.at(i) == u' ') ++i;
  return indent.mid(i);
}

std::optional<TextEdit> newline(const QString& text, TextRange selection, const MarkerSet& set) {
  if (!selectionFits(text, selection)) return std::nullopt;
  const qsizetype caret = selection.location;
  const auto current = line(text, caret);
  if (!current) return std::nullopt;
  const QString rest = current->text.mid(len(current->indent));

  // Block rules come first, so that a line of code that happens to start with a marker glyph does
  // not start a list item on Return.
  if (mayHoldFences(text) || rest.startsWith(u'>') || rest.startsWith(u'|')) {
    if (auto edit = blockNewline(text, selection, *current, rest)) return edit;
  }
  if (rest.startsWith(u'#')) return std::nullopt;
  if (isRule(rest)) return std::nullopt;
  if (rest.startsWith(u'▸') || rest.startsWith(u'▾')) {
    return insertAt(selection, u'\n' + current->indent + u'\t' + set.bullet + u' ');
  }

  if (const auto marker = LineMarkers::marker(current->text)) {
    const QString& m = marker->glyph;
    const qsizetype glyphEnd = len(current->indent) + len(m);  // within the line
    const QString afterGlyph = current->text.mid(glyphEnd);
    const qsizetype contentStart =
        current->start + glyphEnd + (afterGlyph.startsWith(u' ') ? 1 : 0);
    const bool emptyItem =
        std::all_of(afterGlyph.begin(), afterGlyph.end(), [](QChar c) { return Text::isBlank(c); });
    // Return on an item without text climbs one level and keeps its glyph; at the outermost level
    // it clears the line, which ends the list.
    if (emptyItem && selection.isEmpty()) {
      if (!current->indent.isEmpty()) {
        return replaceContent(*current, outdented(current->indent) + m + u' ');
      }
      return replaceContent(*current, QString());
    }
    const auto role = LineMarkers::role(m);
    const QString glyph = role && isCompleted(*role) ? set.bullet : m;
    const QString prefix = current->indent + glyph + u' ';
    if (!selection.isEmpty() || caret >= contentStart) {
      // Spaces behind the split point are swallowed, since the prefix brings its own. In "→ a b"
      // with the caret at 3 the range is 3 to 4, the lines become "→ a" and "→ b", and the caret
      // goes to 6.
      qsizetype end = selection.end();
      while (end < current->contentsEnd && text.at(end) == u' ') ++end;
      const QString insertion = u'\n' + prefix;
      return TextEdit{TextRange{caret, end - caret}, insertion,
                      TextRange{caret + len(insertion), 0}};
    }
    // The caret stands before the item's text, so an empty item goes above it and the caret keeps
    // its place in the old line.
    const QString insertion = prefix + u'\n';
    return TextEdit{TextRange{current->start, 0}, insertion, TextRange{caret + len(insertion), 0}};
  }

  if (current->indent.isEmpty()) return std::nullopt;
  if (!rest.isEmpty() || !selection.isEmpty()) return insertAt(selection, u'\n' + current->indent);
  return replaceContent(*current, outdented(current->indent));
}

// Removes a marker in one stroke when the caret is directly behind the glyph and its space, or
// behind a glyph that ends the line. The indentation stays: in a line of tab, "→" and space with
// the caret at 3, units 1 to 3 go and the caret lands on 1.
std::optional<TextEdit> deleteBackward(const QString& text, TextRange selection) {
  if (!selectionFits(text, selection) || !selection.isEmpty()) return std::nullopt;
  const qsizetype caret = selection.location;
  if (mayHoldFences(text)) {
    const QStringList lines = Text::splitLines(text);
    if (MarkdownBlocks::fencedLineIndices(lines).contains(MarkdownBlocks::lineIndex(text, caret))) {
      return std::nullopt;
    }
  }
  const auto current = line(text, caret);
  if (!current) return std::nullopt;
  const auto marker = LineMarkers::marker(current->text);
  if (!marker) return std::nullopt;
  const qsizetype s = current->start + len(current->indent);
  const qsizetype e = s + len(marker->glyph);
  const bool afterGlyphAndSpace = caret == e + 1 && e < current->contentsEnd && text.at(e) == u' ';
  const bool glyphEndsLine = caret == e && e == current->contentsEnd;
  if (!afterGlyphAndSpace && !glyphEndsLine) return std::nullopt;
  return TextEdit{TextRange{s, caret - s}, QString(), TextRange{s, 0}};
}

std::optional<TextEdit> moveLines(const QString& text, TextRange selection, bool up) {
  if (!selectionFits(text, selection)) return std::nullopt;
  const auto first = line(text, selection.location);
  // A selection that ends at the start of a line does not take that line along, so the last
  // selected unit decides.
  const auto last = line(text, selection.isEmpty() ? selection.location : selection.end() - 1);
  if (!first || !last) return std::nullopt;
  const qsizetype blockStart = first->start;
  const qsizetype blockEnd = last->end;
  // Only an empty text or the empty line after a final break gets here.
  if (blockStart == blockEnd) return std::nullopt;
  QString block = text.mid(blockStart, blockEnd - blockStart);

  if (up) {
    if (blockStart == 0) return std::nullopt;
    const auto above = line(text, blockStart - 1);
    QString prev = text.mid(above->start, blockStart - above->start);
    // Taken before prev loses its break: the block moves up by the full old length of the line
    // above.
    const qsizetype shift = len(prev);
    // A last line without a break takes the break of the line it swaps with. Any
    // platform break counts, and the whole break moves: testing for a line feed
    // alone would glue two lines of a CR or U+2028 text together.
    if (last->end == last->contentsEnd) {
      const qsizetype breakLength = above->end - above->contentsEnd;
      block += prev.right(breakLength);
      prev.chop(breakLength);
    }
    return TextEdit{TextRange{above->start, blockEnd - above->start}, block + prev,
                    TextRange{selection.location - shift, selection.length}};
  }

  if (blockEnd >= text.size()) return std::nullopt;
  const auto below = line(text, blockEnd);
  QString next = text.mid(blockEnd, below->end - blockEnd);
  // The mirror case: the line below ends the text without a break and takes the block's.
  if (below->end == below->contentsEnd) {
    const qsizetype breakLength = last->end - last->contentsEnd;
    next += block.right(breakLength);
    block.chop(breakLength);
  }
  const QString replacement = next + block;
  const qsizetype start = selection.location + len(next);
  // Once the block has given up its break, a selection that included it would reach past the new
  // text. For "a\nb" with units 0 to 2 selected, start is 2 and the end is cut from 4 to 3.
  const qsizetype end = std::min(selection.end() + len(next), blockStart + len(replacement));
  return TextEdit{TextRange{blockStart, below->end - blockStart}, replacement,
                  TextRange{start, std::max<qsizetype>(0, end - start)}};
}

}  // namespace LineEditing
