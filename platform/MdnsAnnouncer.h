#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Announces the sync service on the local network through the Avahi daemon, driven by
// the event loop of the thread it lives on. Announcing is not listening: when no daemon
// runs, or the registration is withdrawn, it only reports a note; it registers by itself
// once the daemon (re)appears, and takes Avahi's alternative name on a name collision.
class MdnsAnnouncer : public QObject {
 public:
  // Nothing once the service is registered, else a German note for the user.
  using Report = std::function<void(const std::optional<QString>& note)>;

  static const QString noDaemonNote;
  static const QString withdrawnNote;

  MdnsAnnouncer(QString serviceName, quint16 port, Report report, QObject* parent = nullptr);
  // Withdraws the registration.
  ~MdnsAnnouncer() override;

  struct Avahi;

 private:
  std::unique_ptr<Avahi> m_avahi;
};
