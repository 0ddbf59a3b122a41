#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "core/index/NoteManifest.h"

// What a two-way sync of notes has to do, from both sides' manifests and the hashes both
// last agreed on. Compares hashes only (texts count equal under canonical equivalence);
// one action per note id, never a deletion.
struct SyncAction {
  enum class Kind { inSync, pull, push, newLocal, newRemote, conflict };
  Kind kind = Kind::inSync;
  QString id;
  bool operator==(const SyncAction&) const = default;
};

namespace SyncPlanner {

// One action for every id of `local` or `remote`, ordered by id (code points after NFC).
// Of entries repeating an id the first counts.
QList<SyncAction> plan(const QList<NoteEntry>& local, const QList<NoteEntry>& remote,
                       const QMap<QString, QString>& base);

}  // namespace SyncPlanner
