#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// A card's look and the page's metrics, as plain values with their JSON form. Reading is
// tolerant: a field that cannot be read takes its default, and only a style whose title or
// tint is not a text fails as a whole.
struct WidgetStyle {
  enum class Surface { card, flat, outline, glass, none };
  enum class Density { compact, normal, airy };
  enum class Radius { s, m, l };

  std::optional<QString> title;  // replaces the card's default title
  bool showTitle = true;
  // "none", "accent", "blue", "green", "orange", "purple" or "#rrggbb"; anything else and
  // absence mean the card's default colour.
  std::optional<QString> tint;
  Surface surface = Surface::card;
  Density density = Density::normal;
  Radius radius = Radius::m;

  bool operator==(const WidgetStyle&) const = default;

  // Keys "density", "radius", "showTitle", "surface", plus "tint" and "title" when present.
  QJsonObject toJson() const;
  // Nothing when the value is no object or "title" or "tint" is present but not a text.
  static std::optional<WidgetStyle> fromJson(const QJsonValue& value);
};

// Page-wide metrics of the start page, in points.
struct DashboardPageStyle {
  qint64 maxWidth = 960;  // 0 = no limit
  qint64 minColumn = 280;
  qint64 gap = 12;
  bool showHeading = true;
  bool autoProjectPiles = true;
  bool compact = true;

  bool operator==(const DashboardPageStyle&) const = default;

  QJsonObject toJson() const;
  // Nothing only when the value is no object. minColumn is clamped into 200…420 and gap
  // into 4…24 here, and only here.
  static std::optional<DashboardPageStyle> fromJson(const QJsonValue& value);
};

QString toRaw(WidgetStyle::Surface v);
QString toRaw(WidgetStyle::Density v);
QString toRaw(WidgetStyle::Radius v);
template <typename E>
std::optional<E> fromRaw(const QString& raw);
template <typename E>
const QList<E>& allCases();
template <>
std::optional<WidgetStyle::Surface> fromRaw<WidgetStyle::Surface>(const QString& raw);
template <>
std::optional<WidgetStyle::Density> fromRaw<WidgetStyle::Density>(const QString& raw);
template <>
std::optional<WidgetStyle::Radius> fromRaw<WidgetStyle::Radius>(const QString& raw);
template <>
const QList<WidgetStyle::Surface>& allCases<WidgetStyle::Surface>();
template <>
const QList<WidgetStyle::Density>& allCases<WidgetStyle::Density>();
template <>
const QList<WidgetStyle::Radius>& allCases<WidgetStyle::Radius>();
