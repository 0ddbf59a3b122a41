/*
 * Two desktop settings are merged into one flag that tells whether motion should be reduced. The
 * constructor subscribes to changes and then asks for both current values. Answers and later
 * changes go through the same translation into set(), so the latest usable value wins, whichever
 * desktop's key it came from. Values that cannot be read leave the flag as it was.
 */
#include "platform/ReduceMotion.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

// The portal wraps the value once (Read) or not at all (ReadOne, the signal).
QVariant unwrap(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
    value = qvariant_cast<QDBusVariant>(value).variant();
  return value;
}

}  // namespace

ReduceMotion::ReduceMotion(QObject* parent) : ReduceMotion(QDBusConnection::sessionBus(), parent) {}

ReduceMotion::ReduceMotion(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
  if (!m_bus.isConnected()) return;
  // Subscribed before asking, so a change made while the questions are under way is not missed.
  m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  ask(gnomeNamespace, gnomeKey);
  ask(kdeNamespace, kdeKey);
}

ReduceMotion& ReduceMotion::shared() {
  // Never deleted, so no destructor runs during static destruction at exit.
  static ReduceMotion* instance = new ReduceMotion();
  return *instance;
}

void ReduceMotion::set(bool on) {
  if (on == m_on) return;
  m_on = on;
  emit changed();
}

std::optional<bool> ReduceMotion::reading(const QString& ns, const QString& key,
                                          const QVariant& raw) {
  const QVariant value = unwrap(raw);
  if (!value.isValid()) return std::nullopt;
  if (ns == gnomeNamespace && key == gnomeKey) {
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    // The setting says animations are wanted, so false here gives true: reduce motion.
    return !value.toBool();
  }
  if (ns == kdeNamespace && key == kdeKey) {
    bool ok = false;
    // Text converts too: "0" gives true, "0.5" gives false, and text that is no number gives none.
    const double factor = value.toDouble(&ok);
    if (!ok) return std::nullopt;
    return factor == 0;
  }
  return std::nullopt;
}

void ReduceMotion::ask(const QString& ns, const QString& key) {
  // Asynchronous, so a slow or missing portal never holds up the start.
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
  call << ns << key;
  // No answer within two seconds ends as an error, which changes nothing.
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, ns, key] {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError()) return;
    if (const std::optional<bool> on = reading(ns, key, reply.value().variant())) set(*on);
  });
}

void ReduceMotion::onSettingChanged(const QString& ns, const QString& key,
                                    const QDBusVariant& value) {
  if (const std::optional<bool> on = reading(ns, key, value.variant())) set(*on);
}
