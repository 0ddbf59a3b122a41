#pragma once

#include <QByteArray>
#include <QByteArrayView>

// UTF-8 text as the index reads it from files, without a UTF-16 copy.
namespace Utf8Text {

// Whether the bytes are well-formed UTF-8, exactly as QByteArrayView::isValidUtf8 says;
// runs of ASCII are checked sixteen bytes at a time (every note is checked on each build).
bool isValid(QByteArrayView text);

// Whether the scans of note text take 32 bytes at a time, as they do where the processor
// has the instructions for it (chosen when the program runs). Turned off, they take their
// plain paths, which tests run too; turning them on where the processor lacks them does
// nothing.
bool wideScans();
void setWideScans(bool on);

// The search fold (TextFold::fold) applied to UTF-8 text directly: the index folds each
// note's text as a search reads it, instead of keeping a folded copy of every note. The
// result is TextFold::fold of the text's UTF-16 form, as UTF-8; a line feed stays a line
// feed.

// Writes the folded text into `out`, whose buffer is reused from call to call; returns a
// view of it.
QByteArrayView fold(QByteArrayView text, QByteArray& out);

QByteArray fold(QByteArrayView text);

}  // namespace Utf8Text
