#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Case- and diacritic-insensitive folding for scans over many texts (search, fuzzy
// ranking). It folds one character at a time through a table that is filled lazily,
// so a mostly-ASCII text costs one comparison per code unit. The result agrees with
// Text::fold for every character on its own; both sides of a comparison must be folded
// here so that they agree with each other.
namespace TextFold {

// The folded text. A line feed stays a line feed, so folded texts keep their lines.
QString fold(QStringView s);

// The same into `out`, whose room is reused from call to call.
void foldInto(QStringView s, QString& out);

// The folded text, and where each of its lines begins (0 and the place after each line
// feed), in one pass.
QString foldLines(QStringView s, QList<qsizetype>* lineStarts);

// The folded text plus, for each folded code unit, the offset of the source code unit
// it came from; `origins` gets one more entry, s.size(), at the end.
QString fold(QStringView s, QList<qsizetype>* origins);

// True when every code unit of a folded text is a user-perceived character of its own
// that canonical composition leaves alone (no surrogates, marks, joiners, jamo or CR).
bool isSimple(QStringView folded);

// True when the text is plain ASCII.
bool isAscii(QStringView s);

// Spaces and tabs taken off both ends, nothing else: queries, keys and list pieces are
// trimmed this way before they are folded or compared.
QStringView trimmedBlanks(QStringView s);

}  // namespace TextFold
