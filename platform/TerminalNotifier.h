#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

class QDBusMessage;

// Bell notifications of terminals over the desktop's notification service
// (org.freedesktop.Notifications). A newer notification of a terminal replaces its earlier
// one; a click on one of ours, reported by the service's current owner, is passed on with
// the terminal's key. Without a bus or a service, notifications are skipped silently.
class TerminalNotifier : public QObject {
  Q_OBJECT
 public:
  static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
  static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

  // Listens on the session bus, or on the given one (tests start a private bus).
  explicit TerminalNotifier(QObject* parent = nullptr);
  explicit TerminalNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

  // The service's name is owned or can be activated on the bus.
  bool available() const;
  // The service answered our last notification.
  bool authorized() const { return m_authorized; }

  // Posts (or replaces) the terminal's notification: "terminal-" + key names it here.
  virtual void notify(const QString& key, const QString& title, const QString& body);
  // The id the service gave the key's last notification; 0 when none.
  uint lastId(const QString& key) const { return m_ids.value(QStringLiteral("terminal-") + key); }

 signals:
  void clicked(const QString& key);

 private slots:
  void onActionInvoked(uint id, const QString& action, const QDBusMessage& message);

 private:
  void listen();

  QDBusConnection m_bus;
  bool m_authorized = false;
  QHash<QString, uint> m_ids;   // "terminal-" + key → last id
  QHash<uint, QString> m_keys;  // id → key
};
