/*
 * Works out how a start-board card is drawn from the Input handed in and the current theme,
 * keeping no state of its own. Fill and stroke both go through tint(), which settles the card's
 * own tint against the board's default, and use neutral ink when that gives nothing. A task drag
 * over the card is tested first in both; the stroke then looks at edit mode, and last the surface
 * decides. background() tells which kind of filling applies.
 */
#include "app/widgets/WidgetLook.h"

#include <QWidget>

#include "app/look/Look.h"
#include "app/look/Theme.h"
#include "app/look/WidgetTint.h"

namespace WidgetLook {

namespace {

QColor withAlpha(QColor c, qreal alpha) {
  c.setAlphaF(float(alpha));
  return c;
}

// A drop target must show a colour even on a card without a tint, so the accent is used then.
QColor tintOrAccent(const Input& in) { return tint(in).value_or(Theme::palette().accentNS); }

}  // namespace

std::optional<QColor> tint(const Input& in) {
  return WidgetTint::color(in.style.tint, in.defaultTint);
}

qreal padding(WidgetKind kind, WidgetStyle::Density density) {
  if (kind == WidgetKind::welcome) return 0;
  switch (density) {
    case WidgetStyle::Density::compact:
      return 8;
    case WidgetStyle::Density::normal:
      return 12;
    case WidgetStyle::Density::airy:
      return 18;
  }
  return 12;
}

qreal cornerRadius(WidgetStyle::Radius radius) {
  switch (radius) {
    case WidgetStyle::Radius::s:
      return 6;
    case WidgetStyle::Radius::m:
      return 12;
    case WidgetStyle::Radius::l:
      return 20;
  }
  return 12;
}

QColor fill(const Input& in) {
  using S = WidgetStyle::Surface;
  if (in.dropTargeted) return withAlpha(tintOrAccent(in), 0.18);
  const auto t = tint(in);
  switch (in.style.surface) {
    case S::outline:
    case S::glass:
    case S::none:
      return Qt::transparent;
    case S::flat:
      return t ? withAlpha(*t, 0.05) : Theme::inkNS(0.025);
    case S::card:
      return t ? withAlpha(*t, 0.09) : Theme::inkNS(0.04);
  }
  return Qt::transparent;
}

Stroke stroke(const Input& in) {
  using S = WidgetStyle::Surface;
  Stroke s;
  s.width = in.editing || in.dropTargeted ? 1.5 : 1.0;
  // Set before the branches below, so a drop target in edit mode is dashed too, until the pointer
  // is over it.
  if (in.editing && !in.hovering) s.dash = {5, 4};
  if (in.dropTargeted) {
    s.color = withAlpha(tintOrAccent(in), 0.7);
    return s;
  }
  if (in.editing) {
    s.color = withAlpha(Theme::palette().accentNS, in.hovering ? 0.6 : 0.3);
    return s;
  }
  const auto t = tint(in);
  switch (in.style.surface) {
    case S::flat:
    case S::none:
      s.color = Qt::transparent;
      break;
    case S::glass:
      s.color = Theme::inkNS(0.08);
      break;
    case S::card:
    case S::outline:
      s.color = t ? withAlpha(*t, 0.35) : Theme::inkNS(0.08);
      break;
  }
  return s;
}

Background background(const Input& in) {
  if (in.customBackground) return Background::custom;
  if (in.style.surface == WidgetStyle::Surface::glass) return Background::glass;
  return Background::fill;
}

QColor glassFill() {
  const LookPalette& p = Theme::palette();
  QColor c = Theme::panelBackground();
  c.setAlphaF(p.isLight ? 0.55f : 0.45f);
  return c;
}

// The panel colour: a preset's panel surface, else the look's own.
QColor editBarColor() { return Theme::panelBackground(); }

void followLook(QWidget* widget) {
  widget->setPalette(Look::qtPalette(Theme::palette()));
  // The widget is the connection's context: its destruction ends the connection, so the captured
  // pointer is not used afterwards.
  QObject::connect(Theme::changes(), &ThemeChanges::changed, widget,
                   [widget] { widget->setPalette(Look::qtPalette(Theme::palette())); });
}

}  // namespace WidgetLook
