// The stored document: writing with sorted keys and tolerant reading.

#include "core/board/Dashboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "core/board/BoardJson.h"

namespace {

// Stored rectangles are capped from above so that no layout pass can hang or overflow on
// a damaged document; a real board never comes near these values.
constexpr qint64 kMaxPosition = 10000;
constexpr qint64 kMaxSize = 1000;

// A rectangle with four whole numbers, capped; nothing otherwise.
std::optional<GridRect> readRect(const QJsonValue& value, bool heightOptional = false) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const auto col = BoardJson::wholeNumber(o.value(QStringLiteral("col")));
  const auto row = BoardJson::wholeNumber(o.value(QStringLiteral("row")));
  const auto w = BoardJson::wholeNumber(o.value(QStringLiteral("w")));
  if (!col || !row || !w) return std::nullopt;
  // A missing or null height becomes 6 only when the caller allows it, as the legacy layout does;
  // for a widget it makes the whole rectangle unreadable.
  qint64 h = 6;
  const QJsonValue hv = o.value(QStringLiteral("h"));
  if (heightOptional && (hv.isUndefined() || hv.isNull())) {
    h = 6;
  } else if (const auto read = BoardJson::wholeNumber(hv)) {
    h = *read;
  } else {
    return std::nullopt;
  }
  // Only upper limits apply here: a stored column of 20000 reads as 10000, while a negative one is
  // kept. rectFor passes the rectangle through clamped before a card is laid out.
  return GridRect{std::min(*col, kMaxPosition), std::min(*row, kMaxPosition),
                  std::min(*w, kMaxSize), std::min(h, kMaxSize)};
}

// Writes exactly the four keys that readRect asks for, so the two have to change together.
QJsonObject rectJson(const GridRect& r) {
  QJsonObject o;
  o.insert(QStringLiteral("col"), r.col);
  o.insert(QStringLiteral("h"), r.h);
  o.insert(QStringLiteral("row"), r.row);
  o.insert(QStringLiteral("w"), r.w);
  return o;
}

// A widget read on its own; nothing when it cannot be used.
std::optional<WidgetInstance> readWidget(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue id = o.value(QStringLiteral("id"));
  const QJsonValue kindValue = o.value(QStringLiteral("kind"));
  if (!id.isString() || !kindValue.isString()) return std::nullopt;
  // A kind name that fromRaw does not know drops the card, so renaming a raw value makes stored
  // cards of that kind disappear on reading.
  const std::optional<WidgetKind> kind = fromRaw<WidgetKind>(kindValue.toString());
  if (!kind) return std::nullopt;

  // Starting from make gives a card without a stored rectangle the default of {0, 0, 1, 6}.
  WidgetInstance w = WidgetInstance::make(id.toString(), *kind);
  const QJsonValue source = o.value(QStringLiteral("source"));
  // Absent and null both mean that the card has no source; a value of another type drops the card.
  if (source.isString())
    w.source = source.toString();
  else if (!source.isUndefined() && !source.isNull())
    return std::nullopt;

  const QJsonValue rect = o.value(QStringLiteral("rect"));
  if (!rect.isUndefined() && !rect.isNull()) {
    // A rectangle that is present but unreadable drops the card, unlike the flags and the style
    // below, which fall back to defaults.
    const std::optional<GridRect> r = readRect(rect);
    if (!r) return std::nullopt;
    w.rect = *r;
  }
  // The fallback depends on the kind, as in make, so a document without this key behaves like a
  // newly made card.
  w.autoHeight = BoardJson::boolean(o.value(QStringLiteral("autoHeight")))
                     .value_or(WidgetKinds::supportsAutoHeight(*kind));
  w.fullWidth = BoardJson::boolean(o.value(QStringLiteral("fullWidth"))).value_or(false);
  w.hidden = BoardJson::boolean(o.value(QStringLiteral("hidden"))).value_or(false);
  w.manual = BoardJson::boolean(o.value(QStringLiteral("manual"))).value_or(false);
  w.style = WidgetStyle::fromJson(o.value(QStringLiteral("style"))).value_or(WidgetStyle{});

  const QJsonValue options = o.value(QStringLiteral("options"));
  if (options.isObject()) {
    const QJsonObject map = options.toObject();
    QMap<QString, QString> read;
    // Options are taken all together or not at all: {"a": "1", "b": 2} leaves the map empty, but
    // the card itself is kept. The loop therefore fills a separate map and assigns it only at the
    // end.
    bool ok = true;
    for (auto it = map.begin(); it != map.end() && ok; ++it) {
      ok = it.value().isString();
      read.insert(it.key(), it.value().toString());
    }
    if (ok) w.options = read;
  }
  return w;
}

