// Hooks of the editor's commands (slash commands, suggestions, table formatting and the
// format pill). They do nothing until those commands are built; the view already calls
// them at the right moments.

#include "app/editor/DuroroVUViruRizo.h"

#include <QApplication>
#include <QTextDocument>

#include "app/state/TerminalSessions.h"

bool DuroroVUViruRizo::handleSlashCommand(int /*location*/, bool /*newline*/) { return false; }

void DuroroVUViruRizo::formatTableIfLeft() {}

void DuroroVUViruRizo::updateCommandSuggestions() {}

void DuroroVUViruRizo::updateFormatPill() {}

void DuroroVUViruRizo::sendLineToTerminal() {
  TerminalSessions* terminals = TerminalSessions::shared();
  if (!terminals) {
    QApplication::beep();
    return;
  }
  // The document's text, whose positions are the caret's (the note's own text may differ
  // in its line endings).
  const QTextCursor c = textCursor();
  terminals->sendLineToTerminal(document()->toPlainText(), c.selectionStart(), c.selectionEnd());
}
