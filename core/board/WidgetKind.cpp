/*
 * Keeps the fixed properties of the card kinds in one table and answers lookups from it. Going
 * from a kind to its properties indexes the table by the enum value, while going from a raw text
 * to a kind searches the rows. The least height alone is decided outside the table.
 */
#include "core/board/WidgetKind.h"

namespace {

// w and h are the columns and rows that defaultSize hands out. title and summary may hold umlauts
// and are read as UTF-8, while raw and symbol are plain ASCII and are read as Latin-1.
struct KindInfo {
  WidgetKind kind;
  const char* raw;
  const char* title;
  const char* symbol;
  const char* summary;
  qint64 w;
  qint64 h;
  bool autoHeight;
};

// Declaration order, which is also allCases order.
const KindInfo kKinds[] = {
    {WidgetKind::welcome, "welcome", "Willkommen", "sun.max", "Gruß, Datum und was offen ist", 3, 3,
     true},
    {WidgetKind::pile, "pile", "Haufen", "tray.full", "Einträge einer Seite oder eines Projekts", 1,
     6, true},
    {WidgetKind::daily, "daily", "Heute", "calendar", "Tagesnotiz von heute, schnell ergänzen", 1,
     6, true},
    {WidgetKind::due, "due", "Fällig", "calendar.badge.exclamationmark",
     "Notizen mit Fällig-Datum, überfällige zuerst", 1, 6, true},
    {WidgetKind::pinned, "pinned", "Angeheftet", "pin",
     "Die angehefteten Einträge der Seitenleiste", 1, 5, true},
    {WidgetKind::recent, "recent", "Zuletzt", "clock.arrow.circlepath", "Zuletzt geöffnete Notizen",
     1, 6, true},
    {WidgetKind::terminals, "terminals", "Terminals", "terminal",
     "Laufende Shells und wartende Claude-Sessions", 1, 4, true},
    {WidgetKind::graph, "graph", "Graph", "point.3.connected.trianglepath.dotted",
     "Kleiner Graph deiner Notizen", 2, 8, false},
    {WidgetKind::tool, "tool", "Werkzeug", "wrench.and.screwdriver",
     "Ein selbstgebautes Werkzeug direkt hier", 1, 8, false},
    {WidgetKind::custom, "custom", "Eigenes Widget", "chevron.left.forwardslash.chevron.right",
     "Eigene Kachel aus HTML, CSS und JavaScript", 1, 6, false},
};

// There is no search and no bounds check: a row's place must equal its enum value, as with due,
// which is 3 and sits in the fourth row. Moving or leaving out a row would give kinds the wrong
// properties.
const KindInfo& info(WidgetKind kind) { return kKinds[int(kind)]; }

}  // namespace

QString toRaw(WidgetKind kind) { return QString::fromLatin1(info(kind).raw); }

template <>
std::optional<WidgetKind> fromRaw<WidgetKind>(const QString& raw) {
  for (const KindInfo& k : kKinds)
    if (raw == QLatin1String(k.raw)) return k.kind;
  return std::nullopt;
}

template <>
const QList<WidgetKind>& allCases<WidgetKind>() {
  // Filled on the first call and kept from then on, so the returned reference outlives the call.
  static const QList<WidgetKind> all = [] {
    QList<WidgetKind> l;
    for (const KindInfo& k : kKinds) l.append(k.kind);
    return l;
  }();
  return all;
}

namespace WidgetKinds {

QString title(WidgetKind kind) { return QString::fromUtf8(info(kind).title); }
QString symbol(WidgetKind kind) { return QString::fromLatin1(info(kind).symbol); }
QString summary(WidgetKind kind) { return QString::fromUtf8(info(kind).summary); }
std::pair<qint64, qint64> defaultSize(WidgetKind kind) { return {info(kind).w, info(kind).h}; }
// Each default height in the table lies at least one row above this: welcome 3 against 2,
// terminals 4 against 3.
qint64 minRows(WidgetKind kind) { return kind == WidgetKind::welcome ? 2 : 3; }
bool supportsAutoHeight(WidgetKind kind) { return info(kind).autoHeight; }

}  // namespace WidgetKinds
