/*
 * Reads and changes a map of device tokens held in one secret-store item, without making the
 * calling thread wait. load and update post a task to a worker object on a private thread; the
 * task runs the static read or change and posts the result back to the owner, whose event loop
 * then calls the callback. An update's read and write form one task, so two updates through the
 * same object cannot lose each other's entry.
 */
#include "app/sync/SyncKeychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QThread>

Q_LOGGING_CATEGORY(lcSyncKeychain, "tamblix.sync.keychain")

const QString SyncKeychain::service = QStringLiteral("Tamblix.sync");
const QString SyncKeychain::account = QStringLiteral("peer-tokens");

namespace {

// Built on the first call and then shared by every SyncKeychain made without a store of its own.
SecretStore& desktopStore() {
  static KeychainSecretStore store(SyncKeychain::service);
  return store;
}

}  // namespace

SyncKeychain::SyncKeychain(SecretStore* store, QObject* parent)
    : QObject(parent),
      m_store(store ? store : &desktopStore()),
      m_thread(new QThread),
      m_worker(new QObject) {
  m_thread->setObjectName(QStringLiteral("sync-keychain"));
  // moveToThread refuses an object that has a parent, so the worker is made without one. From here
  // on, queued calls aimed at it run in the new thread's event loop.
  m_worker->moveToThread(m_thread);
  connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
  m_thread->start();
}

SyncKeychain::~SyncKeychain() {
  // The request under way waits for the main thread, which is here: it gives up at once.
  m_thread->requestInterruption();
  m_thread->quit();
  // The tasks hold plain pointers to the store and to this object, so nothing may be torn down
  // before the thread has ended; deleting a QThread that still runs would also abort the program.
  m_thread->wait();
  delete m_thread;
}

void SyncKeychain::load(std::function<void(const Read&)> done) {
  // The worker runs only while this object lives (its destructor waits for the thread);
  // a result posted to it after that is dropped with it.
  SecretStore* store = m_store;
  SyncKeychain* owner = this;
  QMetaObject::invokeMethod(
      m_worker,
      [store, owner, done] {
        const Read result = read(*store);
        QMetaObject::invokeMethod(
            owner, [done, result] { done(result); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

void SyncKeychain::update(const QString& deviceId, const std::optional<QString>& token,
                          std::function<void(const Update&)> done) {
  SecretStore* store = m_store;
  SyncKeychain* owner = this;
  QMetaObject::invokeMethod(
      m_worker,
      [store, owner, done, deviceId, token] {
        // The id and token were captured by value, because the caller's references may be gone by
        // the time this runs.
        const Update result = change(*store, deviceId, token);
        QMetaObject::invokeMethod(
            owner, [done, result] { done(result); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

SyncKeychain::Read SyncKeychain::read(SecretStore& store) {
  const SecretStore::Result r = store.read(account);
  if (r.status == SecretStore::Status::notFound) return {ReadStatus::notFound, {}, {}};
  if (!r.ok()) {
    qCWarning(lcSyncKeychain) << "peer tokens unreadable:" << r.error;
    return {ReadStatus::error, {}, r.error};
  }
  // Data that is no map of tokens holds nothing usable: it reads as empty and a change
  // replaces it.
  return {ReadStatus::found, decode(r.secret).value_or(QHash<QString, QString>{}), {}};
}

SyncKeychain::Update SyncKeychain::change(SecretStore& store, const QString& deviceId,
                                          const std::optional<QString>& token) {
  const Read current = read(store);
  if (current.status == ReadStatus::error) return {false, std::nullopt};
  QHash<QString, QString> tokens = current.tokens;
  if (token) {
    tokens.insert(deviceId, *token);
  } else {
    tokens.remove(deviceId);
  }
  const SecretStore::Result w = store.write(account, encode(tokens));
  if (!w.ok()) qCWarning(lcSyncKeychain) << "peer tokens not written:" << w.error;
  // After a failed write the map still holds the intended change, so `written` decides whether it
  // was stored.
  return {w.ok(), tokens};
}

QString SyncKeychain::makeToken() {
  QByteArray bytes(32, 0);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return QString::fromLatin1(bytes.toHex());
}

std::optional<QHash<QString, QString>> SyncKeychain::decode(const QString& json) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  QHash<QString, QString> tokens;
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it) {
    // One value that is no string rejects the whole object: {"a":"x","b":1} gives nothing, not a
    // map with just "a".
    if (!it.value().isString()) return std::nullopt;
    tokens.insert(it.key(), it.value().toString());
  }
  return tokens;
}

QString SyncKeychain::encode(const QHash<QString, QString>& tokens) {
  QJsonObject o;
  // QJsonObject orders its keys, so the text does not depend on the hash's iteration order.
  for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) o.insert(it.key(), it.value());
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
