/*
 * Keeps the start page's layout in memory and mirrors it to the user defaults. The constructor
 * reads the defaults once through load; after that, update and updatePage change a copy and hand
 * it to commit, so a half-made change is never seen. Edit mode, styling id and undo copy each have
 * their own setter, which signals only on a real change.
 */
#include "app/state/DashboardStore.h"

#include "app/settings/SettingKeys.h"
#include "app/state/AppServices.h"
#include "platform/UserDefaults.h"

DashboardStore::DashboardStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_dashboard(load()) {}

DashboardStore* DashboardStore::shared() {
  const AppServices* services = AppServices::shared();
  return services ? services->service<DashboardStore>() : nullptr;
}

Dashboard DashboardStore::load() const {
  if (auto d = Dashboard::decode(m_defaults.data(dashboardKey))) return *d;
  // Reached when the data is absent or does not decode, so an unreadable value falls through to
  // the next source instead of failing.
  if (const auto text = m_defaults.string(dashboardKey))
    if (auto d = Dashboard::decode(text->toUtf8())) return *d;
  if (const auto legacy = m_defaults.data(legacyKey))
    if (const auto layout = Dashboard::decodeLegacy(*legacy))
      return Dashboard::migrated(layout->placements, layout->autoHeight);
  return Dashboard::preset(Dashboard::Preset::standard);
}

void DashboardStore::commit(const Dashboard& next, bool animated) {
  if (next == m_dashboard) return;
  // Assigned before the signal, so directly connected slots already read the new layout. The write
  // below encodes the member rather than `next`, so a nested commit from a slot is not overwritten
  // with the older layout.
  m_dashboard = next;
  emit dashboardChanged(animated);
  m_defaults.setValue(dashboardKey, m_dashboard.encoded());
}

void DashboardStore::setEditing(bool editing) {
  if (editing == m_editing) return;
  m_editing = editing;
  emit editingChanged();
}

void DashboardStore::setStyling(const std::optional<QString>& id) {
  if (id == m_styling) return;
  m_styling = id;
  emit stylingChanged();
}

void DashboardStore::setBeforePreset(const std::optional<Dashboard>& copy) {
  if (copy == m_beforePreset) return;
  m_beforePreset = copy;
  emit beforePresetChanged();
}

void DashboardStore::update(const std::function<void(Dashboard&)>& change, bool animated) {
  Dashboard next = m_dashboard;
  change(next);
  commit(next, animated);
}

void DashboardStore::updateWidget(const QString& id,
                                  const std::function<void(WidgetInstance&)>& change) {
  commit(m_dashboard.updating(id, change), true);
}

void DashboardStore::updatePage(const std::function<void(DashboardPageStyle&)>& change) {
  Dashboard next = m_dashboard;
  change(next.page);
  commit(next, true);
}

void DashboardStore::apply(Dashboard::Preset preset) {
  // Must precede the commit, which overwrites the layout being kept.
  setBeforePreset(m_dashboard);
  commit(Dashboard::preset(preset), true);
}

void DashboardStore::undoPreset() {
  if (!m_beforePreset) return;
  // Copied out first, because the next line empties the optional it comes from.
  const Dashboard previous = *m_beforePreset;
  setBeforePreset(std::nullopt);
  commit(previous, true);
}

void DashboardStore::beginEditing() {
  m_defaults.setValue(SettingKeys::lastSelection, QStringLiteral("start"));
  if (onShowMainWindow) onShowMainWindow();
  setEditing(true);
}
