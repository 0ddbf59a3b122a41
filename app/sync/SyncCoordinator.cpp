/*
 * Runs the sync service on the main thread, from switching the server on to answering its requests
 * and saving the state. The server's thread hands a request over through a queued call; handle()
 * queues it, pump() takes one at a time, and dispatch() finds the route, checks the token where
 * one is needed and runs the handler. The token table stays unset until the keychain has been
 * read, and token routes answer 401 until then. Setters emit their signal only when a value really
 * changes. State changes are saved from the main thread or, as copies, on a one-thread pool.
 */
#include "app/sync/SyncCoordinator.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QtConcurrent>

#include "app/settings/AppSettings.h"
#include "app/state/AppState.h"
#include "app/sync/SyncKeychain.h"
#include "core/index/NoteHash.h"
#include "core/index/NoteManifest.h"
#include "core/sync/SyncDTO.h"
#include "platform/NetworkAddresses.h"
#include "platform/SyncServer.h"

Q_LOGGING_CATEGORY(lcSync, "tamblix.sync")

const QString SyncCoordinator::keychainUnreachableMessage =
    QStringLiteral("Schlüsselbund nicht erreichbar — gekoppelte Geräte werden abgewiesen.");
const QString SyncCoordinator::pairingNotStoredMessage =
    QStringLiteral("Kopplung nicht gespeichert — Schlüsselbund nicht erreichbar");

SyncCoordinator::SyncCoordinator(AppState& appState, QObject* parent)
    : SyncCoordinator(appState, Options{}, parent) {}

SyncCoordinator::SyncCoordinator(AppState& appState, Options options, QObject* parent)
    : QObject(parent),
      m_appState(appState),
      m_settings(options.settings ? options.settings : &AppSettings::shared()),
      m_now(options.now ? options.now : systemClock()),
      m_environment(options.environment.value_or(QProcessEnvironment::systemEnvironment())),
      m_deadlineMs(options.connectionDeadlineMs) {
  // Screenshot mode starts with no paired phone and never touches the keychain.
  m_screenshotMode = m_environment.contains(QStringLiteral("VELLASTRO_SHOTS"));
  if (m_screenshotMode) {
    // An empty table counts as read, unlike an unset one, so start() goes straight to
    // startServer() and no token matches. m_keychain stays null, which loadTokensThenStart() and
    // unpair() check for.
    m_tokens = QHash<QString, QString>{};
  } else {
    m_keychain = new SyncKeychain(options.tokenStore, this);
  }
  m_saving.setMaxThreadCount(1);
  m_preparing.setMaxThreadCount(1);
  m_state = SyncStateStore::load(stateFilePath());
  m_state.syncVaultIdentity(m_appState.config().vaultRoot);
  m_state.save(stateFilePath());
  installRoutes();
}

SyncCoordinator::~SyncCoordinator() {
  delete m_server;
  // Both pools finish while the members still exist, so a save under way is written completely.
  // Its `done` no longer runs, because the watcher that would report it is a child of this object.
  m_preparing.waitForDone();
  m_saving.waitForDone();
}

