#pragma once

#include <QHash>
#include <QString>

// Secrets of the application (the AI service key, the phone sync's tokens) under a
// name each. Secrets live only here: never in the settings file, logs or the
// environment of child processes, and no implementation falls back to plain text.
class SecretStore {
 public:
  enum class Status {
    ok,
    notFound,     // a read found no item of that name
    unavailable,  // no keychain service runs here
    failed,       // the service refused or failed; `error` says why
  };
  struct Result {
    Status status = Status::ok;
    QString secret;  // a read's value
    QString error;   // the service's message, never holding the secret
    bool ok() const { return status == Status::ok; }
  };

  virtual ~SecretStore() = default;

  // Synchronous, from any thread. The keychain's requests all run on the main thread, so
  // its event loop must be running (or be the caller: it then waits in a local loop).
  virtual Result read(const QString& name) = 0;
  virtual Result write(const QString& name, const QString& secret) = 0;
  // Removing an item that does not exist succeeds.
  virtual Result remove(const QString& name) = 0;

  // The desktop keychain (Secret Service) under the application's service name.
  static SecretStore& standard();
  // From now on every keychain store of the process keeps its secrets in memory only and
  // never reaches the desktop keychain (the screenshot mode's demo). Cannot be undone.
  static void useMemoryOnly();
};

// The desktop keychain through the Secret Service.
class KeychainSecretStore : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service, int timeoutMs = 15000);
  Result read(const QString& name) override;
  Result write(const QString& name, const QString& secret) override;
  Result remove(const QString& name) override;

 private:
  QString m_service;
  int m_timeoutMs;
};

// Secrets held in memory, for tests and as a stand-in where no keychain exists. The
// switches let a test play a missing or failing service.
class MemorySecretStore : public SecretStore {
 public:
  Result read(const QString& name) override;
  Result write(const QString& name, const QString& secret) override;
  Result remove(const QString& name) override;

  void setAvailable(bool available) { m_available = available; }
  void setFailWrites(bool fail) { m_failWrites = fail; }
  const QHash<QString, QString>& items() const { return m_items; }
  int writeCount() const { return m_writes; }

 private:
  QHash<QString, QString> m_items;
  bool m_available = true;
  bool m_failWrites = false;
  int m_writes = 0;
};
