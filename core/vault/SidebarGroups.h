#pragma once

#include <QSet>
#include <QString>

// Which sidebar groups are collapsed.
struct SidebarGroups {
  inline static const QString tools = QStringLiteral("tools");
  inline static const QString files = QStringLiteral("files");
  // The group of the projects of one type.
  static QString projectGroupId(const QString& type) { return QStringLiteral("type:") + type; }

  SidebarGroups() = default;
  explicit SidebarGroups(const QSet<QString>& collapsed);
  // None collapsed for text that is not a JSON array of texts.
  static SidebarGroups fromJson(const QString& json);

  // The collapsed ids in canonical (NFC) form.
  const QSet<QString>& collapsed() const { return m_collapsed; }
  // Compact JSON array, sorted so that equal sets give equal texts.
  QString json() const;

  bool isCollapsed(const QString& id) const;
  SidebarGroups toggling(const QString& id) const;

  bool operator==(const SidebarGroups&) const = default;

 private:
  QSet<QString> m_collapsed;
};
