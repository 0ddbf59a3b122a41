/*
 * Computes the edit that switches a Markdown style on or off; the note text is passed in as const
 * and the result is a TextEdit holding a range, its replacement and the selection afterwards.
 * InlineStyle::toggle checks the selection and hands an empty one to toggleAtCaret, any other to
 * toggleSelection. The latter cuts the selection into pieces per line, lets styled judge each
 * piece by the patterns matched over its paragraph, and rewrites a copy of the touched lines. The
 * patterns are function-local statics shared by all calls; positions are UTF-16 indexes into the
 * whole text.
 */
#include "core/notes/InlineStyle.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "core/text/Patterns.h"
#include "core/text/Text.h"

namespace {

QRegularExpression compiled(const QString& pattern) {
  QRegularExpression re(pattern);
  re.optimize();  // compile now, so that threads afterwards only read it
  return re;
}

// Line and paragraph ends as the editor's text system sees them: LF, CR, CRLF, NEL and
// the paragraph separator end both; the line separator ends a line only.
bool endsParagraph(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar(0x2029);
}

// Because the line separator counts here but not in endsParagraph, a selection is cut at it while
// the patterns still search the text on both sides of it.
bool endsLine(QChar c) { return endsParagraph(c) || c == QChar(0x2028); }

struct LineBounds {
  qsizetype start = 0;
  qsizetype contentsEnd = 0;  // before the line break
  qsizetype end = 0;          // after the line break
};

// The whole lines (or paragraphs) that `range` touches.
LineBounds lineBounds(const QString& text, TextRange range, bool paragraphs) {
  const auto isBreak = [&](qsizetype i) {
    return paragraphs ? endsParagraph(text[i]) : endsLine(text[i]);
  };
  // A position on the LF of a CRLF belongs to the line that the pair ends.
  const auto insideCrLf = [&](qsizetype i) {
    return i > 0 && i < text.size() && text[i] == u'\n' && text[i - 1] == u'\r';
  };
  const qsizetype size = text.size();
  qsizetype start = std::clamp<qsizetype>(range.location, 0, size);
  // Without this step the backward scan would stop at once on the CR. In "ab\r\ncd" position 3
  // moves to 2 and the line becomes start 0, contentsEnd 2, end 4.
  if (insideCrLf(start)) --start;
  while (start > 0 && !isBreak(start - 1)) --start;

  // The last character inside the range decides, so a range that ends just after a line break does
  // not pull in the next line: {0, 3} in "ab\ncd" gives end 3.
  qsizetype last = range.length > 0 ? range.end() - 1 : range.location;
  last = std::clamp<qsizetype>(last, 0, size);
  if (insideCrLf(last)) --last;
  qsizetype contentsEnd = last;
  while (contentsEnd < size && !isBreak(contentsEnd)) ++contentsEnd;
  qsizetype end = contentsEnd;
  // At the end of the text there is no break to skip, and end stays equal to contentsEnd.
  if (end < size) {
    end += (text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ? 2 : 1;
  }
  return {start, contentsEnd, end};
}

TextRange paragraphRange(const QString& text, TextRange range) {
  const LineBounds b = lineBounds(text, range, true);
  return {b.start, b.end - b.start};
}

// Needs i below the text size. A surrogate without its partner comes back as its own code unit.
char32_t codePointAt(const QString& text, qsizetype i) {
  const QChar c = text[i];
  if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
    return QChar::surrogateToUcs4(c, text[i + 1]);
  }
  return c.unicode();
}

struct Span {
  TextRange whole;
  TextRange inner;  // group 1
};

QList<Span> matches(const QRegularExpression& re, const QString& text, TextRange within) {
  QList<Span> result;
  // Matching the paragraph on its own keeps look-arounds from seeing past its ends.
  QRegularExpressionMatchIterator it =
      re.globalMatch(Patterns::matchable(text.mid(within.location, within.length)));
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    // Match offsets count from the start of the paragraph; adding within.location makes them
    // positions in the whole text, which holds only while the matched string keeps the slice's
    // length.
    result.append(Span{{within.location + m.capturedStart(0), m.capturedLength(0)},
                       {within.location + m.capturedStart(1), m.capturedLength(1)}});
  }
  return result;
}

bool usesBoldItalic(InlineStyle style) {
  return style == InlineStyle::bold || style == InlineStyle::italic;
}

QList<Span> spans(InlineStyle style, const QString& text, TextRange paragraph) {
  QList<Span> result = matches(style.regex(), text, paragraph);
  // The bold and italic patterns do not match text in three asterisks, so those spans are added
  // from the shared pattern.
  if (usesBoldItalic(style)) result += matches(InlineStyle::boldItalicRegex(), text, paragraph);
  return result;
}

