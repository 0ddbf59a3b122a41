#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <optional>

#include "core/index/NoteEnumerator.h"
#include "core/index/NoteManifest.h"
#include "core/sync/HTTPWire.h"
#include "core/sync/SyncDTO.h"
#include "core/sync/SyncStateStore.h"
#include "core/text/Clock.h"
#include "core/text/Files.h"

class AppSettings;
class AppState;
class SecretStore;
class SyncKeychain;
class SyncServer;

// The one sync service of the application, on the main thread for the whole process: it
// owns the sync state, the paired phones' tokens, the open pairing and the server, and
// answers every request the server reads. Requests are handled one at a time in arrival
// order; one that needs the keychain answers when the keychain's worker reports, and the
// next waits for it. The views read the observed fields and re-read on their signals.
class SyncCoordinator : public QObject {
  Q_OBJECT
 public:
  struct Status {
    enum class Kind { off, starting, listening, failed };
    Kind kind = Kind::off;
    quint16 port = 0;  // listening: the port actually bound
    QString text;      // failed: the server's description
    bool operator==(const Status&) const = default;
    static Status off() { return {}; }
    static Status starting() { return {Kind::starting, 0, {}}; }
    static Status listening(quint16 port) { return {Kind::listening, port, {}}; }
    static Status failed(const QString& text) { return {Kind::failed, 0, text}; }
  };

  // The answer {"ok":true} of uploads and commits.
  struct EmptyResponse {
    bool ok = true;
    QJsonObject toJson() const { return {{QStringLiteral("ok"), ok}}; }
  };

  using Respond = std::function<void(const HTTPResponse&)>;
  // One endpoint: method and exact path, whether it needs a paired phone's token, and its
  // handler (given the peer id when a token was needed). A handler answers exactly once,
  // now or later.
  struct Route {
    QString method;
    QString path;
    bool needsToken = true;
    std::function<void(SyncCoordinator&, const HTTPRequest&, const QString& peerId, Respond)>
        handler;
  };

  // What the coordinator reads of the machine; empty members take the process-wide ones.
  struct Options {
    AppSettings* settings = nullptr;                 // AppSettings::shared()
    SecretStore* tokenStore = nullptr;               // the desktop keychain
    std::optional<QProcessEnvironment> environment;  // the process environment
    int connectionDeadlineMs = 15000;
    Clock now;  // the system clock
  };

  static const QString keychainUnreachableMessage;
  static const QString pairingNotStoredMessage;

  // One open conflict as the sync page lists it.
  struct OpenConflict {
    QString peerId;
    QString peerName;
    SyncConflict conflict;
    bool operator==(const OpenConflict&) const = default;
  };

  // Pairing: a code lives 60 s, the fifth wrong code closes it and locks pairing 300 s.
  static constexpr int pairingLifetimeSecs = 60;
  static constexpr int maxPairAttempts = 5;
  static constexpr int pairingLockSecs = 300;
  // The largest asset a phone downloads.
  static constexpr qint64 maxAssetBytes = 4194304;

  // Loads the sync state (a fresh one replaces a missing or unreadable file at once) and
  // reconciles it with the vault root. Neither reads the keychain nor starts the server.
  explicit SyncCoordinator(AppState& appState, QObject* parent = nullptr);
  SyncCoordinator(AppState& appState, Options options, QObject* parent = nullptr);
  // The server is dropped: it stops listening; open connections end by themselves.
  ~SyncCoordinator() override;

  // ---- Observed fields --------------------------------------------------------------
  const Status& status() const { return m_status; }
  const SyncStateStore& state() const { return m_state; }
  const std::optional<QString>& pairingCode() const { return m_pairingCode; }
  void setPairingCode(const std::optional<QString>& code);
  const std::optional<QDateTime>& pairingExpiresAt() const { return m_pairingExpiresAt; }
  void setPairingExpiresAt(const std::optional<QDateTime>& moment);
  // The latest one-line German note for the user; each replaces the previous one.
  const std::optional<QString>& message() const { return m_message; }
  void setMessage(const std::optional<QString>& message);
  // Why the server, though listening, is not visible on the network; nothing when it is
  // announced or off.
  const std::optional<QString>& announcement() const { return m_announcement; }

