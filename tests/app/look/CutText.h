#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Finds the labels, buttons and empty fields' placeholders of a window whose one text is cut
// (elided, clipped at their own edge or at an ancestor's, or, in a wrapping label, a word wider
// than the label) although the window could show it whole: the widget is given its text's
// width for a moment, the layouts settle, and when that fits without the window growing and
// without cutting another text, the cut was needless. A text that is cut because the space
// truly is too small must carry its whole text in its tooltip.
namespace CutText {

// One line per fault: "object/path: „text“ shows 80 of 112 px (room)" or "(no tooltip)"; a
// wrapping label names its word, or the height it lacks.
// Leaves sizes and layouts as it found them.
QStringList faults(QWidget* window);

}  // namespace CutText
