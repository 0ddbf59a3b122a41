#pragma once

#include <QString>
#include <optional>

// Turns one line of a note into the text typed into a terminal: the line-start marker and
// its indentation dropped, links and inline styles shown as plain text, blanks trimmed.
namespace TerminalPrompt {

// Nothing when no text is left. `line` may hold several lines (a selection); only the first
// line's marker is dropped and the line breaks inside stay.
std::optional<QString> text(const QString& line);

}  // namespace TerminalPrompt
