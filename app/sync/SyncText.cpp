#include "app/sync/SyncText.h"

namespace SyncText {

bool same(const QString& a, const QString& b) {
  return a == b ||
         a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

void removeBaseline(QMap<QString, QString>& baselines, const QString& id) {
  for (auto it = baselines.begin(); it != baselines.end();) {
    it = same(it.key(), id) ? baselines.erase(it) : std::next(it);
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
