/*
 * Loads both sets of graph settings from the preference store at construction, then serves them
 * from memory. Each setter replaces its set, writes it out as JSON and signals last, so a listener
 * reads the new value.
 */
#include "app/graph/GraphSettingsStore.h"

#include "platform/UserDefaults.h"

GraphSettingsStore::GraphSettingsStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
  m_global = load(globalKey).value_or(GraphSettings::defaultGlobal());
  m_local = load(localKey).value_or(GraphSettings::defaultLocal());
}

GraphSettingsStore& GraphSettingsStore::shared() {
  // Never deleted, so the reference stays valid through static destruction at exit.
  static GraphSettingsStore* instance = new GraphSettingsStore(UserDefaults::standard());
  return *instance;
}

std::optional<GraphSettings> GraphSettingsStore::load(const QString& key) const {
  // Only a data value counts; a text under the key is no stored set.
  const std::optional<QByteArray> data = m_defaults.data(key);
  if (!data) return std::nullopt;
  return GraphSettings::fromJson(*data);
}

void GraphSettingsStore::save(const GraphSettings& settings, const QString& key) {
  // When toJson yields nothing, the stored data stays as it was, though the set in memory has
  // already changed.
  if (const std::optional<QByteArray> json = settings.toJson()) m_defaults.setValue(key, *json);
}

void GraphSettingsStore::setGlobal(const GraphSettings& settings) {
  // Compared before the assignment, which makes the two equal.
  const bool differs = !(m_global == settings);
  m_global = settings;
  save(m_global, globalKey);
  if (differs) emit globalChanged();
}

void GraphSettingsStore::setLocal(const GraphSettings& settings) {
  const bool differs = !(m_local == settings);
  m_local = settings;
  save(m_local, localKey);
  if (differs) emit localChanged();
}
