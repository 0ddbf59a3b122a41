/*
 * Picks fixed light or dark colour constants and adjusts alpha. The overloads without a `light`
 * argument read the current theme on each call, so a colour kept by a caller does not follow a
 * later look change.
 */
#include "app/editor/EditorColors.h"

#include "app/look/Theme.h"

namespace EditorColors {

QColor system(SystemColor color, bool light) {
  switch (color) {
    case blue:
      return light ? QColor(0, 122, 255) : QColor(10, 132, 255);
    case purple:
      return light ? QColor(175, 82, 222) : QColor(191, 90, 242);
    case green:
      return light ? QColor(52, 199, 89) : QColor(48, 209, 88);
    case orange:
      return light ? QColor(255, 149, 0) : QColor(255, 159, 10);
    case gray:
      return light ? QColor(142, 142, 147) : QColor(152, 152, 157);
    case yellow:
      return light ? QColor(255, 204, 0) : QColor(255, 214, 10);
    case red:
      return light ? QColor(255, 59, 48) : QColor(255, 69, 58);
  }
  // Reached only by a value outside the enum; the result is an invalid QColor.
  return {};
}

QColor system(SystemColor color) { return system(color, Theme::palette().isLight); }

QColor tertiaryLabel(bool light) {
  return light ? QColor(60, 60, 67, 77) : QColor(235, 235, 245, 77);
}

QColor tertiaryLabel() { return tertiaryLabel(Theme::palette().isLight); }

QColor withAlphaSetTo(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// Keeps existing translucency: tertiaryLabel's alpha of 77 (about 0.3) scaled by 0.5 becomes about
// 0.15.
QColor withAlphaScaledBy(QColor color, double factor) {
  color.setAlphaF(static_cast<float>(color.alphaF() * factor));
  return color;
}

}  // namespace EditorColors