void SyncCoordinator::installRoutes() {
  using C = SyncCoordinator;
  // Answers at once with what `answer` returns.
  auto at = [](HTTPResponse (*answer)(C&, const HTTPRequest&, const QString&)) {
    // The answer is given before the handler returns, so pump() can go on with its loop. Routes
    // not wrapped in `at` receive `respond` itself and may keep it for later.
    return [answer](C& c, const HTTPRequest& r, const QString& peer, Respond respond) {
      respond(answer(c, r, peer));
    };
  };
  const QString get = QStringLiteral("GET"), put = QStringLiteral("PUT"),
                post = QStringLiteral("POST");
  m_routes = {
      {get, QStringLiteral("/v1/hello"), false,
       at([](C& c, const HTTPRequest&, const QString&) { return c.hello(); })},
      {post, QStringLiteral("/v1/pair"), false,
       [](C& c, const HTTPRequest& r, const QString&, Respond respond) {
         c.handlePair(r, std::move(respond));
       }},
      {get, QStringLiteral("/v1/manifest"), true,
       at([](C& c, const HTTPRequest& r, const QString& p) { return c.handleManifest(r, p); })},
      {get, QStringLiteral("/v1/note"), true,
       at([](C& c, const HTTPRequest& r, const QString&) { return c.handleGetNote(r); })},
      {put, QStringLiteral("/v1/note"), true,
       at([](C& c, const HTTPRequest& r, const QString& p) { return c.handlePutNote(r, p); })},
      {get, QStringLiteral("/v1/assets"), true,
       at([](C& c, const HTTPRequest& r, const QString&) { return c.handleListAssets(r); })},
      {get, QStringLiteral("/v1/asset"), true,
       at([](C& c, const HTTPRequest& r, const QString&) { return c.handleGetAsset(r); })},
      {put, QStringLiteral("/v1/asset"), true,
       at([](C& c, const HTTPRequest& r, const QString&) { return c.handlePutAsset(r); })},
      {get, QStringLiteral("/v1/tools"), true,
       at([](C& c, const HTTPRequest&, const QString&) { return c.handleListTools(); })},
      {get, QStringLiteral("/v1/tool/file"), true,
       at([](C& c, const HTTPRequest& r, const QString&) { return c.handleGetToolFile(r); })},
      {put, QStringLiteral("/v1/tool/file"), true,
       at([](C& c, const HTTPRequest& r, const QString&) { return c.handlePutToolFile(r); })},
      {post, QStringLiteral("/v1/commit"), true,
       [](C& c, const HTTPRequest& r, const QString& p, Respond respond) {
         c.commit(r, p, std::move(respond));
       }},
      {get, QStringLiteral("/v1/app/android"), true,
       at([](C& c, const HTTPRequest&, const QString&) { return c.handleAndroidManifest(); })},
      {get, QStringLiteral("/v1/app/android/apk"), true,
       at([](C& c, const HTTPRequest&, const QString&) { return c.handleAndroidPackage(); })},
      {post, QStringLiteral("/v1/unpair"), true,
       [](C& c, const HTTPRequest&, const QString& peerId, Respond respond) {
         c.unpair(peerId, [respond] { respond(HTTPResponse::json(200, QByteArrayLiteral("{}"))); });
       }},
  };
}

QDateTime SyncCoordinator::now() const { return m_now(); }

// ---- Observed fields ----------------------------------------------------------------

void SyncCoordinator::setPairingCode(const std::optional<QString>& code) {
  // An equal value emits nothing. The field is assigned before the signal, so a view that re-reads
  // it in its slot sees the new value; the setters below follow the same pattern.
  if (code == m_pairingCode) return;
  m_pairingCode = code;
  emit pairingChanged();
}

void SyncCoordinator::setPairingExpiresAt(const std::optional<QDateTime>& moment) {
  if (moment == m_pairingExpiresAt) return;
  m_pairingExpiresAt = moment;
  emit pairingChanged();
}

void SyncCoordinator::setMessage(const std::optional<QString>& message) {
  if (message == m_message) return;
  m_message = message;
  emit messageChanged();
}

void SyncCoordinator::setStatus(const Status& status) {
  if (status == m_status) return;
  m_status = status;
  emit statusChanged();
}

void SyncCoordinator::setAnnouncement(const std::optional<QString>& note) {
  if (note == m_announcement) return;
  m_announcement = note;
  emit announcementChanged();
}

// ---- Switching ----------------------------------------------------------------------

void SyncCoordinator::start() {
  m_wantsServer = true;
  if (m_server) {
    // A running server is kept with its port. Only the token read is tried again, which is how a
    // failed keychain read recovers without a restart of the server.
    if (!m_tokens) loadTokensThenStart();
    return;
  }
  setStatus(Status::starting());
  if (m_tokens) {
    startServer();
  } else {
    loadTokensThenStart();
  }
}

void SyncCoordinator::stop() {
  // Cleared first, because a keychain read may still be under way: its report checks this flag and
  // then leaves the server off.
  m_wantsServer = false;
  dropServer();
  setStatus(Status::off());
}

