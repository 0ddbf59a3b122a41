/*
 * Keeps an ordered list of pinned entries as a value: each change builds a plain list and passes
 * it through the constructor. There normalised() drops empty entries and repeats, so the changing
 * methods need not guard against them. Comparisons go by canonical equivalence, while the stored
 * text keeps its own spelling.
 */
#include "core/vault/SidebarPins.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "core/text/Text.h"

namespace {

// Drops empty entries and later repeats; canonically equivalent texts count as equal.
QStringList normalised(const QStringList& items) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& item : items) {
    if (item.isEmpty()) continue;
    const QString key = Text::nfc(item);
    if (seen.contains(key)) continue;
    seen.insert(key);
    // The entry is kept as written; the composed key serves only to spot repeats, so the first
    // spelling wins.
    out << item;
  }
  return out;
}

qsizetype indexOf(const QStringList& items, const QString& entry) {
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (Text::equalCanonical(items[i], entry)) return i;
  }
  return -1;
}

}  // namespace

SidebarPins::SidebarPins(const QStringList& items) : m_items(normalised(items)) {}

SidebarPins SidebarPins::fromJson(const QString& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
  if (!doc.isArray()) return {};
  QStringList items;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isString()) return {};
    items << v.toString();
  }
  return SidebarPins(items);
}

QString SidebarPins::json() const {
  return QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(m_items)).toJson(QJsonDocument::Compact));
}

bool SidebarPins::contains(const QString& entry) const { return indexOf(m_items, entry) >= 0; }

SidebarPins SidebarPins::toggling(const QString& entry) const {
  QStringList items = m_items;
  const qsizetype at = indexOf(items, entry);
  if (at >= 0) {
    items.removeAt(at);
  } else {
    // An empty entry appended here is dropped again by the constructor.
    items << entry;
  }
  return SidebarPins(items);
}

SidebarPins SidebarPins::moving(const QString& entry, const std::optional<QString>& target) const {
  // Without this return the entry would be taken out, then not be found as its own target, and
  // land at the end.
  if (target && Text::equalCanonical(*target, entry)) return *this;
  QStringList items;
  for (const QString& item : m_items) {
    if (!Text::equalCanonical(item, entry)) items << item;
  }
  // The target is looked up after the entry is taken out, so the index needs no correction: moving
  // a before c in [a, b, c] searches [b, c], finds 1 and gives [b, a, c]. An entry not yet pinned
  // becomes pinned by the move.
  const qsizetype at = target ? indexOf(items, *target) : -1;
  if (at >= 0) {
    items.insert(at, entry);
  } else {
    items << entry;
  }
  return SidebarPins(items);
}

SidebarPins SidebarPins::pruned(const std::function<bool(const QString&)>& valid) const {
  QStringList items;
  for (const QString& item : m_items) {
    if (valid(item)) items << item;
  }
  return SidebarPins(items);
}
