// Collapsible sections: a header line "▾ Title" (open) or "▸ Title" (collapsed) and the
// tab-indented lines after it. The state is the triangle in the note itself; the styling
// gives a collapsed body no height unless the caret is in it.

#include <QTextBlock>

#include "app/editor/MarkdownTextView.h"

std::optional<TextRange> MarkdownTextView::sectionBodyRange(TextRange headerLine) const {
  const QString all = text();
  const qsizetype start = std::min(headerLine.end(), all.size());
  qsizetype position = start;
  while (position < all.size()) {
    if (all.at(position) != u'\t') break;
    const qsizetype lineBreak = all.indexOf(u'\n', position);
    position = lineBreak < 0 ? all.size() : lineBreak + 1;
  }
  if (position == start) return std::nullopt;
  return TextRange{start, position - start};
}

void MarkdownTextView::toggleSection(TextRange headerLine) {
  const QString all = text();
  if (headerLine.location < 0 || headerLine.location > all.size()) return;
  const QString line = all.mid(headerLine.location, headerLine.length);
  qsizetype i = 0;
  while (i < line.size() && line.at(i) != u'▸' && line.at(i) != u'▾') ++i;
  if (i >= line.size()) return;
  const TextRange glyph{headerLine.location + i, 1};
  const QString other = line.at(i) == u'▸' ? QStringLiteral("▾") : QStringLiteral("▸");
  if (!shouldChangeText(glyph, other)) return;
  const TextRange selection = selectedRange();
  replaceAndSelect(glyph, other, selection);
}

void MarkdownTextView::insertSection(TextRange afterLine) {
  const QString all = text();
  const qsizetype at = std::clamp<qsizetype>(afterLine.end(), 0, all.size());
  QString prefix;
  const bool endsWithBreak =
      afterLine.length > 0 && afterLine.end() <= all.size() && all.at(afterLine.end() - 1) == u'\n';
  if (!all.isEmpty() && !(afterLine.length > 0 && endsWithBreak)) prefix = QStringLiteral("\n");
  const QString inserted = prefix + QStringLiteral("▾ Bereich\n\t\n");
  const TextRange range{at, 0};
  if (!shouldChangeText(range, inserted)) return;
  replaceAndSelect(range, inserted, TextRange{at + prefix.size() + 2, 7});
  ensureCursorVisible();
}