void SyncCoordinator::loadTokensThenStart() {
  // One read at a time: calling start() twice before the keychain reports causes one load and one
  // report.
  if (m_loadingTokens || !m_keychain) return;
  m_loadingTokens = true;
  m_keychain->load([this](const SyncKeychain::Read& read) {
    m_loadingTokens = false;
    if (read.status == SyncKeychain::ReadStatus::error) {
      // The tokens stay unread, so every token is refused and the next start() retries.
      setMessage(keychainUnreachableMessage);
    } else if (!m_tokens) {
      // Reached only while the table is still unset. An unpair() that reported in the meantime may
      // have filled it, and this read must not replace that result.
      m_tokens = read.tokens;
    }
    // Runs after a failed read too. The server then answers the routes that need no token, while
    // the others get 401 until a later start() reads the table.
    if (m_wantsServer && !m_server) startServer();
  });
}

void SyncCoordinator::startServer() {
  QPointer<SyncCoordinator> self(this);
  // Runs on the server's thread: the request continues on the main thread, where it is
  // answered by the coordinator, or 503 when the coordinator is gone.
  auto handler = [self](const HTTPRequest& request, SyncServer::Reply reply) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, request, reply] {
          if (!self) {
            reply(HTTPResponse::error(503, QStringLiteral("App beendet")));
            return;
          }
          self->handle(request, reply);
        },
        Qt::QueuedConnection);
  };
  m_server = new SyncServer(handler, m_deadlineMs);
  SyncServer* server = m_server;
  m_server->onStateChange = [this, server](const SyncServer::StateChange& change) {
    if (server != m_server) return;  // a report of a server dropped meanwhile
    switch (change.kind) {
      case SyncServer::StateChange::Kind::listening:
        setStatus(Status::listening(change.port));
        break;
      case SyncServer::StateChange::Kind::failed:
        setStatus(Status::failed(change.text));
        // dropServer() leaves the status alone, so the failure text set just before stays visible.
        // With m_server null again, the next start() builds a new server.
        dropServer();
        break;
      case SyncServer::StateChange::Kind::announcement:
        setAnnouncement(change.note);
        break;
    }
  };
  // Started only after onStateChange is set, so that the first report finds its receiver.
  m_server->start(m_settings->syncPort(), m_state.deviceName);
}

void SyncCoordinator::dropServer() {
  setAnnouncement(std::nullopt);
  if (!m_server) return;
  // Not deleted at once: this may run inside the server's own report.
  m_server->stop();
  m_server->onStateChange = nullptr;
  m_server->deleteLater();
  m_server = nullptr;
}

void SyncCoordinator::storageChanged() {
  // False means the vault identity is unchanged, and then nothing is emitted, saved or announced.
  if (!m_state.syncVaultIdentity(m_appState.config().vaultRoot)) return;
  emit stateChanged();
  persist();
  setMessage(QStringLiteral("Speicherort gewechselt — beim nächsten Sync wird neu abgeglichen."));
}

QStringList SyncCoordinator::localAddresses() { return NetworkAddresses::local(); }

// ---- Requests -----------------------------------------------------------------------

void SyncCoordinator::handle(const HTTPRequest& request, Respond respond) {
  m_queue.emplace_back(request, std::move(respond));
  pump();
}

// m_busy means a request awaits its answer, m_pumping that this loop is on the stack. Take three
// queued requests where the second waits for the keychain: the first is answered inside
// dispatch(), which clears m_busy, and the loop takes the second. That one leaves m_busy set, so
// the loop ends. Its later answer finds m_pumping false and calls pump() again, which runs the
// third.
void SyncCoordinator::pump() {
  if (m_pumping) return;
  m_pumping = true;
  while (!m_busy && !m_queue.empty()) {
    auto [request, respond] = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = true;
    QPointer<SyncCoordinator> self(this);
    // Shared by all copies of the callback, so a second answer is dropped whichever copy gives it.
    // Otherwise it would clear m_busy while another request is being handled, and two would run at
    // once.
    auto once = std::make_shared<bool>(false);
    dispatch(request, [self, respond, once](const HTTPResponse& response) {
      if (*once) return;
      *once = true;
      // The reply goes out while m_busy is still set, so a request arriving through handle()
      // during this call is queued and not started. The coordinator may be gone by the time of a
      // late answer, hence the check that follows.
      respond(response);
      if (!self) return;
      self->m_busy = false;
      // An answer given later, from a keychain report, lets the next request run.
      if (!self->m_pumping) self->pump();
    });
  }
  m_pumping = false;
}

