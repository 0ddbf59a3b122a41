/*
 * Keeps the texts of the settings tabs in one table, from which the tab list, the raw names, the
 * titles and the symbols are all read.
 */
#include "app/state/SettingsNavigation.h"

namespace SettingsTabs {

namespace {
struct Row {
  SettingsTab tab;
  const char* raw;
  const char* title;
  const char* symbol;
};
// Rows must stand in the enum's declaration order, because rowOf uses the enum value as index:
// `ai` has value 5 and reads the sixth row. A tab added without its row would read past the end.
constexpr Row rows[] = {
    {SettingsTab::design, "design", "Design", "paintpalette"},
    {SettingsTab::font, "font", "Schrift", "textformat"},
    {SettingsTab::storage, "storage", "Speicherorte", "internaldrive"},
    {SettingsTab::behavior, "behavior", "Verhalten", "keyboard"},
    {SettingsTab::start, "start", "Startseite", "house"},
    {SettingsTab::ai, "ai", "KI", "sparkles"},
    {SettingsTab::terminal, "terminal", "Terminal", "terminal"},
    {SettingsTab::sync, "sync", "Sync", "iphone.and.arrow.forward"},
};
const Row& rowOf(SettingsTab tab) { return rows[static_cast<int>(tab)]; }
}  // namespace

const QList<SettingsTab>& all() {
  static const QList<SettingsTab> tabs = [] {
    QList<SettingsTab> list;
    for (const Row& r : rows) list.append(r.tab);
    return list;
  }();
  return tabs;
}

QString toRaw(SettingsTab tab) { return QString::fromLatin1(rowOf(tab).raw); }

std::optional<SettingsTab> fromRaw(const QString& raw) {
  // Exact, case-sensitive comparison: "font" is found, "Font" gives nothing.
  for (const Row& r : rows)
    if (raw == QLatin1StringView(r.raw)) return r.tab;
  return std::nullopt;
}

QString title(SettingsTab tab) { return QString::fromUtf8(rowOf(tab).title); }

QString symbol(SettingsTab tab) { return QString::fromLatin1(rowOf(tab).symbol); }

}  // namespace SettingsTabs
