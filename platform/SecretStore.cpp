#include "platform/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <atomic>
#include <functional>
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

// What a job reports, shared between the job's thread and a caller that waits on another.
struct Outcome {
  QMutex mutex;
  QWaitCondition changed;
  bool done = false;
  SecretStore::Result result;
};

SecretStore::Result resultOf(const QKeychain::Job* job) {
  SecretStore::Result result;
  result.status = statusOf(job->error());
  if (result.status != SecretStore::Status::ok) result.error = job->errorString();
  if (auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(job); read && result.ok())
    result.secret = read->textData();
  return result;
}

SecretStore::Result timedOut() {
  return {SecretStore::Status::unavailable, {}, QStringLiteral("keine Antwort vom Schlüsselbund")};
}

// Starts a job on the calling thread. The job deletes itself after its `finished`: the
// keychain library's queue still names it until then.
void start(QKeychain::Job* job, const std::shared_ptr<Outcome>& outcome) {
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* j) {
    QMutexLocker lock(&outcome->mutex);
    outcome->result = resultOf(j);
    outcome->done = true;
    outcome->changed.wakeAll();
  });
  job->start();
}

// Runs a job to its end. The keychain library's jobs share one queue that belongs to the
// thread of the first job and is not safe to reach from others, so every job is made and
// run on the application's main thread; another thread waits for the answer. On the main
// thread a local event loop waits, in which input events wait too, so no user action can
// re-enter the caller. A service that never answers counts as missing.
SecretStore::Result run(std::function<QKeychain::Job*()> make, int timeoutMs) {
  auto outcome = std::make_shared<Outcome>();
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->thread() == QThread::currentThread()) {
    QEventLoop loop;
    QKeychain::Job* job = make();
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start(job, outcome);
    {
      QMutexLocker lock(&outcome->mutex);
      if (outcome->done) return outcome->result;
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QMutexLocker lock(&outcome->mutex);
    return outcome->done ? outcome->result : timedOut();
  }
  QMetaObject::invokeMethod(app, [make, outcome] { start(make(), outcome); },
                            Qt::QueuedConnection);
  // In short slices, so a thread asked to end stops waiting (its owner may be waiting
  // for it on the main thread, which then could not run the job).
  QDeadlineTimer deadline(timeoutMs);
  QMutexLocker lock(&outcome->mutex);
  while (!outcome->done && !deadline.hasExpired() &&
         !QThread::currentThread()->isInterruptionRequested())
    outcome->changed.wait(&outcome->mutex, QDeadlineTimer(std::min<qint64>(100, deadline.remainingTime())));
  return outcome->done ? outcome->result : timedOut();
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
  const QString service = m_service;
  return run(
      [service, name] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(name);
        return job;
      },
      m_timeoutMs);
}

SecretStore::Result KeychainSecretStore::write(const QString& name, const QString& secret) {
  if (g_memoryOnly)
    return inMemory(m_service, [&](MemorySecretStore& store) { return store.write(name, secret); });
  if (!serviceReachable()) return noService();
  const QString service = m_service;
  return run(
      [service, name, secret] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(name);
        job->setTextData(secret);
        return job;
      },
      m_timeoutMs);
}

SecretStore::Result KeychainSecretStore::remove(const QString& name) {
  if (g_memoryOnly)
    return inMemory(m_service, [&](MemorySecretStore& store) { return store.remove(name); });
  if (!serviceReachable()) return noService();
  const QString service = m_service;
  Result r = run(
      [service, name] {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(name);
        return job;
      },
      m_timeoutMs);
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
