/*
 * Posts desktop notifications over D-Bus and turns clicks on them back into the key of the
 * terminal they were posted for. notify() sends an asynchronous call, and its reply fills two
 * tables: m_ids, so that the next post for the same key replaces the last one, and m_keys, so that
 * onActionInvoked() can map an id to its key. Construction ends in listen(); a bus that is not
 * connected at that moment gets no subscription.
 */
#include "platform/TerminalNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

TerminalNotifier::TerminalNotifier(QObject* parent)
    : TerminalNotifier(QDBusConnection::sessionBus(), parent) {}

TerminalNotifier::TerminalNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
  listen();
}

void TerminalNotifier::listen() {
  if (!m_bus.isConnected()) return;
  m_bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString, QDBusMessage)));
}

bool TerminalNotifier::available() const {
  if (!m_bus.isConnected()) return false;
  QDBusConnectionInterface* bus = m_bus.interface();
  if (!bus) return false;
  // A failed query counts as false and falls through to the activatable names: a service that is
  // not running yet can still be started by the call to it.
  if (bus->isServiceRegistered(service).value()) return true;
  const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(service);
}

void TerminalNotifier::notify(const QString& key, const QString& title, const QString& body) {
  if (!available()) return;
  const QString tag = QStringLiteral("terminal-") + key;
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tamblix"));
  hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
  hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
  // An id of 0 asks for a new notification, a known id replaces that one; the timeout of -1 leaves
  // the duration to the service.
  call << QStringLiteral("Tamblix!") << m_ids.value(tag) << QStringLiteral("tamblix") << title
       << body << QStringList{QStringLiteral("default"), QStringLiteral("Öffnen")} << hints
       << qint32(-1);
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, tag, key](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            // No answer or a refusal: nothing is shown and nothing is reported.
            m_authorized = !reply.isError();
            if (reply.isError()) return;
            const uint id = reply.value();
            // The old id goes first, while m_ids still holds it: if 9 follows 7, 7 stops mapping
            // to the key; if 7 comes again, the insert below restores it.
            m_keys.remove(m_ids.value(tag));
            m_ids.insert(tag, id);
            m_keys.insert(id, key);
          });
}

void TerminalNotifier::onActionInvoked(uint id, const QString&, const QDBusMessage& message) {
  if (!m_keys.contains(id)) return;  // not ours (another application's notification)
  // The signal must come from the service's current owner, not any peer on the bus.
  if (!m_bus.interface()) return;
  const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(service);
  if (!owner.isValid() || owner.value() != message.service()) return;
  emit clicked(m_keys.value(id));
}
