#include "core/terminal/TerminalPrompt.h"

#include "core/notes/LineMarkers.h"
#include "core/text/PlainText.h"
#include "core/text/Text.h"

namespace TerminalPrompt {

std::optional<QString> text(const QString& line) {
  QString rest = line;
  // The marker reader looks at one line; a selection of several is judged by its first.
  const qsizetype lineEnd = line.indexOf(u'\n');
  if (const auto marker = LineMarkers::marker(lineEnd < 0 ? line : line.left(lineEnd)))
    rest = line.mid(marker->offset + marker->glyph.size());
  const QString shown = Text::trimmedWithLineBreaks(MainBoard::displayText(rest));
  if (shown.isEmpty()) return std::nullopt;
  return shown;
}

}  // namespace TerminalPrompt
