/*
 * Derives what is shown about a note from its text and its file's date. digest() counts entries
 * and collects properties and headings from the text, while text() joins counts, subtitle and
 * relative date into one line, leaving out what is absent.
 */
#include "app/note/NoteMeta.h"

#include <QFileInfo>

#include "core/notes/MainBoard.h"
#include "core/text/Dates.h"
#include "core/text/Text.h"

namespace NoteMeta {

Digest digest(const QString& text) {
  Digest d;
  const MainBoard::Board board = MainBoard::parse(text);
  for (const MainBoard::Section& section : board.sections) {
    for (const MainBoard::Entry& e : section.entries) {
      if (e.isCompleted())
        ++d.done;
      else
        ++d.open;
    }
  }
  // The properties live in the head alone: hand over only the lines up to its closing line
  // instead of the whole note (the rule of where a head ends stays the parser's own).
  QStringView rest(text);
  QStringList head;
  while (!rest.isEmpty()) {
    // The last line may have no line feed; the rest then becomes empty, which ends the loop.
    const qsizetype lf = rest.indexOf(u'\n');
    head.append((lf < 0 ? rest : rest.left(lf)).toString());
    rest = lf < 0 ? QStringView() : rest.mid(lf + 1);
    // Pairs the first line with itself: if even that makes no head, the line cannot open one, and
    // reading stops after a single line.
    if (head.size() == 1 && Frontmatter::lineCount({head.first(), head.first()}) == 0) break;
    // A count of 2 for the first and the current line means that the current one closes the head.
    // A head with two properties thus ends the loop at four lines.
    if (head.size() >= 2 && Frontmatter::lineCount({head.first(), head.last()}) == 2) break;
  }
  // Without a closing line the loop has gathered the whole note, and this check decides whether
  // anything is parsed.
  if (Frontmatter::lineCount(head) > 0) d.properties = Frontmatter::parse(Text::joinLines(head));
  // The board split the text into lines already.
  d.headings = MarkdownBlocks::headings(board.lines);
  return d;
}

std::optional<QString> relative(const std::optional<QDateTime>& date, const QDateTime& now) {
  if (!date || !date->isValid()) return std::nullopt;
  // A date ahead of `now` gives negative seconds and so falls in here too.
  if (date->secsTo(now) < 60) return QStringLiteral("gerade eben");
  return Dates::relative(*date, now, Dates::german);
}

// With 3 open and 2 done, the sentence style gives "3 offen · 2 erledigt" and the progress style
// "2 von 5 erledigt". A note without entries shows no counts.
QString text(Style style, const std::optional<QString>& subtitle, int open, int done,
             const std::optional<QDateTime>& lastEdited, const QDateTime& now) {
  QStringList parts;
  if (subtitle) parts << *subtitle;
  const std::optional<QString> rel = relative(lastEdited, now);
  const int total = open + done;
  switch (style) {
    case Style::sentence:
      if (rel) parts << QStringLiteral("Zuletzt bearbeitet ") + *rel;
      if (total > 0) {
        parts << QString::number(open) + QStringLiteral(" offen");
        parts << QString::number(done) + QStringLiteral(" erledigt");
      }
      break;
    case Style::progress:
      if (total > 0)
        parts << QStringLiteral("%1 von %2 erledigt")
                     .arg(QString::number(done), QString::number(total));
      if (rel) parts << *rel;
      break;
    case Style::saved:
      if (rel) parts << QStringLiteral("Gespeichert · ") + *rel;
      break;
  }
  return parts.join(QStringLiteral(" · "));
}

// Gives no value for a missing file or an unreadable time, which relative() passes on as no date.
std::optional<QDateTime> modificationDate(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return std::nullopt;
  const QDateTime t = info.lastModified();
  if (!t.isValid()) return std::nullopt;
  return t;
}

}  // namespace NoteMeta
