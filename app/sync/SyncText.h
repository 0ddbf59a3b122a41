#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "core/sync/SyncStateStore.h"

// Text equality of the sync: note ids, hashes, texts and round ids are equal when their
// NFC forms are, and the peer's lists and maps treat such ids as one.
namespace SyncText {

bool same(const QString& a, const QString& b);

// Sets the id's baseline, replacing the entry of any equivalent id.
void setBaseline(QMap<QString, QString>& baselines, const QString& id, const QString& hash);
void removeBaseline(QMap<QString, QString>& baselines, const QString& id);
// Removes every conflict of the note; the others keep their order.
void removeConflicts(QList<SyncConflict>& conflicts, const QString& id);
void removeIds(QStringList& ids, const QString& id);
bool containsId(const QStringList& ids, const QString& id);

}  // namespace SyncText
