#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text rules shared by every core unit. Whitespace is tab plus the Unicode space
// separators (category Zs); line breaks are a separate class and never "whitespace".
namespace Text {

bool isWhitespace(char32_t c);
bool isLineBreak(char32_t c);  // LF, VT, FF, CR, NEL, LS, PS
bool isWhitespaceOrLineBreak(char32_t c);
bool isBlank(QChar c);  // space or tab
// How many spaces and tabs open the text: a line's indent.
qsizetype leadingBlankCount(QStringView s);

// Trim whitespace (never line breaks) from both ends / one end.
QString trimmed(QStringView s);
QString trimmedStart(QStringView s);
QString trimmedEnd(QStringView s);
// Trim whitespace and line breaks.
QString trimmedWithLineBreaks(QStringView s);
bool isBlankLine(QStringView s);  // empty after trimming whitespace

// Notes split at line feeds only; a carriage return stays part of its line.
QStringList splitLines(const QString& text);
QString joinLines(const QStringList& lines);

QString nfc(const QString& s);
QString nfd(const QString& s);
bool equalCanonical(const QString& a, const QString& b);
bool hasPrefixCanonical(const QString& s, const QString& prefix);
bool hasSuffixCanonical(const QString& s, const QString& suffix);

// Full Unicode case mapping without a locale ("ß" upper-cases to "SS").
QString lower(const QString& s);
QString upper(const QString& s);
// Case- and diacritic-insensitive key without a locale: decompose, drop combining
// marks, full case fold, compose.
QString fold(const QString& s);

// User-perceived characters (extended grapheme clusters).
int graphemeCount(QStringView s);
// UTF-16 offset after the first `count` graphemes (or s.size()).
qsizetype graphemeOffset(QStringView s, int count);

bool isLetter(char32_t c);
bool isNumber(char32_t c);
bool isControlOrFormat(char32_t c);  // categories Cc and Cf

// The file manager's name order: case-insensitive, localised; `numeric` compares
// digit runs by value. Uses the process's default QLocale (tests pin it).
int compareNames(const QString& a, const QString& b, bool numeric = true);
// Locale-aware case-insensitive comparison without numeric runs.
int compareCaseInsensitive(const QString& a, const QString& b);

}  // namespace Text
