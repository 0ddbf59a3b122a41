#pragma once

#include <QObject>

#include "app/settings/SettingKeys.h"
#include "core/graph/GraphSettings.h"

class UserDefaults;

// The two sets of graph settings: `global` for the whole-vault graph, `local` for every
// local graph. Read once when the store is made ("graphSettings", "localGraphSettings", JSON
// data in the preference store); a set that cannot be read starts from its own default.
// Every assignment saves; only a changed value notifies.
class GraphSettingsStore final : public QObject {
  Q_OBJECT
 public:
  static inline const QString& globalKey = SettingKeys::graphSettings;
  static inline const QString& localKey = SettingKeys::localGraphSettings;

  explicit GraphSettingsStore(UserDefaults& defaults, QObject* parent = nullptr);
  // The store over the standard preference store, made on first use (main thread).
  static GraphSettingsStore& shared();

  const GraphSettings& global() const { return m_global; }
  const GraphSettings& local() const { return m_local; }
  void setGlobal(const GraphSettings& settings);
  void setLocal(const GraphSettings& settings);

 signals:
  void globalChanged();
  void localChanged();

 private:
  std::optional<GraphSettings> load(const QString& key) const;
  void save(const GraphSettings& settings, const QString& key);

  UserDefaults& m_defaults;
  GraphSettings m_global;
  GraphSettings m_local;
};
