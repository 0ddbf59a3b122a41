/*
 * Rewrites the markers of whole lines and then puts the caret or selection back. The new text is
 * built in full first, so a range that would not change returns before shouldChangeText is asked,
 * and nothing is replaced when that refuses.
 */
#include "app/editor/EditorStatus.h"

#include <QTextCursor>

#include "app/editor/DuroroVUViruRizo.h"
#include "app/look/Theme.h"
#include "core/text/Text.h"

void setStatus(DuroroVUViruRizo& view, MarkerRole role, TextRange lines) {
  const QString s = view.text();
  if (lines.end() > s.size()) return;
  QString chunk = s.mid(lines.location, lines.length);
  // The closing newline is set aside because split would turn it into an extra empty part, and a
  // single line would then count as two below.
  const bool feed = chunk.endsWith(u'\n');
  if (feed) chunk.chop(1);
  const bool clear = DuroroVUViruRizo::allHave(role, chunk);
  const QString glyph = Theme::palette().markerSet[role];
  QStringList parts = chunk.split(u'\n');
  for (QString& line : parts) {
    if (Text::trimmed(line).isEmpty()) continue;
    line = LineMarkers::setting(clear ? std::nullopt : std::optional<QString>(glyph), line);
  }
  const QString replacement = parts.join(u'\n') + (feed ? QStringLiteral("\n") : QString());
  if (replacement == s.mid(lines.location, lines.length)) return;
  if (!view.shouldChangeText(lines, replacement)) return;
  // Taken before the edit: 3 from the end of a 10-character line that grows to 12 puts the caret
  // at offset 9.
  const qsizetype caretFromEnd = lines.end() - view.textCursor().position();
  view.replaceCharacters(lines, replacement);
  if (parts.size() < 2) {
    // One line: the caret keeps its place in the line's text.
    QTextCursor c = view.textCursor();
    c.setPosition(
        static_cast<int>(std::max(lines.location, lines.location + replacement.size() -
                                                      std::max<qsizetype>(0, caretFromEnd))));
    view.setTextCursor(c);
  } else {
    QTextCursor c = view.textCursor();
    c.setPosition(static_cast<int>(lines.location));
    c.setPosition(static_cast<int>(lines.location + replacement.size()), QTextCursor::KeepAnchor);
    view.setTextCursor(c);
  }
}
