#pragma once

#include <QString>

// The plain display form of note text belongs to the board model's namespace; it lives in
// its own unit so that the outline, backlinks and terminal can use it on their own.
namespace MainBoard {

// Wiki links shown as their labels and the marks of the inline styles removed; line
// markers, headings, image embeds and every other character stay as written.
QString displayText(const QString& text);

}  // namespace MainBoard