QJsonObject widgetJson(const WidgetInstance& w) {
  QJsonObject o;
  o.insert(QStringLiteral("autoHeight"), w.autoHeight);
  o.insert(QStringLiteral("fullWidth"), w.fullWidth);
  o.insert(QStringLiteral("hidden"), w.hidden);
  o.insert(QStringLiteral("id"), w.id);
  o.insert(QStringLiteral("kind"), toRaw(w.kind));
  o.insert(QStringLiteral("manual"), w.manual);
  QJsonObject options;
  for (auto it = w.options.cbegin(); it != w.options.cend(); ++it) options.insert(it.key(), *it);
  o.insert(QStringLiteral("options"), options);
  o.insert(QStringLiteral("rect"), rectJson(w.rect));
  // The key is left out when there is no source, and readWidget reads a missing key as no source,
  // so the difference between none and an empty text survives a round trip.
  if (w.source) o.insert(QStringLiteral("source"), *w.source);
  o.insert(QStringLiteral("style"), w.style.toJson());
  return o;
}

}  // namespace

WidgetInstance WidgetInstance::make(const QString& id, WidgetKind kind,
                                    const std::optional<QString>& source, GridRect rect) {
  WidgetInstance w;
  w.id = id;
  w.kind = kind;
  w.source = source;
  w.rect = rect;
  // Only autoHeight follows the kind. fullWidth, hidden and manual keep the struct's false, so
  // callers that want them set do so afterwards.
  w.autoHeight = WidgetKinds::supportsAutoHeight(kind);
  return w;
}

bool WidgetInstance::flag(const QString& key, bool fallback) const {
  const auto it = options.constFind(key);
  // Once the option is set, only the exact text "1" counts as true; "true" gives false and does
  // not bring the fallback into play.
  return it == options.cend() ? fallback : *it == QLatin1String("1");
}

bool WidgetInstance::isProjectPile() const {
  // The kind is tested as well as the prefix because cards of other kinds can carry a source too.
  return kind == WidgetKind::pile && source && source->startsWith(QLatin1String("p:"));
}

bool WidgetInstance::isPagePile() const {
  return kind == WidgetKind::pile && source && source->startsWith(QLatin1String("page:"));
}

QByteArray Dashboard::encoded() const {
  QJsonArray list;
  // The array keeps the list's order, which matters on reading: lookups by id take the first
  // match.
  for (const WidgetInstance& w : widgets) list.append(widgetJson(w));
  QJsonObject doc;
  doc.insert(QStringLiteral("page"), page.toJson());
  doc.insert(QStringLiteral("widgets"), list);
  // QJsonObject keeps its keys sorted; the compact form has no spaces or line breaks.
  return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

std::optional<Dashboard> Dashboard::decode(const std::optional<QByteArray>& bytes) {
  if (!bytes) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();

  Dashboard d;
  const QJsonValue widgets = o.value(QStringLiteral("widgets"));
  // A missing or mistyped list is no failure: the document {} decodes to a board without cards and
  // with the default page style.
  if (widgets.isArray()) {
    for (const QJsonValue& element : widgets.toArray())
      if (std::optional<WidgetInstance> w = readWidget(element)) d.widgets.append(std::move(*w));
  }
  d.page =
      DashboardPageStyle::fromJson(o.value(QStringLiteral("page"))).value_or(DashboardPageStyle{});
  return d;
}

std::optional<Dashboard::LegacyLayout> Dashboard::decodeLegacy(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  if (o.isEmpty()) return std::nullopt;
  LegacyLayout layout;
  for (auto it = o.begin(); it != o.end(); ++it) {
    const std::optional<GridRect> r = readRect(it.value(), true);
    if (!r) return std::nullopt;
    layout.placements.insert(it.key(), *r);
    // readRect has already replaced a missing height with 6, so the raw value is read again to
    // tell it apart from a stored 6. migrated turns automatic height on for just these sources.
    const QJsonValue h = it.value().toObject().value(QStringLiteral("h"));
    if (h.isUndefined() || h.isNull()) layout.autoHeight.insert(it.key());
  }
  return layout;
}
