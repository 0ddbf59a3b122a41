#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "app/settings/SettingKeys.h"
#include "core/board/Dashboard.h"

class UserDefaults;

// The one holder of the start page's layout, its edit mode, the card whose style popover
// is open and the undo copy of the last preset. Every change of the layout ends in one
// commit: nothing happens when the new layout equals the current one; otherwise it is
// assigned, announced (views animate when asked) and written as data under "dashboard".
// Only the layout is stored; a restart starts outside edit mode and without undo copy.
class DashboardStore final : public QObject {
  Q_OBJECT
 public:
  static inline const QString& dashboardKey = SettingKeys::dashboard;
  static inline const QString& legacyKey = SettingKeys::boardLayout;

  // Loads the layout once: the "dashboard" data, else its text form, else the legacy
  // "boardLayout" migrated, else the standard preset. Loading writes nothing.
  explicit DashboardStore(UserDefaults& defaults, QObject* parent = nullptr);
  // The store of the service container that is alive; none before it is built.
  static DashboardStore* shared();

  const Dashboard& dashboard() const { return m_dashboard; }
  bool editing() const { return m_editing; }
  void setEditing(bool editing);
  // Id of the widget whose style popover is open.
  const std::optional<QString>& styling() const { return m_styling; }
  void setStyling(const std::optional<QString>& id);
  // The layout just before the last applied preset.
  const std::optional<Dashboard>& beforePreset() const { return m_beforePreset; }

  void update(const std::function<void(Dashboard&)>& change, bool animated);
  void updateWidget(const QString& id, const std::function<void(WidgetInstance&)>& change);
  void updatePage(const std::function<void(DashboardPageStyle&)>& change);
  // Keeps the current layout as the undo copy, also when the preset equals it.
  void apply(Dashboard::Preset preset);
  void undoPreset();
  // Shows the start page in edit mode and brings the main window forward.
  void beginEditing();
  // Brings the main window to the front; installed by the service container.
  std::function<void()> onShowMainWindow;

 signals:
  // The layout changed; `animated` asks views to move cards with the board's ease-out.
  void dashboardChanged(bool animated);
  void editingChanged();
  void stylingChanged();
  void beforePresetChanged();

 private:
  Dashboard load() const;
  void commit(const Dashboard& next, bool animated);
  void setBeforePreset(const std::optional<Dashboard>& copy);

  UserDefaults& m_defaults;
  Dashboard m_dashboard;
  bool m_editing = false;
  std::optional<QString> m_styling;
  std::optional<Dashboard> m_beforePreset;
};
