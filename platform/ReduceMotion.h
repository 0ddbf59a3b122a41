#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

// The desktop's wish for less motion, read from the desktop settings portal
// (org.freedesktop.portal.Settings): GNOME's "enable-animations" off, or KDE's
// "AnimationDurationFactor" at 0. Follows the portal's SettingChanged signal. Without a bus
// or a portal, motion stays on.
class QDBusVariant;

class ReduceMotion : public QObject {
  Q_OBJECT
 public:
  static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
  static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
  static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
  static inline const QString gnomeNamespace = QStringLiteral("org.gnome.desktop.interface");
  static inline const QString gnomeKey = QStringLiteral("enable-animations");
  static inline const QString kdeNamespace = QStringLiteral("org.kde.kdeglobals.KDE");
  static inline const QString kdeKey = QStringLiteral("AnimationDurationFactor");

  // Asks the session bus (or the given one) once and listens for changes.
  explicit ReduceMotion(QObject* parent = nullptr);
  explicit ReduceMotion(const QDBusConnection& bus, QObject* parent = nullptr);
  // The process-wide reader on the session bus (main thread).
  static ReduceMotion& shared();

  bool isOn() const { return m_on; }
  // Sets the value directly (a test, or a setting that overrides the desktop).
  void set(bool on);

  // What a portal value of one of the two keys means; none for any other key or value.
  static std::optional<bool> reading(const QString& ns, const QString& key, const QVariant& value);

 signals:
  void changed();

 private slots:
  void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

 private:
  void ask(const QString& ns, const QString& key);

  QDBusConnection m_bus;
  bool m_on = false;
};