  // ---- Switching ----------------------------------------------------------------------
  // Switches sync on: the server starts now, or once the tokens have been read. While the
  // tokens are unread (a failed read), each call tries the keychain again.
  void start();
  void stop();
  // The vault's storage location may have changed.
  void storageChanged();

  // This computer's addresses for the pairing hint and URI.
  static QStringList localAddresses();
  // The coordinator's clock (pairing expiry, conflict and sync times).
  QDateTime now() const;

  // ---- Pairing ------------------------------------------------------------------------
  // A new six-digit code, open for 60 s; replaces an open code and lifts a lock.
  QString startPairing();
  // A code is set and its expiry lies strictly in the future.
  bool pairingIsOpen() const;
  // The views' "Abbrechen": the code, then its expiry, set to nothing.
  void cancelPairing();
  int failedPairAttempts() const { return m_failedPairAttempts; }
  const std::optional<QDateTime>& pairingLockedUntil() const { return m_pairingLockedUntil; }
  // POST "/v1/pair". A right code answers once the token is in the keychain.
  void handlePair(const HTTPRequest& request, Respond respond);

  // ---- Notes --------------------------------------------------------------------------
  // The board pages' names as the settings give them now.
  NoteEnumerator::PageNames pageNames() const;
  std::optional<NoteRef> noteRef(const QString& id) const;
  // The open editor's text, else the file as UTF-8; nothing when neither can be had.
  std::optional<QString> currentText(const NoteRef& ref) const;
  NoteManifest manifest(const QString& peerId, const NoteEnumerator::Scope& scope) const;
  HTTPResponse handleManifest(const HTTPRequest& request, const QString& peerId) const;
  HTTPResponse handleGetNote(const HTTPRequest& request) const;
  HTTPResponse handlePutNote(const HTTPRequest& request, const QString& peerId);
  // Writes the note atomically (folders created), then shows the text in an open editor
  // and reloads the state. Nothing but the write happens when it fails.
  Files::WriteResult writeNote(const NoteRef& ref, const QString& text);

  // ---- Commit and conflicts -----------------------------------------------------------
  // A commit's work that needs no state but a copy of the peer's baselines: the body
  // decoded and the baselines it leaves. Made on a thread of its own for commits that come
  // over the network, so that the main thread only applies it.
  struct PreparedCommit {
    std::optional<SyncDTO::CommitRequest> commit;
    QMap<QString, QString> base;       // the baselines it started from
    QMap<QString, QString> baselines;  // … with the commit's notes set and conflicts removed
  };
  static PreparedCommit prepareCommit(const QByteArray& body,
                                      const QMap<QString, QString>& baselines);
  // POST "/v1/commit": prepared on its thread, applied on the main thread in one step, saved
  // on the saving thread, then answered.
  void commit(const HTTPRequest& request, const QString& peerId, Respond respond);
  // Applies a prepared commit to the state (one observed change), not yet saved; `changed`
  // tells whether the state changed.
  HTTPResponse applyCommit(const PreparedCommit& prepared, const QString& peerId, bool& changed);
  // Prepares, applies and saves at once.
  HTTPResponse handleCommit(const HTTPRequest& request, const QString& peerId);
  // Every peer's open conflicts, newest detection first.
  QList<OpenConflict> openConflicts() const;
  // Keeps this computer's version, takes the phone's or keeps both; the note then waits
  // on the peer's force list. A failed write leaves the conflict open and says so.
  void resolve(const QString& peerId, const QString& noteId, ConflictResolution resolution);
  // The phone's text as a second note beside the note: "<name> (Konflikt <peer> <date>).md".
  // Never replaces a file holding other text (" 2", " 3", … are added instead). The
  // file written (or found holding the text); nothing when writing failed.
  std::optional<QString> writeSibling(const NoteRef& ref, const QString& text,
                                      const QString& peerName, const QDateTime& at);
  // The peer name as it may stand in a file name: "/" and control characters become "-".
  static QString fileSafePeerName(const QString& name);