void SyncCoordinator::dispatch(const HTTPRequest& request, Respond respond) {
  for (const Route& route : m_routes) {
    // Method and path must both match, so a known path with another method falls through to the
    // 404 at the end. Query values are left to the handlers.
    if (route.method != request.method || route.path != request.path) continue;
    QString peerId;
    if (route.needsToken) {
      const auto peer = authorize(request);
      if (!peer) {
        respond(HTTPResponse::error(401, QStringLiteral("Nicht gekoppelt")));
        return;
      }
      // Handlers of routes without a token get an empty peer id.
      peerId = *peer;
    }
    route.handler(*this, request, peerId, respond);
    return;
  }
  respond(HTTPResponse::error(404, QStringLiteral("Unbekannter Endpunkt")));
}

std::optional<QString> SyncCoordinator::authorize(const HTTPRequest& request) const {
  const auto token = request.bearerToken();
  if (!token || !m_tokens) return std::nullopt;
  // The table maps device id to token, so the search goes through the values and returns the key.
  // An unset table was already refused above, and an empty one ends in the same refusal.
  for (auto it = m_tokens->cbegin(); it != m_tokens->cend(); ++it) {
    if (constantTimeEquals(it.value(), *token)) return it.key();
  }
  return std::nullopt;
}

HTTPResponse SyncCoordinator::hello() const {
  const SyncDTO::Hello hello{SyncProtocol::version, m_state.deviceId, m_state.deviceName,
                             m_state.vaultId};
  const QByteArray json = SyncDTO::encode(hello);
  return HTTPResponse::encodedJson(200, json);
}

// The peer entry and the token in memory go first and the state is saved; the keychain follows.
// `done` runs whether or not the keychain write succeeded, so the unpair route answers 200 in both
// cases and the failure shows only in the message. Until then the route's request holds back the
// queue.
void SyncCoordinator::unpair(const QString& peerId, std::function<void()> done) {
  m_state.peers.remove(peerId);
  emit stateChanged();
  // Refused from now on, whatever the keychain says.
  if (m_tokens) m_tokens->remove(peerId);
  persist();
  const QString unpaired = QStringLiteral("Gerät entkoppelt.");
  if (!m_keychain) {
    setMessage(unpaired);
    if (done) done();
    return;
  }
  m_keychain->update(peerId, std::nullopt, [this, done, unpaired](const SyncKeychain::Update& u) {
    // If the tokens were never read, the table this update brings along is taken over, and the
    // other phones can be recognised without another load. A table already in memory is kept,
    // since the removal was made there above.
    if (!m_tokens && u.tokens) m_tokens = u.tokens;
    // A token left in the keychain would let the phone in again after a restart.
    setMessage(u.written ? unpaired
                         : unpaired + QStringLiteral(" Schlüsselbund nicht erreichbar — sein Token "
                                                     "bleibt dort gespeichert."));
    if (done) done();
  });
}

// ---- State --------------------------------------------------------------------------

QString SyncCoordinator::stateFilePath() const {
  // Worked out anew on each call, so a save goes where the configuration points at that moment.
  return SyncStateStore::fileLocation(m_appState.config().stateFile, m_environment);
}

void SyncCoordinator::changeState(const std::function<void(SyncStateStore&)>& change) {
  change(m_state);
  // Emitted before saving: views re-read the state in memory and do not wait for the disk.
  emit stateChanged();
  persist();
}

void SyncCoordinator::persist() {
  // A background save holds an older copy of the state. Without this wait it could finish after
  // the write below and put the older content back. The main thread blocks for that time.
  m_saving.waitForDone();
  m_state.save(stateFilePath());
}

void SyncCoordinator::persistInBackground(std::function<void()> done) {
  auto* watcher = new QFutureWatcher<void>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done] {
    watcher->deleteLater();
    if (done) done();
  });
  // State and path are copied here on the main thread, so the worker never touches m_state, and
  // changes made after this call are not part of this save. The future is set after connecting, so
  // that `finished` cannot be missed.
  watcher->setFuture(QtConcurrent::run(
      &m_saving, [state = m_state, path = stateFilePath()] { state.save(path); }));
}
