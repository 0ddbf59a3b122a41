// The end of a phone's round (commit) and the open conflicts it leaves: the list the sync
// page shows, and settling one on this computer.

#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QtConcurrent>

#include "app/state/AppState.h"
#include "app/sync/SyncCoordinator.h"
#include "app/sync/SyncText.h"
#include "core/sync/SyncDTO.h"
#include "core/text/CanonicalPath.h"
#include "core/vault/ConflictCopyName.h"

namespace {

// A commit's changes of the baselines, in the order the commit makes them: each note's hash
// set (adding or replacing), then each conflict's baseline removed. Linear in the commit's
// and the baselines' sizes.
void applyToBaselines(const SyncDTO::CommitRequest& commit, QMap<QString, QString>& baselines) {
  SyncText::BaselineIndex index(baselines);
  for (const SyncDTO::BaselineEntry& entry : commit.notes) index.set(entry.id, entry.hash);
  for (const SyncDTO::ConflictEntry& entry : commit.conflicts) index.remove(entry.id);
}

}  // namespace

SyncCoordinator::PreparedCommit SyncCoordinator::prepareCommit(
    const QByteArray& body, const QMap<QString, QString>& baselines) {
  PreparedCommit prepared;
  prepared.commit = SyncDTO::decode<SyncDTO::CommitRequest>(body);
  prepared.base = baselines;
  if (prepared.commit) {
    prepared.baselines = baselines;
    applyToBaselines(*prepared.commit, prepared.baselines);
  }
  return prepared;
}

void SyncCoordinator::commit(const HTTPRequest& request, const QString& peerId, Respond respond) {
  // Requests run one at a time, so nothing but a resolution on this computer can change the
  // peer meanwhile; applying notices that and redoes the baselines.
  const QMap<QString, QString> baselines = m_state.peers.value(peerId).baselines;
  auto* watcher = new QFutureWatcher<PreparedCommit>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, peerId, respond] {
    watcher->deleteLater();
    bool changed = false;
    const HTTPResponse response = applyCommit(watcher->result(), peerId, changed);
    if (!changed) {
      respond(response);
      return;
    }
    // The phone hears "ok" once the round is stored.
    persistInBackground([this, respond, response] {
      m_appState.reload();
      respond(response);
    });
  });
  // Always on the same thread, whose allocator still holds the memory of the last commit's
  // maps: a large commit on fresh memory spends most of its time in page faults.
  watcher->setFuture(QtConcurrent::run(
      &m_preparing, [body = request.body, baselines] { return prepareCommit(body, baselines); }));
}

HTTPResponse SyncCoordinator::handleCommit(const HTTPRequest& request, const QString& peerId) {
  bool changed = false;
  const HTTPResponse response = applyCommit(
      prepareCommit(request.body, m_state.peers.value(peerId).baselines), peerId, changed);
  if (changed) {
    persist();
    m_appState.reload();
  }
  return response;
}

HTTPResponse SyncCoordinator::applyCommit(const PreparedCommit& prepared, const QString& peerId,
                                          bool& changed) {
  const auto& commit = prepared.commit;
  if (!commit) return HTTPResponse::error(400, QStringLiteral("Ungültige Anfrage"));
  if (!m_state.peers.contains(peerId))
    return HTTPResponse::error(401, QStringLiteral("Nicht gekoppelt"));
  const QByteArray ok = SyncDTO::encodeObject(EmptyResponse{}.toJson());
  SyncPeer peer = m_state.peers.value(peerId);
  // A repeated round (the phone did not see the answer) changes nothing.
  if (peer.lastRoundId && SyncText::same(*peer.lastRoundId, commit->roundId))
    return HTTPResponse::json(200, ok);

  if (peer.baselines.isSharedWith(prepared.base))
    peer.baselines = prepared.baselines;
  else
    applyToBaselines(*commit, peer.baselines);
  for (const QString& id : commit->resolved) {
    SyncText::removeConflicts(peer.conflicts, id);
    SyncText::removeIds(peer.forcePush, id);
  }
  for (const SyncDTO::ConflictEntry& entry : commit->conflicts) {
    SyncText::removeConflicts(peer.conflicts, entry.id);
    peer.conflicts.append(SyncConflict{entry.id, entry.displayName, entry.receiverText,
                                       entry.senderText, entry.receiverHash, entry.senderHash,
                                       now()});
  }
  peer.lastRoundId = commit->roundId;
  peer.lastSyncAt = now();
  m_state.peers.insert(peerId, peer);
  emit stateChanged();
  changed = true;
  return HTTPResponse::encodedJson(200, ok);
}

