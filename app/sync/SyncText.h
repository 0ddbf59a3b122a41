#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "core/sync/SyncStateStore.h"

// Text equality of the sync: note ids, hashes, texts and round ids are equal when their
// NFC forms are, and the peer's lists and maps treat such ids as one.
namespace SyncText {

bool same(const QString& a, const QString& b);
// The form ids are compared in: NFC (ASCII text, most ids, is its own form).
QString key(const QString& id);

// Baselines with an index, so that setting or removing an entry by an equivalent id is a
// lookup, not a scan of every key: a commit of n entries costs n lookups. An id equivalent to
// `id` is stored either as the compared form itself (a plain lookup) or in another form; only
// ids of that second kind, rare, are indexed, each brought into its compared form once. The
// ids stay stored as they were set.
class BaselineIndex {
 public:
  explicit BaselineIndex(QMap<QString, QString>& baselines);
  // Sets the id's baseline, replacing the entries of equivalent ids.
  void set(const QString& id, const QString& hash);
  void remove(const QString& id);

 private:
  // Removes the entries of ids equivalent to `id` but spelled otherwise.
  void removeOtherForms(const QString& id, const QString& compared);

  QMap<QString, QString>& m_baselines;
  QHash<QString, QStringList> m_otherForms;  // compared form → ids stored in another form
};

// Sets the id's baseline, replacing the entry of any equivalent id.
void setBaseline(QMap<QString, QString>& baselines, const QString& id, const QString& hash);
void removeBaseline(QMap<QString, QString>& baselines, const QString& id);
// Removes every conflict of the note; the others keep their order.
void removeConflicts(QList<SyncConflict>& conflicts, const QString& id);
void removeIds(QStringList& ids, const QString& id);
bool containsId(const QStringList& ids, const QString& id);

}  // namespace SyncText
