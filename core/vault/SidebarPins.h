#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The user's pinned sidebar entries (navigation codes such as "pg:private" or "p:slug"),
// in display order. Never holds an empty entry or the same entry twice.
struct SidebarPins {
  SidebarPins() = default;
  explicit SidebarPins(const QStringList& items);
  // No pins for text that is not a JSON array of texts.
  static SidebarPins fromJson(const QString& json);

  const QStringList& items() const { return m_items; }
  // Compact JSON array text.
  QString json() const;

  bool contains(const QString& entry) const;
  // Without the entry if it was pinned, else with it appended.
  SidebarPins toggling(const QString& entry) const;
  // The entry placed right in front of `target`; at the end without a pinned target.
  SidebarPins moving(const QString& entry, const std::optional<QString>& target) const;
  SidebarPins pruned(const std::function<bool(const QString&)>& valid) const;

  bool operator==(const SidebarPins&) const = default;

 private:
  QStringList m_items;
};
