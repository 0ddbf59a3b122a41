// The four ready-made layouts.

#include "core/board/Dashboard.h"

namespace {

struct PresetInfo {
  Dashboard::Preset preset;
  const char* raw;
  const char* title;
  const char* summary;
};

// The entries must stand in the order of the enum, because toRaw, title and summary use the
// preset's integer value as an index. A new preset needs its row here at the same position, an
// entry in allCases and a case in preset.
const PresetInfo kPresets[] = {
    {Dashboard::Preset::standard, "standard", "Standard",
     "Willkommen und alle Haufen — wie bisher"},
    {Dashboard::Preset::overview, "overview", "Übersicht",
     "Heute, Fällig und Angeheftet oben, Haufen darunter"},
    {Dashboard::Preset::calm, "calm", "Ruhig",
     "Nur Willkommen, Heute, Zuletzt und deine zwei Seiten"},
    {Dashboard::Preset::claude, "claude", "Claude-Arbeit",
     "Terminals, Angeheftet, Zuletzt und Graph für die Arbeit mit Claude Code"},
};

// Builds a card that counts as added by the user. The id has to be unique within its preset, since
// lookups by id stop at the first match.
WidgetInstance card(const char* id, WidgetKind kind, GridRect rect) {
  WidgetInstance w = WidgetInstance::make(QString::fromLatin1(id), kind, std::nullopt, rect);
  w.fullWidth = kind == WidgetKind::welcome;
  w.manual = true;
  return w;
}

}  // namespace

QString toRaw(Dashboard::Preset preset) { return QString::fromLatin1(kPresets[int(preset)].raw); }

template <>
std::optional<Dashboard::Preset> fromRaw<Dashboard::Preset>(const QString& raw) {
  // Searches by exact, case-sensitive text and gives nothing for an unknown name, so callers have
  // to handle that case.
  for (const PresetInfo& p : kPresets)
    if (raw == QLatin1String(p.raw)) return p.preset;
  return std::nullopt;
}

template <>
const QList<Dashboard::Preset>& allCases<Dashboard::Preset>() {
  static const QList<Dashboard::Preset> all{Dashboard::Preset::standard,
                                            Dashboard::Preset::overview, Dashboard::Preset::calm,
                                            Dashboard::Preset::claude};
  return all;
}

namespace DashboardPresets {
// Read as UTF-8 because the titles and summaries contain umlauts and dashes; the raw names are
// plain ASCII, so Latin-1 is enough for them.
QString title(Dashboard::Preset preset) { return QString::fromUtf8(kPresets[int(preset)].title); }
QString summary(Dashboard::Preset preset) {
  return QString::fromUtf8(kPresets[int(preset)].summary);
}
}  // namespace DashboardPresets

Dashboard Dashboard::preset(Preset preset) {
  using K = WidgetKind;
  // Starts from the default page style, and each case changes only the page fields that differ
  // from it.
  Dashboard d;
  switch (preset) {
    case Preset::standard:
      // No piles are listed in any preset; merged adds them for the wanted sources.
      d.widgets = {card("welcome", K::welcome, {0, 0, 3, 3})};
      break;
    case Preset::overview:
      // The greeting card covers rows 0 to 2, so the second line starts at row 3, with one card in
      // each of three columns.
      d.widgets = {card("welcome", K::welcome, {0, 0, 3, 3}),
                   card("daily-1", K::daily, {0, 3, 1, 6}), card("due-1", K::due, {1, 3, 1, 6}),
                   card("pinned-1", K::pinned, {2, 3, 1, 6})};
      break;
    case Preset::calm:
      d.widgets = {card("welcome", K::welcome, {0, 0, 3, 3}),
                   card("daily-1", K::daily, {0, 3, 2, 8}),
                   card("recent-1", K::recent, {2, 3, 1, 8})};
      // With this off, merged adds only the page piles and leaves out the projects.
      d.page.autoProjectPiles = false;
      break;
    case Preset::claude:
      // The greeting card is 2 rows high here, so the next line starts at row 2; its cards are 5
      // rows high, which puts the last line at row 7. There the widths 2 and 1 fill the three
      // columns.
      d.widgets = {card("welcome", K::welcome, {0, 0, 3, 2}),
                   card("terminals-1", K::terminals, {0, 2, 1, 5}),
                   card("pinned-1", K::pinned, {1, 2, 1, 5}),
                   card("recent-1", K::recent, {2, 2, 1, 5}),
                   card("graph-1", K::graph, {0, 7, 2, 8}),
                   card("due-1", K::due, {2, 7, 1, 8})};
      d.page.maxWidth = 1200;
      break;
  }
  return d;
}
