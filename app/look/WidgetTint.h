#pragma once

#include <QColor>

// The fixed tint colours of dashboard cards.
namespace WidgetTint {

// The work page's pile.
inline QColor blue() { return QColor::fromRgbF(0.2f, 0.47f, 0.86f); }

}  // namespace WidgetTint
