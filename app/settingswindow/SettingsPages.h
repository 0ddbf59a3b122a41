#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/sync/SyncCoordinator.h"

class QWidget;
class SettingsView;

// The forms of the eight tabs; each is built once, the first time its tab is shown, and
// follows the settings and the look from then on.
namespace SettingsPages {

QWidget* design(SettingsView& view);
QWidget* font(SettingsView& view);
QWidget* storage(SettingsView& view);
QWidget* behavior(SettingsView& view);
QWidget* start(SettingsView& view);
QWidget* ai(SettingsView& view);
QWidget* terminal(SettingsView& view);
QWidget* sync(SettingsView& view);

// ---- Words and rules of the tabs -----------------------------------------------------
// The six editor keyboard switches, naming the keys the editor listens to.
QStringList keyboardSwitchLabels();
// The installed fixed-pitch families in plain character order.
QStringList monospacedFamilies();
// "Größe: 13 pt" (the fraction dropped).
QString terminalSizeLabel(double size);
// The sync server's status line.
QString syncStatusText(const SyncCoordinator::Status& status, bool enabled);
// A port entry: a whole number from 0 to 65535, else nothing.
std::optional<quint16> parsePort(const QString& text);
// "noch 42 s" until the pairing code expires; empty without an expiry.
QString pairingRemainingText(const std::optional<QDateTime>& expiresAt, const QDateTime& now);
// The paired phones by name in plain character order (capitals first).
QList<SyncPeer> peersInOrder(const QMap<QString, SyncPeer>& peers);

}  // namespace SettingsPages
