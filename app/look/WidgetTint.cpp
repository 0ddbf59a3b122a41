/*
 * Resolves a card's stored tint name to a colour and lists the choices that can be stored. An
 * absent name and "none" differ: the first yields the caller's fallback, the second no colour.
 */
#include "app/look/WidgetTint.h"

#include "app/look/Theme.h"
#include "app/settings/AppSettings.h"

namespace WidgetTint {

std::optional<QColor> color(const std::optional<QString>& name,
                            const std::optional<QColor>& fallback) {
  if (!name) return fallback;
  const QString& n = *name;
  if (n == QLatin1String("none")) return std::nullopt;
  // Read from the current look at call time, so a kept result goes stale when the look changes.
  if (n == QLatin1String("accent")) return Theme::palette().accentNS;
  if (n == QLatin1String("blue")) return blue();
  if (n == QLatin1String("green")) return QColor::fromRgbF(0.18f, 0.62f, 0.33f);
  if (n == QLatin1String("orange")) return QColor::fromRgbF(0.95f, 0.55f, 0.1f);
  if (n == QLatin1String("purple")) return QColor::fromRgbF(0.55f, 0.36f, 0.86f);
  if (n.startsWith(QLatin1Char('#'))) return AppSettings::colorFromHex(n);
  return fallback;
}

const QList<Choice>& choices() {
  // The stored values must match the names compared in `color`; one it does not know would show as
  // the fallback.
  static const QList<Choice> list = {
      {std::nullopt, QStringLiteral("Standard")},
      {QStringLiteral("none"), QStringLiteral("Neutral")},
      {QStringLiteral("accent"), QStringLiteral("Akzent")},
      {QStringLiteral("blue"), QStringLiteral("Blau")},
      {QStringLiteral("green"), QStringLiteral("Grün")},
      {QStringLiteral("orange"), QStringLiteral("Orange")},
      {QStringLiteral("purple"), QStringLiteral("Lila")},
  };
  return list;
}

}  // namespace WidgetTint
