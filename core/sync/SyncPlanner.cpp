/*
 * Compares two note lists with a base of hashes and yields one action per note found in either
 * list, carrying none of them out. Ids and hashes are brought to NFC first, then the keys of both
 * sides are merged, sorted and classified. A key that only the base knows yields no action.
 */
#include "core/sync/SyncPlanner.h"

#include <QHash>
#include <algorithm>

#include "core/text/Text.h"

namespace SyncPlanner {
namespace {

// NFC key → (id as first given, NFC hash).
using Side = QHash<QString, std::pair<QString, QString>>;

Side sideOf(const QList<NoteEntry>& entries) {
  Side side;
  for (const NoteEntry& entry : entries) {
    const QString key = Text::nfc(entry.id);
    // Ids equal under NFC are one note; the first entry wins.
    if (!side.contains(key)) side.insert(key, {entry.id, Text::nfc(entry.hash)});
  }
  return side;
}

// Code-point order; UTF-16 unit order differs from it above the surrogates.
bool codePointLess(const QString& a, const QString& b) {
  const QList<uint> x = a.toUcs4(), y = b.toUcs4();
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

}  // namespace

QList<SyncAction> plan(const QList<NoteEntry>& local, const QList<NoteEntry>& remote,
                       const QMap<QString, QString>& base) {
  const Side l = sideOf(local), r = sideOf(remote);
  QHash<QString, QString> b;
  for (auto it = base.cbegin(); it != base.cend(); ++it) {
    const QString key = Text::nfc(it.key());
    if (!b.contains(key)) b.insert(key, Text::nfc(it.value()));
  }
  QList<QString> keys = l.keys();
  for (auto it = r.cbegin(); it != r.cend(); ++it) {
    if (!l.contains(it.key())) keys.append(it.key());
  }
  std::sort(keys.begin(), keys.end(), codePointLess);

  QList<SyncAction> actions;
  actions.reserve(keys.size());
  for (const QString& key : keys) {
    const auto li = l.constFind(key), ri = r.constFind(key);
    const auto bi = b.constFind(key);
    using K = SyncAction::Kind;
    K kind;
    // Missing sides come first, since later branches read both iterators. With base A, local A and
    // remote B the note is pulled; with A, B and C it is a conflict.
    if (li == l.constEnd()) {
      kind = K::newRemote;
    } else if (ri == r.constEnd()) {
      kind = K::newLocal;
    } else if (li->second == ri->second) {
      kind = K::inSync;
    } else if (bi == b.constEnd()) {
      kind = K::conflict;
    } else if (*bi == li->second) {
      kind = K::pull;
    } else if (*bi == ri->second) {
      kind = K::push;
    } else {
      kind = K::conflict;
    }
    // Passes on the local spelling where there is one, not the NFC key.
    const QString& id = li != l.constEnd() ? li->first : ri->first;
    actions.append({kind, id});
  }
  return actions;
}

}  // namespace SyncPlanner
