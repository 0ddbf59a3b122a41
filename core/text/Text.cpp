/*
 * Classifies characters, trims and splits text, and derives normalised, case-mapped and folded
 * copies, leaving the input unchanged. ICU supplies the categories and case mapping, Qt the
 * normalisation, grapheme boundaries and collation. The trimming functions build on the character
 * tests, one UTF-16 unit at a time. The only state kept between calls is a pair of collators per
 * thread, which follow the default locale.
 */
#include "core/text/Text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <QCollator>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace Text {

// Tab is a control character by category, so it needs its own test; U+00A0 is a space separator
// and counts.
bool isWhitespace(char32_t c) { return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR; }

bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespaceOrLineBreak(char32_t c) { return isWhitespace(c) || isLineBreak(c); }

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

qsizetype leadingBlankCount(QStringView s) {
  qsizetype i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return i;
}

namespace {

// Whitespace here is BMP-only (tab and Zs), so UTF-16 units can be tested one by one.
template <typename Pred>
QString trimBy(QStringView s, Pred pred, bool start, bool end) {
  // Both loops stop where b meets e, so text that is all whitespace gives an empty string.
  qsizetype b = 0, e = s.size();
  if (start)
    while (b < e && pred(s[b].unicode())) ++b;
  if (end)
    while (e > b && pred(s[e - 1].unicode())) --e;
  return s.mid(b, e - b).toString();
}

}  // namespace

QString trimmed(QStringView s) { return trimBy(s, isWhitespace, true, true); }
QString trimmedStart(QStringView s) { return trimBy(s, isWhitespace, true, false); }
QString trimmedEnd(QStringView s) { return trimBy(s, isWhitespace, false, true); }
QString trimmedWithLineBreaks(QStringView s) {
  return trimBy(s, isWhitespaceOrLineBreak, true, true);
}

// True for an empty line; a carriage return makes a line not blank, as it is no whitespace here.
bool isBlankLine(QStringView s) {
  for (QChar c : s)
    if (!isWhitespace(c.unicode())) return false;
  return true;
}

// Empty parts are kept: "a\n" gives "a" and "", and joinLines restores the text exactly.
QStringList splitLines(const QString& text) { return text.split(u'\n'); }

QString joinLines(const QStringList& lines) { return lines.join(u'\n'); }

QString nfc(const QString& s) { return s.normalized(QString::NormalizationForm_C); }
QString nfd(const QString& s) { return s.normalized(QString::NormalizationForm_D); }

bool equalCanonical(const QString& a, const QString& b) { return a == b || nfc(a) == nfc(b); }

// The plain test does more than save time: "e" + U+0301 starts with "e" as written, but its
// composed form "é" does not.
bool hasPrefixCanonical(const QString& s, const QString& prefix) {
  return s.startsWith(prefix) || nfc(s).startsWith(nfc(prefix));
}

bool hasSuffixCanonical(const QString& s, const QString& suffix) {
  return s.endsWith(suffix) || nfc(s).endsWith(nfc(suffix));
}

namespace {

using CaseFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// The "" passed to ICU selects the root locale, so results do not depend on the user's language.
// If ICU fails, the text comes back unmapped.
QString mapCase(const QString& s, CaseFn fn) {
  if (s.isEmpty()) return s;
  QString out(s.size() + 8, Qt::Uninitialized);
  UErrorCode err = U_ZERO_ERROR;
  const auto* src = reinterpret_cast<const UChar*>(s.utf16());
  int32_t n = fn(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), src, int32_t(s.size()),
                 "", &err);
  // On overflow ICU returns the length it needs, so a second call fits. Nine "ß" upper-cased need
  // 18 units where the first buffer has 17.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(n);
    err = U_ZERO_ERROR;
    n = fn(reinterpret_cast<UChar*>(out.data()), n, src, int32_t(s.size()), "", &err);
  }
  if (U_FAILURE(err)) return s;
  out.resize(n);
  return out;
}

}  // namespace

QString lower(const QString& s) { return mapCase(s, u_strToLower); }
QString upper(const QString& s) { return mapCase(s, u_strToUpper); }

