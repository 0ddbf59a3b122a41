// Pairing by a six-digit code: making the code, its expiry and lock, and the pairing
// request, whose right code is answered only once the phone's token is in the keychain.

#include <QRandomGenerator>

#include "app/sync/SyncCoordinator.h"
#include "app/sync/SyncKeychain.h"
#include "core/index/NoteHash.h"
#include "core/sync/SyncDTO.h"

QString SyncCoordinator::startPairing() {
  const quint32 drawn = QRandomGenerator::system()->bounded(1000000u);
  const QString code = QStringLiteral("%1").arg(drawn, 6, 10, QLatin1Char('0'));
  setPairingCode(code);
  setPairingExpiresAt(now().addSecs(pairingLifetimeSecs));
  m_failedPairAttempts = 0;
  m_pairingLockedUntil.reset();
  return code;
}

bool SyncCoordinator::pairingIsOpen() const {
  return m_pairingCode && m_pairingExpiresAt && *m_pairingExpiresAt > now();
}

void SyncCoordinator::cancelPairing() {
  setPairingCode(std::nullopt);
  setPairingExpiresAt(std::nullopt);
}

void SyncCoordinator::handlePair(const HTTPRequest& request, Respond respond) {
  const QDateTime moment = now();
  if (m_pairingLockedUntil && *m_pairingLockedUntil > moment) {
    respond(
        HTTPResponse::error(429, QStringLiteral("Zu viele Versuche — Code am Mac neu erzeugen.")));
    return;
  }
  if (!pairingIsOpen()) {
    respond(HTTPResponse::error(403, QStringLiteral("Kein Kopplungsvorgang aktiv")));
    return;
  }
  const auto pair = SyncDTO::decode<SyncDTO::PairRequest>(request.body);
  if (!pair) {
    respond(HTTPResponse::error(400, QStringLiteral("Ungültige Anfrage")));
    return;
  }
  // Compared exactly as sent: " 000042" or "42" is a wrong code.
  if (!constantTimeEquals(pair->code, *m_pairingCode)) {
    ++m_failedPairAttempts;
    if (m_failedPairAttempts < maxPairAttempts) {
      respond(HTTPResponse::error(403, QStringLiteral("Code stimmt nicht")));
      return;
    }
    cancelPairing();
    m_pairingLockedUntil = moment.addSecs(pairingLockSecs);
    respond(
        HTTPResponse::error(429, QStringLiteral("Zu viele Fehlversuche — Kopplung abgebrochen.")));
    return;
  }

  // The token is stored first: a phone told it is paired must still be let in after a
  // restart. Until the keychain reports, the request queue holds every other request.
  const QString token = SyncKeychain::makeToken();
  const QString code = *m_pairingCode;
  const SyncDTO::PairRequest req = *pair;
  QPointer<SyncCoordinator> self(this);
  auto finish = [self, req, token, code, respond](
                    bool stored, const std::optional<QHash<QString, QString>>& item) {
    if (!self) return;
    SyncCoordinator& c = *self;
    if (!stored) {
      c.setMessage(pairingNotStoredMessage);
      respond(HTTPResponse::error(500, pairingNotStoredMessage));
      return;
    }
    if (!c.m_tokens) c.m_tokens = item.value_or(QHash<QString, QString>{});
    c.m_tokens->insert(req.deviceId, token);
    // A code made while the keychain worked is another pairing and stays open.
    if (c.m_pairingCode == code) c.cancelPairing();
    c.changeState([&](SyncStateStore& s) {
      SyncPeer peer = s.peers.value(req.deviceId);
      if (!s.peers.contains(req.deviceId)) {
        peer = SyncPeer{};
        peer.deviceId = req.deviceId;
      }
      peer.deviceName = req.deviceName;
      s.peers.insert(req.deviceId, peer);
    });
    c.setMessage(req.deviceName + QStringLiteral(" gekoppelt."));
    const SyncDTO::PairResponse answer{token, c.m_state.deviceId, c.m_state.deviceName,
                                       c.m_state.vaultId};
    const QByteArray json = SyncDTO::encode(answer);
    respond(HTTPResponse::encodedJson(200, json));
  };
  if (!m_keychain) {  // screenshot mode: the token lives for this run only
    finish(true, std::nullopt);
    return;
  }
  m_keychain->update(req.deviceId, token, [finish](const SyncKeychain::Update& update) {
    finish(update.written, update.tokens);
  });
}