// The letters and numbers around `at`, whole characters only.
std::optional<TextRange> wordRange(const QString& text, qsizetype at) {
  if (at < 0 || at > text.size()) return std::nullopt;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(at);
  // A caret between a base letter and its combining accent is in no word, since marks put there
  // would tear the character apart.
  if (!finder.isAtBoundary()) return std::nullopt;
  const auto isWordCharacter = [&](qsizetype i) {
    // A cluster is judged by its first code point, so a letter followed by combining accents still
    // counts as a letter.
    const char32_t c = codePointAt(text, i);
    return Text::isLetter(c) || Text::isNumber(c);
  };
  qsizetype start = at;
  while (start > 0) {
    finder.setPosition(start);
    const qsizetype previous = finder.toPreviousBoundary();
    if (previous < 0 || !isWordCharacter(previous)) break;
    start = previous;
  }
  qsizetype end = at;
  while (end < text.size()) {
    finder.setPosition(end);
    const qsizetype next = finder.toNextBoundary();
    if (next < 0 || !isWordCharacter(end)) break;
    end = next;
  }
  if (start == end) return std::nullopt;
  return TextRange{start, end - start};
}

// The selection cut at line ends, each piece trimmed of blanks; blank pieces dropped.
QList<TextRange> segments(const QString& text, TextRange selection) {
  QList<TextRange> result;
  const qsizetype selectionEnd = selection.end();
  qsizetype pos = selection.location;
  while (pos < selectionEnd) {
    const LineBounds line = lineBounds(text, {pos, 0}, false);
    qsizetype start = pos;
    // When pos lies on the LF of a CRLF, contentsEnd is below pos; end is then less than start and
    // no piece is added.
    qsizetype end = std::min(selectionEnd, line.contentsEnd);
    while (start < end && Text::isBlank(text[start])) ++start;
    while (end > start && Text::isBlank(text[end - 1])) --end;
    if (end > start) result.append(TextRange{start, end - start});
    // Guarantees progress: the loop ends instead of repeating if the line does not reach past pos.
    if (line.end <= pos) break;
    pos = line.end;
  }
  return result;
}

enum class Relation { no, selfMatch, surrounding };

struct Styled {
  Relation relation = Relation::no;
  TextRange inner;  // for selfMatch: what remains without the marks
};

Styled styled(InlineStyle style, TextRange segment, const QString& text) {
  const qsizetype t = style.marker().size();
  // The search covers the paragraph rather than the segment because the marks may lie just outside
  // the selection.
  const TextRange paragraph = paragraphRange(text, segment);
  // The segment with one mark on each side: for bold, "ab" at {2, 2} in "**ab**" widens to {0, 6},
  // which equals the whole match. Near the start of the text the location may be negative and then
  // equals no match.
  const TextRange widened{segment.location - t, segment.length + 2 * t};
  for (const Span& m : matches(style.regex(), text, paragraph)) {
    if (m.whole == segment) return {Relation::selfMatch, m.inner};
    if (m.whole == widened) return {Relation::surrounding, {}};
  }
  if (!usesBoldItalic(style)) return {};
  for (const Span& m : matches(InlineStyle::boldItalicRegex(), text, paragraph)) {
    if (m.inner == segment) return {Relation::surrounding, {}};
    // Taking one style off "***x***" leaves the other one.
    if (m.whole == segment) {
      // For "***x***" at {0, 7}, bold leaves {2, 3}, which is "*x*", and italic leaves {1, 5},
      // which is "**x**".
      return {Relation::selfMatch, {segment.location + t, segment.length - 2 * t}};
    }
  }
  return {};
}

std::optional<TextEdit> toggleAtCaret(InlineStyle style, const QString& text, qsizetype c,
                                      bool wrapWord) {
  const QString m = style.marker();
  const qsizetype t = m.size();
  // An empty pair around the caret is removed, which undoes the insertion at the end of this
  // function: bold at 0 inserts "****" with the caret at 2, and the next toggle deletes {0, 4}.
  // The patterns need at least one character between the marks, so the span search below would not
  // find such a pair.
  if (c >= t && c + t <= text.size() && QStringView(text).mid(c - t, t) == m &&
      QStringView(text).mid(c, t) == m) {
    return TextEdit{{c - t, 2 * t}, QString(), {c - t, 0}};
  }
  for (const Span& span : spans(style, text, paragraphRange(text, {c, 0}))) {
    // Both ends of the inner text count as inside. In "**ab**" a caret at 2, 3 or 4 moves to 6,
    // past the closing mark, and the marks stay.
    if (span.inner.location <= c && c <= span.inner.end()) {
      return TextEdit::moveCursor(span.whole.end());
    }
  }
  if (wrapWord) {
    if (const std::optional<TextRange> word = wordRange(text, c)) {
      // Shifting the caret by the opening mark keeps it at the same letter: bold at 2 in "hello"
      // gives "**hello**" with the caret at 4.
      return TextEdit{*word, m + text.mid(word->location, word->length) + m, {c + t, 0}};
    }
  }
  return TextEdit{{c, 0}, m + m, {c + t, 0}};
}

