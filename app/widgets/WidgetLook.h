#pragma once

#include <QColor>
#include <QList>
#include <optional>

#include "core/board/Dashboard.h"

// How a start-board card looks: pure functions of its stored style, its kind, the board's
// fallback tint, three passing facts (edit mode, a task drag over it, the pointer over it)
// and the current look. Nothing of this is stored; the card asks on every paint.
namespace WidgetLook {

// What a card's look depends on besides the current look.
struct Input {
  WidgetKind kind = WidgetKind::pile;
  WidgetStyle style;
  std::optional<QColor> defaultTint;
  bool customBackground = false;
  bool editing = false;
  bool dropTargeted = false;
  bool hovering = false;
};

struct Stroke {
  QColor color;
  qreal width = 1;
  QList<qreal> dash;  // in points; empty for a solid line
  bool operator==(const Stroke&) const = default;
};

// What fills the card shape.
enum class Background { custom, glass, fill };

std::optional<QColor> tint(const Input& in);
// The same inner margin on all four sides; none for the greeting card.
qreal padding(WidgetKind kind, WidgetStyle::Density density);
qreal cornerRadius(WidgetStyle::Radius radius);
QColor fill(const Input& in);
Stroke stroke(const Input& in);
Background background(const Input& in);
// The glass surface here: a translucent neutral fill, no blur and no tint.
QColor glassFill();
// The capsule behind the edit bar.
QColor editBarColor();

// Gives a widget the standard controls' palette of the current look, now and after every
// look change, so its labels, fields and boxes match the cards also where the application
// palette is not the look's (a window of its own, a test).
void followLook(class QWidget* widget);

}  // namespace WidgetLook
