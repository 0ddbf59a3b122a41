#include "app/sync/SyncText.h"

#include <algorithm>

namespace SyncText {

bool same(const QString& a, const QString& b) { return a == b || key(a) == key(b); }

QString key(const QString& id) {
  const bool ascii =
      std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.unicode() < 0x80; });
  return ascii ? id : id.normalized(QString::NormalizationForm_C);
}

BaselineIndex::BaselineIndex(QMap<QString, QString>& baselines) : m_baselines(baselines) {
  m_stored.reserve(baselines.size());
  for (auto it = baselines.keyBegin(); it != baselines.keyEnd(); ++it)
    m_stored[key(*it)].append(*it);
}

void BaselineIndex::set(const QString& id, const QString& hash) {
  QStringList& stored = m_stored[key(id)];
  for (const QString& old : std::as_const(stored))
    if (old != id) m_baselines.remove(old);
  stored = QStringList{id};
  m_baselines.insert(id, hash);
}

void BaselineIndex::remove(const QString& id) {
  const auto it = m_stored.find(key(id));
  if (it == m_stored.end()) return;
  for (const QString& old : std::as_const(*it)) m_baselines.remove(old);
  m_stored.erase(it);
}

void removeBaseline(QMap<QString, QString>& baselines, const QString& id) {
  const QString wanted = key(id);
  for (auto it = baselines.begin(); it != baselines.end();) {
    it = it.key() == id || key(it.key()) == wanted ? baselines.erase(it) : std::next(it);
  }
}

void setBaseline(QMap<QString, QString>& baselines, const QString& id, const QString& hash) {
  removeBaseline(baselines, id);
  baselines.insert(id, hash);
}

void removeConflicts(QList<SyncConflict>& conflicts, const QString& id) {
  conflicts.removeIf([&](const SyncConflict& c) { return same(c.noteId, id); });
}

void removeIds(QStringList& ids, const QString& id) {
  ids.removeIf([&](const QString& other) { return same(other, id); });
}

bool containsId(const QStringList& ids, const QString& id) {
  return std::any_of(ids.cbegin(), ids.cend(), [&](const QString& o) { return same(o, id); });
}

}  // namespace SyncText