QList<SyncCoordinator::OpenConflict> SyncCoordinator::openConflicts() const {
  QList<OpenConflict> entries;
  for (const SyncPeer& peer : m_state.peers) {
    for (const SyncConflict& conflict : peer.conflicts)
      entries.append({peer.deviceId, peer.deviceName, conflict});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const OpenConflict& a, const OpenConflict& b) {
                     return a.conflict.detectedAt > b.conflict.detectedAt;
                   });
  return entries;
}

void SyncCoordinator::resolve(const QString& peerId, const QString& noteId,
                              ConflictResolution resolution) {
  if (!m_state.peers.contains(peerId)) return;
  const SyncPeer& stored = m_state.peers[peerId];
  const auto found =
      std::find_if(stored.conflicts.cbegin(), stored.conflicts.cend(),
                   [&](const SyncConflict& c) { return SyncText::same(c.noteId, noteId); });
  if (found == stored.conflicts.cend()) return;
  const SyncConflict conflict = *found;
  const QString peerName = stored.deviceName;
  const auto ref = noteRef(noteId);
  if (!ref) return;

  bool written = true;
  if (resolution == ConflictResolution::theirs) {
    written = bool(writeNote(*ref, conflict.remoteText));
  } else if (resolution == ConflictResolution::both) {
    written = writeSibling(*ref, conflict.remoteText, peerName, conflict.detectedAt).has_value();
  }
  if (!written) {
    // Nothing is settled: the phone's text exists only in this conflict.
    const QString failure = QStringLiteral("Konflikt nicht gelöst: ") + conflict.displayName +
                            QStringLiteral(" konnte nicht geschrieben werden.");
    setMessage(failure);
    m_appState.setStatusMessage(failure);
    return;
  }
  changeState([&](SyncStateStore& s) {
    SyncPeer& peer = s.peers[peerId];
    SyncText::removeConflicts(peer.conflicts, noteId);
    if (!SyncText::containsId(peer.forcePush, noteId)) peer.forcePush.append(noteId);
    SyncText::removeBaseline(peer.baselines, noteId);
  });
  m_appState.reload();
  setMessage(QStringLiteral("Konflikt gelöst — wird beim nächsten Sync übertragen."));
}

QString SyncCoordinator::fileSafePeerName(const QString& name) {
  QString safe = name;
  for (QChar& c : safe) {
    if (c == QLatin1Char('/') || c.category() == QChar::Other_Control) c = QLatin1Char('-');
  }
  return safe;
}

std::optional<QString> SyncCoordinator::writeSibling(const NoteRef& ref, const QString& text,
                                                     const QString& peerName, const QDateTime& at) {
  const QString folder = CanonicalPath::parentFolder(ref.url);
  const QByteArray locale = QLocale::system().name().toUtf8();
  const QString stem = QFileInfo(ref.url).completeBaseName();
  const QString peer = fileSafePeerName(peerName);
  const QByteArray bytes = text.toUtf8();
  for (int n = 1; n <= 1000; ++n) {
    const QString name =
        ConflictCopyName::make(stem, peer, at, QStringLiteral(".md"), n, locale.constData());
    const QString path = Files::join(folder, name);
    if (Files::exists(path) || QFileInfo(path).isSymLink()) {
      if (Files::readText(path) == text) {  // this very text was laid beside before
        m_appState.reload();
        return path;
      }
      continue;
    }
    const Files::WriteResult created = Files::createNew(path, bytes, true);
    if (created) {
      m_appState.reload();
      return path;
    }
    if (!Files::exists(path) && !QFileInfo(path).isSymLink()) return std::nullopt;
  }
  return std::nullopt;
}
