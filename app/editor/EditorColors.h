#pragma once

#include <QColor>

// The few system colours the editor paints with. The desktop has no such named colours, so
// each is a fixed pair of constants, one for the light looks (light and beige) and one for
// the dark look, chosen by the current look.
namespace EditorColors {

enum SystemColor { blue, purple, green, orange, gray, yellow, red };

QColor system(SystemColor color);
QColor system(SystemColor color, bool light);
// Dimmed syntax on the caret's paragraph.
QColor tertiaryLabel();
QColor tertiaryLabel(bool light);

// The colour with its alpha replaced by `alpha`.
QColor withAlphaSetTo(QColor color, double alpha);
// The colour with its own alpha multiplied by `factor`.
QColor withAlphaScaledBy(QColor color, double factor);

}  // namespace EditorColors
