#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The eight tabs of the settings window, in their order.
enum class SettingsTab { design, font, storage, behavior, start, ai, terminal, sync };

namespace SettingsTabs {
// Every tab in sidebar order.
const QList<SettingsTab>& all();
// "design", "font", … ; nothing for any other text.
QString toRaw(SettingsTab tab);
std::optional<SettingsTab> fromRaw(const QString& raw);
// The German title of the sidebar row and the content heading.
QString title(SettingsTab tab);
// The symbol name of the sidebar row's icon.
QString symbol(SettingsTab tab);
}  // namespace SettingsTabs

// Which settings tab to show next: whoever wants the settings window on a tab sets
// `requested`; the settings window takes it over and clears it.
class SettingsNavigation final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  const std::optional<SettingsTab>& requested() const { return m_requested; }
  void setRequested(const std::optional<SettingsTab>& tab) {
    if (tab == m_requested) return;
    m_requested = tab;
    emit requestedChanged();
  }

 signals:
  void requestedChanged();

 private:
  std::optional<SettingsTab> m_requested;
};
