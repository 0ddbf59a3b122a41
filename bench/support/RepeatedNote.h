#pragma once

// The generated notes of the editor benchmarks: a few lines that show the blocks a
// benchmark is about, repeated until the note is long enough.

#include <QString>
#include <QStringList>
#include <utility>

namespace bench {

// Exactly `lines` lines: `head` once, then `pattern` over and over, "%1" in a line taking
// the number of the round.
inline QString repeatedNote(int lines, const QStringList& pattern, QStringList head = {}) {
  QStringList out = std::move(head);
  for (int i = 0; out.size() < lines; ++i) {
    for (const QString& p : pattern) out << (p.contains(u'%') ? p.arg(i) : p);
  }
  out.resize(lines);
  return out.join(u'\n');
}

}  // namespace bench
