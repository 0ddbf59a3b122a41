/*
 * Derives the terminal's colours and font from the settings and a look palette. The functions
 * build on one another: selection takes its colour from caret, shownBackground composites
 * background, and headerInk measures shownBackground, so a change to one carries on to those after
 * it. Nothing is cached here; the forms without arguments read the shared settings and the current
 * palette on each call.
 */
#include "app/terminal/TerminalStyle.h"

#include <QFontDatabase>

#include "app/settings/AppSettings.h"

namespace TerminalStyle {

QColor caret(const AppSettings& settings, const LookPalette& look) {
  // The dark scheme has no caret colour of its own; like the theme scheme it takes the look's
  // accent.
  if (settings.terminalScheme() == TerminalScheme::custom)
    return AppSettings::colorFromHex(settings.terminalCursorHex());
  return look.accentNS;
}

QColor foreground(const AppSettings& settings, const LookPalette& look) {
  switch (settings.terminalScheme()) {
    case TerminalScheme::dark:
      return AppSettings::colorFromHex(QStringLiteral("EDEDED"));
    case TerminalScheme::custom:
      return AppSettings::colorFromHex(settings.terminalFgHex());
    case TerminalScheme::theme:
      break;
  }
  return Theme::ink(look, 0.92);
}

QColor background(const AppSettings& settings, const LookPalette& look) {
  switch (settings.terminalScheme()) {
    case TerminalScheme::dark:
      return AppSettings::colorFromHex(QStringLiteral("121212"));
    case TerminalScheme::custom:
      return AppSettings::colorFromHex(settings.terminalBgHex());
    case TerminalScheme::theme:
      break;
  }
  // A look that is neither light nor beige gets an opaque near-black. The others get ink at alpha
  // 0.0036 + 0.0376 = 0.0412.
  if (!look.isLight && !look.isBeige) return QColor::fromRgbF(0.07f, 0.07f, 0.07f);
  // ink(0.06) blended 0.94 toward ink(0.04): the same ink at the mixed alpha.
  QColor c = Theme::ink(look, 0.06 * 0.06 + 0.94 * 0.04);
  return c;
}

QColor shownBackground(const AppSettings& settings, const LookPalette& look) {
  return Theme::composite(Theme::contentBackground(look), background(settings, look));
}

QColor headerInk(const AppSettings& settings, const LookPalette& look) {
  // Judged on what is seen: a translucent ink measured alone would always look dark.
  const QColor c = shownBackground(settings, look).toRgb();
  // Green weighs most, as the eye sees it brightest. The dark scheme's 121212 gives about 0.07, so
  // its header ink is white.
  const double luminance = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
  return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor selection(const AppSettings& settings, const LookPalette& look) {
  QColor c = caret(settings, look);
  // This replaces the caret colour's alpha rather than scaling it.
  c.setAlphaF(0.3f);
  return c;
}

QFont font(const AppSettings& settings) {
  // A size of zero or below counts as unset and becomes 13.
  const double size = settings.terminalFontSize() > 0 ? settings.terminalFontSize() : 13;
  const QString family = settings.terminalFontName();
  QFont f;
  // A configured family that is not installed falls back to the system font too.
  if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
    f = QFont(family);
    f.setWeight(QFont::Normal);
  } else {
    f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setWeight(QFont::Normal);
  }
  f.setStyleHint(QFont::Monospace);
  f.setPointSizeF(size);
  return f;
}

QColor caret() { return caret(AppSettings::shared(), Theme::palette()); }
QColor foreground() { return foreground(AppSettings::shared(), Theme::palette()); }
QColor background() { return background(AppSettings::shared(), Theme::palette()); }
QColor shownBackground() { return shownBackground(AppSettings::shared(), Theme::palette()); }
QColor headerInk() { return headerInk(AppSettings::shared(), Theme::palette()); }
QColor selection() { return selection(AppSettings::shared(), Theme::palette()); }
QFont font() { return font(AppSettings::shared()); }

}  // namespace TerminalStyle