std::optional<TextEdit> toggleSelection(InlineStyle style, const QString& text,
                                        TextRange selection) {
  const QList<TextRange> pieces = segments(text, selection);
  if (pieces.isEmpty()) return std::nullopt;
  QList<Styled> relations;
  for (const TextRange& piece : pieces) relations.append(styled(style, piece, text));
  // Marks come off only if every piece already has the style; otherwise the pieces lacking it gain
  // marks and the others stay as they are. The early return above matters here, as none_of is true
  // for an empty list.
  const bool removing = std::none_of(relations.begin(), relations.end(),
                                     [](const Styled& s) { return s.relation == Relation::no; });

  const QString m = style.marker();
  const qsizetype t = m.size();
  const LineBounds lines = lineBounds(text, selection, false);
  const TextRange block{lines.start, lines.end - lines.start};
  QString copy = text.mid(block.location, block.length);
  // Sum of the length changes made so far. Pieces keep positions in the original text, so each is
  // moved by this amount to find it in copy. Bold on all of "ab\ncd" turns the first line into
  // "**ab**" and shift into 4, so "cd" is found at 3 + 4 = 7.
  qsizetype shift = 0;
  qsizetype firstStart = 0;
  qsizetype lastEnd = 0;
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const TextRange piece = pieces[i];
    const Styled& relation = relations[i];
    const qsizetype p = piece.location - block.location + shift;
    qsizetype start = p;
    qsizetype length = piece.length;
    if (!removing) {
      if (relation.relation == Relation::no) {
        // The closing mark goes in first; inserting the opening one first would move the end of
        // the piece.
        copy.insert(p + piece.length, m);
        copy.insert(p, m);
        start = p + t;
        shift += 2 * t;
      }
    } else if (relation.relation == Relation::selfMatch) {
      copy.replace(p, piece.length, text.mid(relation.inner.location, relation.inner.length));
      length = relation.inner.length;
      shift += relation.inner.length - piece.length;
    } else {
      // The marks touch the piece on its own line, so p - t is still inside the block. The
      // replacement is read from the unchanged text, where the piece's position is still valid.
      copy.replace(p - t, piece.length + 2 * t, text.mid(piece.location, piece.length));
      start = p - t;
      shift -= 2 * t;
    }
    if (i == 0) firstStart = start;
    lastEnd = start + length;
  }
  // The new selection runs from the first piece's text to the last one's, without the outermost
  // marks but with those in between: "ab\ncd" made bold selects {2, 9}.
  const qsizetype selectionStart = block.location + firstStart;
  return TextEdit{
      block,
      copy,
      {selectionStart, std::max<qsizetype>(0, block.location + lastEnd - selectionStart)}};
}

}  // namespace

QList<InlineStyle> InlineStyle::allCases() { return {bold, italic, highlight, strikethrough}; }

QString InlineStyle::toRaw() const {
  switch (m_value) {
    case bold:
      return QStringLiteral("bold");
    case italic:
      return QStringLiteral("italic");
    case highlight:
      return QStringLiteral("highlight");
    case strikethrough:
      return QStringLiteral("strikethrough");
  }
  return {};
}

std::optional<InlineStyle> InlineStyle::fromRaw(const QString& raw) {
  // The names live in toRaw alone; the comparison is case-sensitive, and a style absent from
  // allCases would not be found.
  for (const InlineStyle style : allCases()) {
    if (style.toRaw() == raw) return style;
  }
  return std::nullopt;
}

QString InlineStyle::marker() const {
  switch (m_value) {
    case bold:
      return QStringLiteral("**");
    case italic:
      return QStringLiteral("*");
    case highlight:
      return QStringLiteral("==");
    case strikethrough:
      return QStringLiteral("~~");
  }
  return {};
}

// Each pattern bars its own mark character and the line feed from the styled text, so a span stays
// within one line feed-delimited line and "**a *b* c**" is no bold match.
const QRegularExpression& InlineStyle::regex() const {
  // The look-arounds keep bold and italic from matching inside a run of three asterisks.
  static const QRegularExpression boldRe =
      compiled(QStringLiteral(R"((?<!\*)\*\*([^*\n]+)\*\*(?!\*))"));
  static const QRegularExpression italicRe =
      compiled(QStringLiteral(R"((?<!\*)\*([^*\n]+)\*(?!\*))"));
  static const QRegularExpression highlightRe = compiled(QStringLiteral(R"(==([^=\n]+)==)"));
  static const QRegularExpression strikeRe = compiled(QStringLiteral(R"(~~([^~\n]+)~~)"));
  switch (m_value) {
    case bold:
      return boldRe;
    case italic:
      return italicRe;
    case highlight:
      return highlightRe;
    case strikethrough:
      return strikeRe;
  }
  return boldRe;
}

const QRegularExpression& InlineStyle::boldItalicRegex() {
  static const QRegularExpression re = compiled(QStringLiteral(R"(\*\*\*([^*\n]+)\*\*\*)"));
  return re;
}

std::optional<TextEdit> InlineStyle::toggle(InlineStyle style, const QString& text,
                                            TextRange selection, bool wrapWord) {
  // The helpers index the text relying on this check. A caret at text.size() passes, so marks can
  // be added at the very end.
  if (selection.location < 0 || selection.length < 0 || selection.end() > text.size()) {
    return std::nullopt;
  }
  if (selection.length == 0) return toggleAtCaret(style, text, selection.location, wrapWord);
  return toggleSelection(style, text, selection);
}
