#include "platform/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QTimer>
#include <atomic>
#include <memory>

namespace {

const QString kServiceName = QStringLiteral("Tamblix");

SecretStore::Status statusOf(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError:
      return SecretStore::Status::ok;
    case QKeychain::EntryNotFound:
      return SecretStore::Status::notFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
      return SecretStore::Status::unavailable;
    default:
      return SecretStore::Status::failed;
  }
}

// Whether a keychain service runs on the session bus or can be started there. Without
// one the keychain library fails with a bare "unknown error"; callers need to tell
// "nothing to store in" from a refusal.
bool serviceReachable() {
  static const QStringList services{QStringLiteral("org.freedesktop.secrets"),
                                    QStringLiteral("org.kde.kwalletd6"),
                                    QStringLiteral("org.kde.kwalletd5")};
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  for (const QString& name : services) {
    if (bus.interface()->isServiceRegistered(name).value()) return true;
  }
  const QDBusReply<QStringList> activatable =
      bus.interface()->call(QStringLiteral("ListActivatableNames"));
  if (!activatable.isValid()) return false;
  for (const QString& name : services) {
    if (activatable.value().contains(name)) return true;
  }
  return false;
}

SecretStore::Result noService() {
  return {SecretStore::Status::unavailable,
          {},
          QStringLiteral("kein Schlüsselbund-Dienst (Secret Service) erreichbar")};
}

// Runs a job to its end in a local event loop. Input events wait, so no user action
// can re-enter the caller meanwhile; a service that never answers counts as missing.
SecretStore::Result run(QKeychain::Job* job, int timeoutMs) {
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  std::unique_ptr<QKeychain::Job> owner(job);
  QEventLoop loop;
  bool done = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  job->start();
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  SecretStore::Result result;
  if (!done) {
    // Deleting a job whose request is still out is not safe: it removes itself later.
    QObject::disconnect(job, nullptr, &loop, nullptr);
    job->setAutoDelete(true);
    owner.release();
    result.status = SecretStore::Status::unavailable;
    result.error = QStringLiteral("keine Antwort vom Schlüsselbund");
    return result;
  }
  result.status = statusOf(job->error());
  if (result.status != SecretStore::Status::ok) result.error = job->errorString();
  if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job); read && result.ok()) {
    result.secret = read->textData();
  }
  return result;
}

}  // namespace

namespace {

std::atomic<bool> g_memoryOnly{false};

// The stand-in of each service name while the keychain is not to be touched. Reached from
// the sync keychain's own thread as well, hence the lock.
template <class F>
SecretStore::Result inMemory(const QString& service, F&& call) {
  static QMutex mutex;
  static QHash<QString, MemorySecretStore> stores;
  QMutexLocker lock(&mutex);
  return call(stores[service]);
}

}  // namespace

void SecretStore::useMemoryOnly() { g_memoryOnly = true; }

SecretStore& SecretStore::standard() {
  static KeychainSecretStore store(kServiceName);
  return store;
}

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs) {}

SecretStore::Result KeychainSecretStore::read(const QString& name) {
  if (g_memoryOnly)
    return inMemory(m_service, [&](MemorySecretStore& store) { return store.read(name); });
  if (!serviceReachable()) return noService();
  auto* job = new QKeychain::ReadPasswordJob(m_service);
  job->setKey(name);
  return run(job, m_timeoutMs);
}

SecretStore::Result KeychainSecretStore::write(const QString& name, const QString& secret) {
  if (g_memoryOnly)
    return inMemory(m_service, [&](MemorySecretStore& store) { return store.write(name, secret); });
  if (!serviceReachable()) return noService();
  auto* job = new QKeychain::WritePasswordJob(m_service);
  job->setKey(name);
  job->setTextData(secret);
  return run(job, m_timeoutMs);
}

SecretStore::Result KeychainSecretStore::remove(const QString& name) {
  if (g_memoryOnly)
    return inMemory(m_service, [&](MemorySecretStore& store) { return store.remove(name); });
  if (!serviceReachable()) return noService();
  auto* job = new QKeychain::DeletePasswordJob(m_service);
  job->setKey(name);
  Result r = run(job, m_timeoutMs);
  if (r.status == Status::notFound) r = Result{};
  return r;
}

SecretStore::Result MemorySecretStore::read(const QString& name) {
  if (!m_available) return {Status::unavailable, {}, QStringLiteral("kein Dienst")};
  const auto it = m_items.constFind(name);
  if (it == m_items.constEnd()) return {Status::notFound, {}, {}};
  return {Status::ok, *it, {}};
}

SecretStore::Result MemorySecretStore::write(const QString& name, const QString& secret) {
  if (!m_available) return {Status::unavailable, {}, QStringLiteral("kein Dienst")};
  if (m_failWrites) return {Status::failed, {}, QStringLiteral("Zugriff verweigert")};
  m_items.insert(name, secret);
  ++m_writes;
  return {};
}

SecretStore::Result MemorySecretStore::remove(const QString& name) {
  if (!m_available) return {Status::unavailable, {}, QStringLiteral("kein Dienst")};
  if (m_failWrites) return {Status::failed, {}, QStringLiteral("Zugriff verweigert")};
  m_items.remove(name);
  return {};
}
