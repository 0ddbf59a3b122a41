// The note exchange of a paired phone: the manifest, reading and writing one note with the
// base-hash test, and the write routine every sync path uses for a note.

#include "app/settings/AppSettings.h"
#include "app/settings/BoardPage.h"
#include "app/state/AppState.h"
#include "app/sync/SyncCoordinator.h"
#include "app/sync/SyncText.h"
#include "core/index/NoteHash.h"
#include "core/sync/SyncDTO.h"

// Read from the settings on each call, so a renamed page counts from the next lookup on.
NoteEnumerator::PageNames SyncCoordinator::pageNames() const {
  return {BoardPages::name(BoardPage::privat, *m_settings),
          BoardPages::name(BoardPage::work, *m_settings)};
}

// Looks the id up in the app's present configuration and projects. An empty result means the id
// has no place here; a result does not mean the file exists, which callers find out from the text.
std::optional<NoteRef> SyncCoordinator::noteRef(const QString& id) const {
  return NoteEnumerator::ref(id, m_appState.config(), m_appState.allProjects(), pageNames());
}

// Text the app holds live wins over the file, so hashes and conflict tests see edits that are not
// on disk yet. An empty result covers both a missing and an unreadable file; handlePutNote tells
// them apart with a separate existence test.
std::optional<QString> SyncCoordinator::currentText(const NoteRef& ref) const {
  if (auto live = m_appState.liveText(ref.url)) return live;
  return Files::readText(ref.url);
}

NoteManifest SyncCoordinator::manifest(const QString& peerId,
                                       const NoteEnumerator::Scope& scope) const {
  // The callback reaches this object through a guarded pointer: if it ran after the coordinator
  // was destroyed, it would report no text instead of touching freed memory.
  QPointer<const SyncCoordinator> self(this);
  NoteManifest m = NoteEnumerator::manifest(m_appState.config(), m_appState.allProjects(),
                                            m_state.vaultId, pageNames(), scope,
                                            [self](const NoteRef& ref) -> std::optional<QString> {
                                              if (!self) return std::nullopt;
                                              return self->currentText(ref);
                                            });
  m.proto = SyncProtocol::version;
  // The field stays unset for an unknown peer or an empty list, so the phone gets ids here only
  // when some note must win. resolve adds such ids; a commit that names them as resolved, or a
  // successful put of the note, removes them.
  m.forceWins.reset();
  const auto peer = m_state.peers.constFind(peerId);
  if (peer != m_state.peers.cend() && !peer->forcePush.isEmpty()) m.forceWins = peer->forcePush;
  return m;
}

HTTPResponse SyncCoordinator::handleManifest(const HTTPRequest& request,
                                             const QString& peerId) const {
  // Keeps a missing "kinds" apart from one that is present but empty; the scope decides what each
  // means.
  const auto kinds = request.query.contains(QStringLiteral("kinds"))
                         ? std::optional<QString>(request.query.value(QStringLiteral("kinds")))
                         : std::nullopt;
  const NoteEnumerator::Scope scope = NoteEnumerator::Scope::requested(kinds, now());
  return HTTPResponse::encodedJson(200, manifest(peerId, scope).toJsonBytes());
}

HTTPResponse SyncCoordinator::handleGetNote(const HTTPRequest& request) const {
  if (!request.query.contains(QStringLiteral("id")))
    return HTTPResponse::error(400, QStringLiteral("id fehlt"));
  const QString id = request.query.value(QStringLiteral("id"));
  const auto ref = noteRef(id);
  if (!ref) return HTTPResponse::error(404, QStringLiteral("Notiz hier unbekannt"));
  const auto text = currentText(*ref);
  if (!text) return HTTPResponse::error(404, QStringLiteral("Notiz existiert nicht"));
  // Hash and text come from the same read, so they always match. The phone can send this hash back
  // as the base of its next write.
  return HTTPResponse::encodedJson(
      200, SyncDTO::encode(SyncDTO::NotePayload{id, NoteHash::hash(*text), *text}));
}

// The steps run from test to write to record: the baseline changes only after the text is in
// place, so a failed write leaves the peer's baseline, conflicts and forced ids as they were.
HTTPResponse SyncCoordinator::handlePutNote(const HTTPRequest& request, const QString& peerId) {
  const auto put = SyncDTO::decode<SyncDTO::PutRequest>(request.body);
  if (!put) return HTTPResponse::error(400, QStringLiteral("Ungültige Anfrage"));
  const auto ref = noteRef(put->id);
  if (!ref) return HTTPResponse::error(404, QStringLiteral("Projekt am Mac unbekannt"));

  const auto current = currentText(*ref);
  // A file here that cannot be read as text is the user's and may be anything: a phone
  // that never saw it must not replace it, not even by force.
  if (!current && Files::exists(ref->url))
    return HTTPResponse::error(500,
                               QStringLiteral("Notiz hier nicht lesbar — nicht überschrieben"));
  const QString currentHash = current ? NoteHash::hash(*current) : QString();

  if (put->force != true) {
    // With a note here, the phone must name its current hash: if that is h2, a base of h2 passes,
    // while h1 or no base is a conflict. With no note here it is the other way round: no base
    // means a new note and passes, but a base means the phone knew a version that is gone here.
    const bool conflict = current ? !(put->baseHash && SyncText::same(*put->baseHash, currentHash))
                                  : put->baseHash.has_value();
    if (conflict) {
      // The answer carries this computer's hash and text, so the phone has both sides without
      // asking again. Both are empty when the note no longer exists here.
      return HTTPResponse::encodedJson(409, SyncDTO::encode(SyncDTO::ConflictResponse{
                                                currentHash, current.value_or(QString())}));
    }
  }

  // Equal text is not written again, which spares the file and a reload, but the baseline below is
  // still recorded because both sides now agree.
  if (!current || !SyncText::same(*current, put->text)) {
    if (!writeNote(*ref, put->text))
      return HTTPResponse::error(500, QStringLiteral("Schreiben fehlgeschlagen"));
  }
  const QString hash = NoteHash::hash(put->text);
  const QString id = put->id;
  // The test must come first: operator[] in the change below would otherwise create an entry for a
  // peer that is no longer known.
  if (m_state.peers.contains(peerId)) {
    changeState([&](SyncStateStore& s) {
      SyncPeer& peer = s.peers[peerId];
      // Both sides now hold this text, so for this phone the note has a new baseline, no open
      // conflict and no need to win by force. Other peers keep their entries.
      SyncText::setBaseline(peer.baselines, id, hash);
      SyncText::removeConflicts(peer.conflicts, id);
      SyncText::removeIds(peer.forcePush, id);
    });
  } else {
    persist();
  }
  return HTTPResponse::encodedJson(200, SyncDTO::encode(SyncDTO::PutResponse{hash}));
}

// The file is written first, so a failure leaves the app's live text untouched. The live text must
// follow before the reload: currentText prefers it to the file and would go on reporting the old
// version.
Files::WriteResult SyncCoordinator::writeNote(const NoteRef& ref, const QString& text) {
  const Files::WriteResult written = Files::writeText(ref.url, text, true);
  if (!written) return written;
  m_appState.applyExternalText(text, ref.url);
  m_appState.reload();
  return written;
}
