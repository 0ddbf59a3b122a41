/*
 * Translates a Moment-style format into a UTS #35 pattern in one pass from left to right. Each
 * position is tried as a bracketed literal, then against the token table, then as one code point.
 * Literal text gathers in a buffer, which is written out quoted before the next token or
 * non-letter and at the end.
 */
#include "core/text/MomentFormat.h"

#include "core/text/Text.h"

namespace MomentFormat {

// The first match wins, so longer tokens stand before their prefixes: with "D" ahead of "Do", "Do"
// would give "d'o'" instead of "d.".
const QList<Token>& tokens() {
  static const QList<Token> table = {
      {"YYYY", "yyyy"}, {"YY", "yy"},     {"MMMM", "MMMM"}, {"MMM", "MMM"}, {"MM", "MM"},
      {"M", "M"},       {"dddd", "EEEE"}, {"ddd", "EEE"},   {"Do", "d."},   {"DD", "dd"},
      {"D", "d"},       {"HH", "HH"},     {"H", "H"},       {"hh", "hh"},   {"h", "h"},
      {"mm", "mm"},     {"m", "m"},       {"ss", "ss"},     {"s", "s"},     {"A", "a"},
      {"ww", "ww"},     {"w", "w"},       {"E", "e"},
  };
  return table;
}

QString toDateFormat(const QString& format) {
  static const QString apostrophe = QStringLiteral("'");
  static const QString twoApostrophes = QStringLiteral("''");
  QString out;
  QString literal;
  // Neighbouring literals share one pair of quotes: "[a]b" gives "'ab'", while "'a''b'" would read
  // as a'b.
  auto flush = [&] {
    if (literal.isEmpty()) return;
    out += apostrophe;
    out += QString(literal).replace(apostrophe, twoApostrophes);
    out += apostrophe;
    literal.clear();
  };

  const qsizetype size = format.size();
  qsizetype i = 0;
  while (i < size) {
    if (format[i] == u'[') {
      const qsizetype close = format.indexOf(u']', i + 1);
      // Without a closing bracket, "[" falls through and is copied as an ordinary character.
      if (close >= 0) {
        literal += QStringView(format).mid(i + 1, close - i - 1);
        i = close + 1;
        continue;
      }
    }
    const Token* hit = nullptr;
    for (const Token& t : tokens()) {
      if (QStringView(format).mid(i).startsWith(t.moment)) {
        hit = &t;
        break;
      }
    }
    if (hit) {
      flush();
      out += hit->pattern;
      i += hit->moment.size();
      continue;
    }
    // One code point, which may be a surrogate pair.
    qsizetype len = 1;
    char32_t c = format[i].unicode();
    if (format[i].isHighSurrogate() && i + 1 < size && format[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(format[i], format[i + 1]);
      len = 2;
    }
    const QStringView piece = QStringView(format).mid(i, len);
    if (Text::isLetter(c)) {
      literal += piece;
    } else {
      flush();
      if (c == U'\'')
        out += twoApostrophes;
      else
        out += piece;
    }
    i += len;
  }
  flush();
  return out;
}

}  // namespace MomentFormat
