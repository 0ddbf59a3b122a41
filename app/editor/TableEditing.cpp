// Pipe tables while their source is edited: the table the caret leaves is re-aligned as one
// undo step "Tabelle ausrichten", and Tab and Shift-Tab move from cell to cell.

#include <QTextBlock>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/EditorLines.h"
#include "app/editor/EditorText.h"
#include "app/editor/MarkdownHighlighter.h"
#include "core/notes/LineEditing.h"
#include "core/notes/MarkdownBlocks.h"

namespace {

const QString kTableUndoName = QStringLiteral("Tabelle ausrichten");

std::optional<int> startOf(const std::optional<MarkdownBlocks::Table>& table) {
  if (!table) return std::nullopt;
  return table->start;
}

// The tables that a line can belong to. Every line of a table holds "|", so the run of such
// lines around it holds them all, and a scan from the run's start finds them as a scan of the
// whole note does; a long note costs no more than the run. Line numbers count in the note.
struct TableRun {
  QList<MarkdownBlocks::Table> tables;
  QStringList lines;  // the run's lines
  int firstLine = 0;
  QString line(int number) const { return lines.value(number - firstLine); }
};

TableRun tablesAround(const QTextDocument* doc, int line) {
  TableRun run;
  const QTextBlock at = doc->findBlockByNumber(line);
  if (!at.isValid() || !at.text().contains(u'|')) return run;
  QTextBlock first = at;
  while (first.previous().isValid() && first.previous().text().contains(u'|'))
    first = first.previous();
  run.firstLine = first.blockNumber();
  for (QTextBlock b = first; b.isValid() && b.text().contains(u'|'); b = b.next())
    run.lines << EditorText::fromView(b.text());
  // Fenced lines count too: table-shaped lines in code are re-aligned as well.
  run.tables = MarkdownBlocks::tables(run.lines, QSet<int>());
  for (MarkdownBlocks::Table& t : run.tables) {
    t.start += run.firstLine;
    t.end += run.firstLine;
  }
  return run;
}

}  // namespace

void MarkdownTextView::formatTableIfLeft() {
  if (isFormattingTable) return;
  // Loading a note (no undo while it runs) moves the caret without leaving any table.
  if (!document()->isUndoRedoEnabled()) {
    activeTableStart.reset();
    return;
  }
  const TextRange sel = selectedRange();
  const QTextBlock caretBlock = document()->findBlock(static_cast<int>(sel.location));
  // Every caret move comes here: outside a remembered table, a line without "|" is no
  // table line, and nothing else needs the text.
  if (!activeTableStart && !caretBlock.text().contains(u'|')) return;
  const int caretLine = caretBlock.blockNumber();
  std::optional<MarkdownBlocks::Table> current;
  for (const MarkdownBlocks::Table& t : tablesAround(document(), caretLine).tables) {
    if (t.start <= caretLine && caretLine <= t.end) {
      current = t;
      break;
    }
  }
  if (!activeTableStart) {
    activeTableStart = startOf(current);
    return;
  }
  if (current && current->start == *activeTableStart) return;
  const TableRun run = tablesAround(document(), *activeTableStart);
  const MarkdownBlocks::Table* old = nullptr;
  for (const MarkdownBlocks::Table& t : run.tables) {
    if (t.start == *activeTableStart) {
      old = &t;
      break;
    }
  }
  if (!old) {
    activeTableStart = startOf(current);
    return;
  }
  const QString header = run.line(old->start);
  qsizetype indentSize = 0;
  while (indentSize < header.size() &&
         (header.at(indentSize) == u'\t' || header.at(indentSize) == u' '))
    ++indentSize;
  const QString indent = header.left(indentSize);
  QStringList newLines = old->formatted();
  for (QString& line : newLines) line.prepend(indent);
  // Only the lines that change are replaced: the others keep their blocks.
  const qsizetype count = newLines.size();
  const qsizetype offset = old->start - run.firstLine;
  qsizetype firstChanged = 0;
  while (firstChanged < count && newLines.at(firstChanged) == run.lines.at(offset + firstChanged))
    ++firstChanged;
  if (firstChanged == count) {
    activeTableStart = startOf(current);
    return;
  }
  qsizetype lastChanged = count - 1;
  while (newLines.at(lastChanged) == run.lines.at(offset + lastChanged)) --lastChanged;
  const int firstLine = old->start + static_cast<int>(firstChanged);
  const int lastLine = old->start + static_cast<int>(lastChanged);
  const QTextBlock firstBlock = document()->findBlockByNumber(firstLine);
  const QTextBlock lastBlock = document()->findBlockByNumber(lastLine);
  const qsizetype from = firstBlock.position();
  const qsizetype to = lastBlock.position() + lastBlock.length() - 1;  // no final line break
  const TextRange range{from, to - from};
  const QString replacement =
      newLines.mid(firstChanged, lastChanged - firstChanged + 1).join(u'\n');

  isFormattingTable = true;
  if (!shouldChangeText(range, replacement)) {
    isFormattingTable = false;
    activeTableStart = startOf(current);
    return;
  }
  // The table is restyled once, drawn: the edit restyles the lines it replaces, and the
  // others follow.
  m_highlighter->caretLeft(old->start, old->end);
  replaceCharacters(range, replacement);
  m_highlighter->restyleLines(old->start, firstLine - 1);
  m_highlighter->restyleLines(lastLine + 1, old->end);
  m_tableUndoSteps = document()->availableUndoSteps();
  m_tableUndoText = text();
  select(EditorLines::mapSelection(sel, range, replacement.size()));
  isFormattingTable = false;
  activeTableStart = startOf(current);
}

QString MarkdownTextView::undoActionName() const {
  if (m_tableUndoSteps < 0 || document()->availableUndoSteps() != m_tableUndoSteps) return {};
  if (text() != m_tableUndoText) return {};
  return kTableUndoName;
}

bool MarkdownTextView::moveTableCell(bool forward) {
  const QString s = text();
  const qsizetype caret = selectedRange().location;
  if (!s.contains(u'|')) return false;
  const QStringList lines = s.split(u'\n');
  const auto kind = MarkdownBlocks::kind(MarkdownBlocks::lineIndex(s, caret), lines);
  if (kind != MarkdownBlocks::BlockKind::table) return false;
  if (const auto cell = MarkdownBlocks::tableCell(s, caret, forward)) {
    select(*cell);
    ensureCursorVisible();
    return true;
  }
  if (!forward) return true;
  qsizetype lineEnd = s.indexOf(u'\n', caret);
  if (lineEnd < 0) lineEnd = s.size();
  const auto edit = LineEditing::newline(s, TextRange{lineEnd, 0}, MarkerSet::standard());
  if (edit && shouldChangeText(edit->range, edit->replacement)) {
    replaceAndSelect(edit->range, edit->replacement, edit->selection);
    ensureCursorVisible();
  }
  return true;
}
