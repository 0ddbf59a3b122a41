/*
 * Keeps the set of collapsed group ids and converts it to and from JSON text. Ids are composed on
 * entry and again on each lookup or toggle, so both sides of a comparison have the same form. A
 * change yields a new value and leaves the old one as it was.
 */
#include "core/vault/SidebarGroups.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "core/text/Text.h"

namespace {

// Ascending by code point (UTF-16 order would put U+E000..U+FFFF after supplementary
// characters).
bool codePointLess(const QString& a, const QString& b) {
  const QList<uint> ua = a.toUcs4();
  const QList<uint> ub = b.toUcs4();
  return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

}  // namespace

SidebarGroups::SidebarGroups(const QSet<QString>& collapsed) {
  // Ids are kept composed so that canonically equal ids are one member.
  for (const QString& id : collapsed) m_collapsed.insert(Text::nfc(id));
}

SidebarGroups SidebarGroups::fromJson(const QString& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
  if (!doc.isArray()) return {};
  QSet<QString> ids;
  for (const QJsonValue& v : doc.array()) {
    // One entry of another kind discards the whole list, not just itself.
    if (!v.isString()) return {};
    ids.insert(v.toString());
  }
  return SidebarGroups(ids);
}

QString SidebarGroups::json() const {
  QStringList ids(m_collapsed.begin(), m_collapsed.end());
  // QSet has no fixed iteration order, so without sorting equal sets could give different texts.
  std::sort(ids.begin(), ids.end(), codePointLess);
  return QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

bool SidebarGroups::isCollapsed(const QString& id) const {
  return m_collapsed.contains(Text::nfc(id));
}

SidebarGroups SidebarGroups::toggling(const QString& id) const {
  SidebarGroups next = *this;
  const QString key = Text::nfc(id);
  // remove() returns false when the id was not in the set, which is the case where it has to be
  // added.
  if (!next.m_collapsed.remove(key)) next.m_collapsed.insert(key);
  return next;
}
