#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/SecretStore.h"

class QThread;

// The paired phones' bearer tokens (device id → 64 hex digits) in one keychain item,
// service "Tamblix.sync", account "peer-tokens", as a compact JSON object. The map is never
// written whole from memory: each change reads the item, changes one entry and writes it
// back, and is refused when that read fails, so tokens this run never saw survive.
//
// The secret store's calls wait for the keychain; here they wait on a worker thread of their
// own, so the main thread (which runs the keychain's requests) never blocks. Requests are
// served in order and report on the thread that made the SyncKeychain.
class SyncKeychain : public QObject {
 public:
  static const QString service;
  static const QString account;

  enum class ReadStatus { found, notFound, error };
  struct Read {
    ReadStatus status = ReadStatus::notFound;
    QHash<QString, QString> tokens;  // empty unless found
    QString error;                   // the service's message, for the log only
  };
  struct Update {
    bool written = false;
    // The item's map after the change; nothing when it could not be read.
    std::optional<QHash<QString, QString>> tokens;
  };

  // The desktop keychain when `store` is null; the store must outlive this object.
  explicit SyncKeychain(SecretStore* store = nullptr, QObject* parent = nullptr);
  // Stops waiting for the request under way; later ones are dropped.
  ~SyncKeychain() override;

  void load(std::function<void(const Read&)> done);
  // Sets the device's token, or removes its entry when `token` is nothing.
  void update(const QString& deviceId, const std::optional<QString>& token,
              std::function<void(const Update&)> done);

  // The same, synchronously, on the calling thread (a worker's).
  static Read read(SecretStore& store);
  static Update change(SecretStore& store, const QString& deviceId,
                       const std::optional<QString>& token);

  // 32 secure random bytes as 64 lower-case hexadecimal digits.
  static QString makeToken();
  // An object of texts; anything else is nothing.
  static std::optional<QHash<QString, QString>> decode(const QString& json);
  static QString encode(const QHash<QString, QString>& tokens);

 private:
  SecretStore* m_store;
  QThread* m_thread;
  QObject* m_worker;
};