// "É" becomes "E" + U+0301, loses the mark, then folds to "e". Pairs are read as one code point,
// so marks outside the BMP are dropped too.
QString fold(const QString& s) {
  const QString decomposed = nfd(s);
  QString stripped;
  stripped.reserve(decomposed.size());
  for (qsizetype i = 0; i < decomposed.size();) {
    char32_t c = decomposed.at(i).unicode();
    qsizetype len = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < decomposed.size() &&
        decomposed.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1));
      len = 2;
    }
    if (u_charType(UChar32(c)) != U_NON_SPACING_MARK) stripped.append(decomposed.mid(i, len));
    i += len;
  }
  // Text made of marks alone folds to an empty key.
  if (stripped.isEmpty()) return stripped;
  QString folded(stripped.size() + 8, Qt::Uninitialized);
  UErrorCode err = U_ZERO_ERROR;
  const auto* src = reinterpret_cast<const UChar*>(stripped.utf16());
  int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()), src,
                            int32_t(stripped.size()), U_FOLD_CASE_DEFAULT, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    folded.resize(n);
    err = U_ZERO_ERROR;
    n = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), n, src, int32_t(stripped.size()),
                      U_FOLD_CASE_DEFAULT, &err);
  }
  if (U_FAILURE(err)) return nfc(stripped);
  folded.resize(n);
  // Case folding can bring combining marks back (U+0130 folds to "i" + U+0307).
  QString result;
  const QString again = nfd(folded);
  result.reserve(again.size());
  for (QChar c : again)
    if (QChar::category(c.unicode()) != QChar::Mark_NonSpacing) result.append(c);
  return nfc(result);
}

// "a\r\nb" has four units and one CR LF, so it counts 3. The scan stops at the first unit that is
// not ASCII, and the boundary finder then counts from the start.
int graphemeCount(QStringView s) {
  if (s.isEmpty()) return 0;
  // Plain ASCII needs no boundary finder: every unit is a character of its own except that
  // CR LF is one. Table rows and cells are counted this way on every styling and alignment.
  int crlf = 0;
  bool ascii = true;
  for (qsizetype i = 0; i < s.size() && ascii; ++i) {
    ascii = s[i].unicode() < 0x80;
    if (s[i] == u'\n' && i > 0 && s[i - 1] == u'\r') ++crlf;
  }
  if (ascii) return static_cast<int>(s.size()) - crlf;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), s.size());
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

// For "e" + U+0301 + "x", a count of 1 gives offset 2. The finder returns -1 once past the end,
// which becomes s.size().
qsizetype graphemeOffset(QStringView s, int count) {
  if (count <= 0 || s.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), s.size());
  qsizetype pos = 0;
  for (int i = 0; i < count; ++i) {
    pos = finder.toNextBoundary();
    if (pos < 0) return s.size();
  }
  return pos;
}

bool isLetter(char32_t c) { return u_isalpha(UChar32(c)); }
// Wider than decimal digits: "Ⅷ" and "½" count as well.
bool isNumber(char32_t c) {
  const int8_t t = u_charType(UChar32(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}
bool isControlOrFormat(char32_t c) {
  const int8_t t = u_charType(UChar32(c));
  return t == U_CONTROL_CHAR || t == U_FORMAT_CHAR;
}

namespace {

// Collators are not thread-safe to share; one per thread and setting, rebuilt when the
// default locale changes.
QCollator& collator(bool numeric) {
  thread_local QCollator c[2];
  thread_local QString name[2];
  const QString current = QLocale().name();
  QCollator& col = c[numeric ? 1 : 0];
  // A rebuilt collator starts from default settings, so all three must be set again each time.
  if (name[numeric ? 1 : 0] != current || col.locale().name() != current) {
    col = QCollator(QLocale());
    col.setCaseSensitivity(Qt::CaseInsensitive);
    col.setNumericMode(numeric);
    col.setIgnorePunctuation(false);
    name[numeric ? 1 : 0] = current;
  }
  return col;
}

}  // namespace

// Names that differ only in case compare as 0, so 0 does not mean identical. With `numeric`,
// "file2" comes before "file10".
int compareNames(const QString& a, const QString& b, bool numeric) {
  return collator(numeric).compare(a, b);
}

int compareCaseInsensitive(const QString& a, const QString& b) {
  return collator(false).compare(a, b);
}

}  // namespace Text