  // ---- Assets and tool files ----------------------------------------------------------
  // The note's "attachments" folder (it need not exist); nothing for an unknown id.
  std::optional<QString> attachmentsDirectory(const QString& noteId) const;
  // The file of the request's "id" and "name" and the name, when the name is safe and the
  // file lies inside the note's attachments folder (no link leads out).
  std::optional<std::pair<QString, QString>> assetURL(const HTTPRequest& request) const;
  static QString mimeType(const QString& assetName);
  // A 200 of the type with the file's bytes. Only a regular file is read (a pipe or device
  // named like it would block, a folder is none): anything else is a 404 `missing`, a file
  // over maxBytes a 413 `tooLarge`.
  static HTTPResponse regularFileResponse(const QString& path, const QString& contentType,
                                          qint64 maxBytes, const QString& missing,
                                          const QString& tooLarge);
  HTTPResponse handleListAssets(const HTTPRequest& request) const;
  HTTPResponse handleGetAsset(const HTTPRequest& request) const;
  HTTPResponse handlePutAsset(const HTTPRequest& request);
  HTTPResponse handleListTools() const;
  HTTPResponse handleGetToolFile(const HTTPRequest& request) const;
  HTTPResponse handlePutToolFile(const HTTPRequest& request);

  // ---- Phone-app update ---------------------------------------------------------------
  // The chosen folder, else the default one while it holds "update.json".
  std::optional<QString> androidUpdateFolder() const;
  QString androidUpdateStatusText() const;
  HTTPResponse handleAndroidManifest() const;
  HTTPResponse handleAndroidPackage() const;

  // ---- Requests -----------------------------------------------------------------------
  // Queues a request; `respond` is called once, on the main thread.
  void handle(const HTTPRequest& request, Respond respond);
  // The device id whose stored token equals the request's bearer token (each compared in
  // constant time); nothing without a valid token or before the tokens were read.
  std::optional<QString> authorize(const HTTPRequest& request) const;
  // Removes the phone's peer entry and token; `done` runs once the keychain reported.
  void unpair(const QString& peerId, std::function<void()> done = {});

  // ---- For the endpoints --------------------------------------------------------------
  // Changes the state (one observed change) and saves it.
  void changeState(const std::function<void(SyncStateStore&)>& change);
  // Saves now, after any save still under way on the saving thread.
  void persist();
  // Saves a copy of the state on the saving thread (saves run there one after another, so
  // the last one written is the newest); `done` runs on the main thread after it.
  void persistInBackground(std::function<void()> done);
  const std::optional<QHash<QString, QString>>& tokens() const { return m_tokens; }
  AppState& appState() const { return m_appState; }
  SyncKeychain* keychain() const { return m_keychain; }  // null in screenshot mode
  bool screenshotMode() const { return m_screenshotMode; }

 signals:
  void statusChanged();
  void stateChanged();
  void pairingChanged();
  void messageChanged();
  void announcementChanged();

 private:
  void installRoutes();
  void dispatch(const HTTPRequest& request, Respond respond);
  void pump();
  void setStatus(const Status& status);
  void setAnnouncement(const std::optional<QString>& note);
  void loadTokensThenStart();
  void startServer();
  void dropServer();
  QString stateFilePath() const;
  HTTPResponse hello() const;

  AppState& m_appState;
  AppSettings* m_settings;
  Clock m_now;
  QProcessEnvironment m_environment;
  int m_deadlineMs;
  bool m_screenshotMode = false;
  SyncKeychain* m_keychain = nullptr;

  Status m_status;
  SyncStateStore m_state;
  std::optional<QString> m_pairingCode;
  std::optional<QDateTime> m_pairingExpiresAt;
  std::optional<QString> m_message;
  std::optional<QString> m_announcement;
  SyncServer* m_server = nullptr;
  std::optional<QHash<QString, QString>> m_tokens;
  bool m_wantsServer = false;
  bool m_loadingTokens = false;
  int m_failedPairAttempts = 0;
  std::optional<QDateTime> m_pairingLockedUntil;

  QList<Route> m_routes;
  std::deque<std::pair<HTTPRequest, Respond>> m_queue;
  bool m_busy = false;
  bool m_pumping = false;
  QThreadPool m_saving;     // one thread
  QThreadPool m_preparing;  // one thread, so a commit finds the memory of the last one at hand
};
