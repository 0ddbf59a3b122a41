/*
 * Treats ids as equal when their NFC forms match, so "é" as one code point and "e" with a
 * combining accent name the same note. The free functions scan a whole list or map for
 * equivalents, while BaselineIndex does the same by lookup for runs of many changes. The index
 * refers to the caller's map, which must outlive it and not be changed elsewhere meanwhile.
 */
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
  for (auto it = baselines.keyBegin(); it != baselines.keyEnd(); ++it) {
    const QString compared = key(*it);
    if (compared != *it) m_otherForms[compared].append(*it);
  }
}

void BaselineIndex::removeOtherForms(const QString& id, const QString& compared) {
  // An entry under `id` itself is left alone here: set overwrites it and remove deletes it
  // afterwards.
  if (compared != id) m_baselines.remove(compared);
  const auto it = m_otherForms.find(compared);
  if (it == m_otherForms.end()) return;
  for (const QString& old : std::as_const(*it))
    if (old != id) m_baselines.remove(old);
  m_otherForms.erase(it);
}

void BaselineIndex::set(const QString& id, const QString& hash) {
  const QString compared = key(id);
  removeOtherForms(id, compared);
  // This has to follow removeOtherForms, which erases the index entry for this compared form.
  if (compared != id) m_otherForms.insert(compared, {id});
  m_baselines.insert(id, hash);
}

void BaselineIndex::remove(const QString& id) {
  const QString compared = key(id);
  removeOtherForms(id, compared);
  m_baselines.remove(id);
}

void removeBaseline(QMap<QString, QString>& baselines, const QString& id) {
  const QString wanted = key(id);
  for (auto it = baselines.begin(); it != baselines.end();) {
    // The scan goes on after a hit, since several spellings of one id may be stored.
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
