/*
 * Converts card styles and page metrics to JSON and back. The enums travel as short texts: toRaw
 * gives the text, allCases lists the values, and fromRaw finds a value by comparing the two.
 * Writing uses toRaw directly, while reading goes through small helpers that decide between a
 * default and failure. Both fromJson methods fill a fresh object, so a failed read never leaves a
 * half-filled style with the caller.
 */
#include "core/board/WidgetStyle.h"

#include <algorithm>

#include "core/board/BoardJson.h"

namespace {

// Reverses toRaw by trying it on each listed value, so the texts are spelled in one place only. A
// value left out of allCases could be written but not read back.
template <typename E>
std::optional<E> findRaw(const QString& raw) {
  for (E v : allCases<E>())
    if (toRaw(v) == raw) return v;
  return std::nullopt;
}

// A text naming a case, else the default.
template <typename E>
E readEnum(const QJsonValue& v, E fallback) {
  // A number or an unknown text such as "Card" ends in the fallback too, because the comparison is
  // case-sensitive.
  if (!v.isString()) return fallback;
  return fromRaw<E>(v.toString()).value_or(fallback);
}

// Absent or null: nothing; a text: the text; anything else fails the style.
bool readOptionalText(const QJsonValue& v, std::optional<QString>& out) {
  // The result tells whether the style may go on, not whether a text was found. out is set only
  // for a text; otherwise it keeps what it held, which is nothing for a fresh style.
  if (v.isUndefined() || v.isNull()) return true;
  if (!v.isString()) return false;
  out = v.toString();
  return true;
}

}  // namespace

QString toRaw(WidgetStyle::Surface v) {
  switch (v) {
    case WidgetStyle::Surface::card:
      return QStringLiteral("card");
    case WidgetStyle::Surface::flat:
      return QStringLiteral("flat");
    case WidgetStyle::Surface::outline:
      return QStringLiteral("outline");
    case WidgetStyle::Surface::glass:
      return QStringLiteral("glass");
    case WidgetStyle::Surface::none:
      return QStringLiteral("none");
  }
  // Reached only by a number outside the enum, since the switch names each value and has no
  // default branch.
  return {};
}

QString toRaw(WidgetStyle::Density v) {
  switch (v) {
    case WidgetStyle::Density::compact:
      return QStringLiteral("compact");
    case WidgetStyle::Density::normal:
      return QStringLiteral("normal");
    case WidgetStyle::Density::airy:
      return QStringLiteral("airy");
  }
  return {};
}

QString toRaw(WidgetStyle::Radius v) {
  switch (v) {
    case WidgetStyle::Radius::s:
      return QStringLiteral("s");
    case WidgetStyle::Radius::m:
      return QStringLiteral("m");
    case WidgetStyle::Radius::l:
      return QStringLiteral("l");
  }
  return {};
}

template <>
const QList<WidgetStyle::Surface>& allCases<WidgetStyle::Surface>() {
  using S = WidgetStyle::Surface;
  // Kept by hand beside the enum: a new surface needs an entry here as well as a case in toRaw, or
  // reading it back gives the default.
  static const QList<S> all{S::card, S::flat, S::outline, S::glass, S::none};
  return all;
}
template <>
const QList<WidgetStyle::Density>& allCases<WidgetStyle::Density>() {
  using D = WidgetStyle::Density;
  static const QList<D> all{D::compact, D::normal, D::airy};
  return all;
}
template <>
const QList<WidgetStyle::Radius>& allCases<WidgetStyle::Radius>() {
  using R = WidgetStyle::Radius;
  static const QList<R> all{R::s, R::m, R::l};
  return all;
}
template <>
std::optional<WidgetStyle::Surface> fromRaw<WidgetStyle::Surface>(const QString& raw) {
  return findRaw<WidgetStyle::Surface>(raw);
}
template <>
std::optional<WidgetStyle::Density> fromRaw<WidgetStyle::Density>(const QString& raw) {
  return findRaw<WidgetStyle::Density>(raw);
}
template <>
std::optional<WidgetStyle::Radius> fromRaw<WidgetStyle::Radius>(const QString& raw) {
  return findRaw<WidgetStyle::Radius>(raw);
}

QJsonObject WidgetStyle::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("density"), toRaw(density));
  o.insert(QStringLiteral("radius"), toRaw(radius));
  o.insert(QStringLiteral("showTitle"), showTitle);
  o.insert(QStringLiteral("surface"), toRaw(surface));
  // Left out rather than written as null when unset. An empty but present text is still written,
  // so the two stay distinct after reading.
  if (tint) o.insert(QStringLiteral("tint"), *tint);
  if (title) o.insert(QStringLiteral("title"), *title);
  return o;
}

std::optional<WidgetStyle> WidgetStyle::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  WidgetStyle s;
  // The two texts come first because only they can fail the style; the fields after them always
  // end with a usable value.
  if (!readOptionalText(o.value(QStringLiteral("title")), s.title)) return std::nullopt;
  if (!readOptionalText(o.value(QStringLiteral("tint")), s.tint)) return std::nullopt;
  s.showTitle = BoardJson::boolean(o.value(QStringLiteral("showTitle"))).value_or(true);
  s.surface = readEnum(o.value(QStringLiteral("surface")), Surface::card);
  s.density = readEnum(o.value(QStringLiteral("density")), Density::normal);
  s.radius = readEnum(o.value(QStringLiteral("radius")), Radius::m);
  return s;
}

QJsonObject DashboardPageStyle::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("autoProjectPiles"), autoProjectPiles);
  o.insert(QStringLiteral("compact"), compact);
  // Written as held, without clamping: a gap of 40 set in memory is stored as 40 and comes back as
  // 24.
  o.insert(QStringLiteral("gap"), gap);
  o.insert(QStringLiteral("maxWidth"), maxWidth);
  o.insert(QStringLiteral("minColumn"), minColumn);
  o.insert(QStringLiteral("showHeading"), showHeading);
  return o;
}

std::optional<DashboardPageStyle> DashboardPageStyle::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  // The fallbacks passed in below repeat the member defaults in the header, so a changed default
  // has to be changed in both places.
  const auto integer = [&](const char* key, qint64 fallback) {
    return BoardJson::wholeNumber(o.value(QLatin1String(key))).value_or(fallback);
  };
  // One fallback serves the three page flags because each of them defaults to true.
  const auto flag = [&](const char* key) {
    return BoardJson::boolean(o.value(QLatin1String(key))).value_or(true);
  };
  DashboardPageStyle p;
  p.maxWidth = integer("maxWidth", 960);
  // The fallback is picked before the clamp: an unreadable minColumn gives 280, while 150 becomes
  // 200 and 500 becomes 420. maxWidth above has no clamp, so its 0 for "no limit" survives.
  p.minColumn = std::clamp<qint64>(integer("minColumn", 280), 200, 420);
  p.gap = std::clamp<qint64>(integer("gap", 12), 4, 24);
  p.showHeading = flag("showHeading");
  p.autoProjectPiles = flag("autoProjectPiles");
  p.compact = flag("compact");
  return p;
}
