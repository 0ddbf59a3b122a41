#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// The tint names a card's style may hold and their colours. A name is compared exactly:
// "none", "accent", "blue", "green", "orange", "purple", or "#" and six hex digits; any
// other text means the card's default colour.
namespace WidgetTint {

// The work page's pile.
inline QColor blue() { return QColor::fromRgbF(0.2f, 0.47f, 0.86f); }

// The colour of a tint name; none means the card has no tint. An absent name and any
// unknown name give the fallback; "none" gives none even with a fallback; a name starting
// with "#" is read as six hex digits (anything else gives the default accent E8200D).
std::optional<QColor> color(const std::optional<QString>& name,
                            const std::optional<QColor>& fallback);

// One swatch of the style popover: the value it stores (none removes the tint) and its label.
struct Choice {
  std::optional<QString> value;
  QString label;
  bool operator==(const Choice&) const = default;
};
// "Standard", "Neutral", "Akzent", "Blau", "Grün", "Orange", "Lila", in that order.
const QList<Choice>& choices();

}  // namespace WidgetTint
