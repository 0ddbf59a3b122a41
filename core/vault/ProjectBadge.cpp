/*
 * Computes a badge's text and colour slot from the project name alone, so the same name gives the
 * same badge. The text is built on graphemes, so an accented letter made of several code points
 * stays one character. The colour is built on the bytes of the lower-cased name.
 */
#include "core/vault/ProjectBadge.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include "core/text/Text.h"

namespace ProjectBadge {

namespace {

char32_t firstCodePoint(const QString& s) { return s.isEmpty() ? 0 : s.toUcs4().value(0); }

bool isWordCharacter(const QString& grapheme) {
  const char32_t c = firstCodePoint(grapheme);
  return Text::isLetter(c) || Text::isNumber(c);
}

// Upper-case characters change when lower-cased but not when upper-cased.
bool isUppercase(const QString& grapheme) {
  return Text::upper(grapheme) == grapheme && Text::lower(grapheme) != grapheme;
}

QStringList graphemes(const QString& s) {
  QStringList out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  qsizetype start = 0;
  while (finder.toNextBoundary() >= 0) {
    const qsizetype end = finder.position();
    out << s.mid(start, end - start);
    start = end;
  }
  return out;
}

// Words are maximal runs of letters and numbers, as lists of characters.
QList<QStringList> words(const QString& name) {
  QList<QStringList> out;
  QStringList current;
  for (const QString& g : graphemes(name)) {
    if (isWordCharacter(g)) {
      current << g;
    } else if (!current.isEmpty()) {
      out << current;
      current.clear();
    }
  }
  // A word at the end of the name has no separator after it to close it.
  if (!current.isEmpty()) out << current;
  return out;
}

}  // namespace

QString abbreviation(const QString& name) {
  const QList<QStringList> ws = words(name);
  if (ws.isEmpty()) return QStringLiteral("?");
  // The first two words win over inner capitals: "Acme 2go Web" gives "A2".
  if (ws.size() >= 2) return Text::upper(ws[0].first() + ws[1].first());
  const QStringList& word = ws.first();
  QStringList capitals;
  for (const QString& g : word) {
    if (isUppercase(g)) capitals << g;
  }
  // A single word falls back on its capitals, so "NoteBook" gives "NB", while "acme" has none and
  // becomes "Ac" below.
  if (capitals.size() >= 2) return capitals[0] + capitals[1];
  if (word.size() >= 2) return Text::upper(word[0]) + Text::lower(word[1]);
  return Text::upper(word.join(QString()));
}

int colorIndex(const QString& name, int count) {
  if (count <= 0) return 0;
  quint32 h = 2166136261u;
  for (const char byte : Text::lower(name).toUtf8()) {
    // Going through quint8 keeps bytes above 0x7F from being sign-extended where char is signed,
    // which would change the slot.
    h ^= quint32(quint8(byte));
    h *= 16777619u;
  }
  // The remainder is taken unsigned; a hash beyond the int range would otherwise give a negative
  // slot.
  return int(h % quint32(count));
}

}  // namespace ProjectBadge
