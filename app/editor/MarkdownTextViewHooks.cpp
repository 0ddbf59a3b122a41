// Hooks of the editor's commands live with the commands themselves: SlashCommands.cpp,
// TableEditing.cpp and FormatPillScheduling.cpp. Sending a line to the terminal stays here.

#include <QApplication>
#include <QTextDocument>

#include "app/editor/MarkdownTextView.h"
#include "app/state/TerminalSessions.h"

void MarkdownTextView::sendLineToTerminal() {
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
