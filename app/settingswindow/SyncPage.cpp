/*
 * Builds the settings page for syncing with phones on the local network: server switch and port,
 * pairing and paired devices, and the folder for Android updates. The widgets are created once;
 * after that the closures refresh, showPairing and showPeers fill them from AppSettings and the
 * SyncCoordinator. User actions write to the settings or call the coordinator, and the display
 * follows through their change signals. The coordinator may be absent, so the closures test for it
 * before use. The small functions at the top hold the formatting, parsing and sorting and touch no
 * widget.
 */
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/look/ToggleSwitch.h"
#include "app/settings/AppSettings.h"
#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/settingswindow/SettingsView.h"
#include "app/state/AppServices.h"
#include "app/sync/SyncCoordinator.h"
#include "core/text/CanonicalPath.h"

using SettingsParts::Face;

namespace SettingsPages {

// The setting matters only for the off state: switched on but not yet running reads as being
// started, switched off as "Aus". A failure shows the text that the status itself carries.
QString syncStatusText(const SyncCoordinator::Status& status, bool enabled) {
  using Kind = SyncCoordinator::Status::Kind;
  switch (status.kind) {
    case Kind::listening:
      return QStringLiteral("Aktiv – erreichbar");
    case Kind::failed:
      return status.text;
    case Kind::starting:
      return QStringLiteral("Startet …");
    case Kind::off:
      return enabled ? QStringLiteral("Wird gestartet …") : QStringLiteral("Aus");
  }
  // Reached only by a value outside the enumeration; with no default label, a compiler can warn
  // when a new kind is not handled.
  return {};
}

// Accepts 0 to 65535 with surrounding spaces; empty or non-numeric text gives nullopt. The range
// is checked on the 64-bit value because the cast would wrap: 70000 would become 4464.
std::optional<quint16> parsePort(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0 || value > 65535) return std::nullopt;
  return quint16(value);
}

// Rounds to the nearest second, so 59.4 s left reads 59 and 0.5 s reads 1. Without an expiry the
// text is empty.
QString pairingRemainingText(const std::optional<QDateTime>& expiresAt, const QDateTime& now) {
  if (!expiresAt) return {};
  const double seconds = now.msecsTo(*expiresAt) / 1000.0;
  qint64 rounded = qint64(std::round(seconds));
  // Holds the display at 0 once the expiry has passed: 3.2 s too late rounds to -3 and is shown as
  // 0.
  if (rounded < 1) rounded = 0;
  return QStringLiteral("noch %1 s").arg(rounded);
}

// The map yields its values in key order and the sort is stable, so devices with the same name
// keep that order from one rebuild to the next. Upper case sorts before lower case: "Zelda" comes
// before "anna".
QList<SyncPeer> peersInOrder(const QMap<QString, SyncPeer>& peers) {
  QList<SyncPeer> list = peers.values();
  std::stable_sort(list.begin(), list.end(), [](const SyncPeer& a, const SyncPeer& b) {
    return a.deviceName < b.deviceName;  // UTF-16 order, not the locale's
  });
  return list;
}

// The page is created without a parent and handed to the caller. Its closures hold the settings by
// reference, so the settings must outlive the page.
QWidget* sync(SettingsView& view) {
  AppSettings& settings = view.settings();
  // The closures copy this guarded pointer. It turns null if the coordinator is destroyed, which
  // is why they test it on each call and not just once here.
  QPointer<SyncCoordinator> sync = view.services().service<SyncCoordinator>();
  const QString home = settings.home();
  auto* page = new SettingsPage;

  // ---- Server ----
  SettingsSection* server = page->addSection(QStringLiteral("Handy-Sync im lokalen Netz"));
  auto* enabled = new ToggleSwitch(server->card());
  enabled->setObjectName(QStringLiteral("syncEnabled"));
  enabled->setAccessibleName(QStringLiteral("Sync aktiv"));
  server->addRow(QStringLiteral("Sync aktiv"), enabled);
  // Only a change of the switch gets here; refresh() blocks the signal when it sets the switch
  // itself.
  QObject::connect(enabled, &QAbstractButton::toggled, page,
                   [&settings](bool on) { settings.setSyncEnabled(on); });
  auto* status = new InkLabel(QString(), 0.55, Face::system, 13, QFont::Normal, server->card());
  status->setObjectName(QStringLiteral("syncStatus"));
  status->setWordWrap(true);
  server->addRow(QStringLiteral("Status"), status);
  auto* addressBox = new QWidget(server->card());
  auto* addressLine = new QHBoxLayout(addressBox);
  addressLine->setContentsMargins(0, 0, 0, 0);
  addressLine->setSpacing(6);
  auto* address = new InkLabel(QString(), 0.92, Face::mono, 11, QFont::Normal, addressBox);
  address->setObjectName(QStringLiteral("syncAddress"));
  address->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* copy = new QPushButton(addressBox);
  copy->setObjectName(QStringLiteral("copyAddress"));
  copy->setFlat(true);
  copy->setToolTip(QStringLiteral("Adresse kopieren"));
  copy->setAccessibleName(QStringLiteral("Adresse kopieren"));
  copy->setAutoDefault(false);
  addressLine->addWidget(address);
  addressLine->addWidget(copy);
  QWidget* addressRow = server->addRow(QStringLiteral("Adresse am Handy"), addressBox);
  auto* portRow = new QWidget(server->card());
  auto* portLine = new QHBoxLayout(portRow);
  portLine->setContentsMargins(0, 0, 0, 0);
  portLine->addWidget(
      new InkLabel(QStringLiteral("Port"), 0.92, Face::system, 13, QFont::Normal, portRow));
  portLine->addStretch(1);
  auto* port = new QLineEdit(portRow);
  port->setObjectName(QStringLiteral("syncPort"));
  port->setFixedWidth(60);
  port->setAlignment(Qt::AlignRight);
  port->setAccessibleName(QStringLiteral("Port"));
  portLine->addWidget(port);
  auto* restart = new QPushButton(QStringLiteral("Neu starten"), portRow);
  restart->setObjectName(QStringLiteral("restartSync"));
  restart->setAutoDefault(false);
  portLine->addWidget(restart);
  server->addWidget(portRow);
  // Invalid input leaves the setting alone, and the field is rewritten from the setting either
  // way: "abc" goes back to the stored port and "080" becomes "80". It has to happen here because
  // refresh() skips the field while it has the focus, as it still does after Enter.
  QObject::connect(port, &QLineEdit::editingFinished, page, [&settings, port] {
    if (const std::optional<quint16> value = parsePort(port->text())) settings.setSyncPort(*value);
    port->setText(QString::number(settings.syncPort()));
  });
  // Stopping comes first so that start() begins from a stopped coordinator; with sync switched off
  // it stays stopped.
  QObject::connect(restart, &QAbstractButton::clicked, page, [sync, &settings] {
    if (!sync) return;
    sync->stop();
    if (settings.syncEnabled()) sync->start();
  });

  // The port comes from the coordinator's status, not from the settings, so a newly entered port
  // does not appear here before the coordinator reports it. With several local addresses the first
  // one is used.
  auto addressText = [sync] {
    if (!sync) return QString();
    const QStringList addresses = SyncCoordinator::localAddresses();
    return (addresses.isEmpty() ? QStringLiteral("IP unbekannt") : addresses.first()) + u':' +
           QString::number(sync->status().port);
  };
  // Shared ownership, because the click handler and the timers use the counter after this function
  // has returned.
  auto copied = std::make_shared<int>(0);  // copies whose two seconds still run
  auto showCopy = [copy, copied] {
    const QString symbol = *copied > 0 ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    copy->setIcon(Icons::icon(symbol, Theme::ink(0.7)));
    copy->setProperty("copied", *copied > 0);
  };
  QObject::connect(copy, &QAbstractButton::clicked, page, [addressText, copied, showCopy, copy] {
    QGuiApplication::clipboard()->setText(addressText());
    // With clicks at 0 s and 1.5 s the copy symbol is back at 2 s, and the second timer at 3.5 s
    // finds the counter already at 0. The button is the timer's context, so nothing runs if the
    // page is destroyed in between.
    ++*copied;
    showCopy();
    // The first of overlapping timers to end shows the copy symbol again.
    QTimer::singleShot(2000, copy, [copied, showCopy] {
      *copied = 0;
      showCopy();
    });
  });
  // Gives the button its first icon; until this call it has none.
  showCopy();

  // ---- Devices ----
  SettingsSection* devices = page->addSection(QStringLiteral("Geräte"));
  // Holds two sibling widgets, one for a running pairing and one for none; showPairing() makes
  // exactly one of them visible.
  auto* pairing = new QWidget(devices->card());
  pairing->setObjectName(QStringLiteral("pairingArea"));
  auto* pairingColumn = new QVBoxLayout(pairing);
  pairingColumn->setContentsMargins(0, 0, 0, 0);
  // Open: the code, the countdown and "Abbrechen".
  auto* open = new QWidget(pairing);
  auto* openColumn = new QVBoxLayout(open);
  openColumn->setContentsMargins(0, 0, 0, 0);
  openColumn->setSpacing(6);
  auto* codeLine = new QHBoxLayout;
  codeLine->setSpacing(12);
  auto* code = new InkLabel(QString(), 0.92, Face::mono, 28, QFont::DemiBold, open);
  code->setObjectName(QStringLiteral("pairingCode"));
  code->setTracking(5);
  code->setFixedColor([] { return Theme::accent(); });
  code->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* remaining = new InkLabel(QString(), 0.55, Face::system, 11, QFont::Normal, open);
  remaining->setObjectName(QStringLiteral("pairingRemaining"));
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), open);
  cancel->setObjectName(QStringLiteral("cancelPairing"));
  cancel->setAutoDefault(false);
  codeLine->addWidget(code, 0, Qt::AlignBaseline);
  codeLine->addWidget(remaining, 0, Qt::AlignBaseline);
  codeLine->addStretch(1);
  codeLine->addWidget(cancel);
  openColumn->addLayout(codeLine);
  auto* hint = new InkLabel(
      QStringLiteral("Am Handy in Tamblix! „Mac koppeln“ öffnen und diesen Code eingeben."), 0.55,
      Face::system, 11, QFont::Normal, open);
  hint->setWordWrap(true);
  openColumn->addWidget(hint);
  pairingColumn->addWidget(open);
  // Closed: the button and the line under it.
  auto* closed = new QWidget(pairing);
  auto* closedColumn = new QVBoxLayout(closed);
  closedColumn->setContentsMargins(0, 0, 0, 0);
  closedColumn->setSpacing(4);
  auto* startPairing = new QPushButton(QStringLiteral("Kopplungs-Code erzeugen"), closed);
  startPairing->setObjectName(QStringLiteral("startPairing"));
  startPairing->setAutoDefault(false);
  auto* startLine = new QHBoxLayout;
  startLine->addWidget(startPairing);
  startLine->addStretch(1);
  closedColumn->addLayout(startLine);
  auto* peersLine = new InkLabel(QString(), 0.55, Face::system, 11, QFont::Normal, closed);
  peersLine->setObjectName(QStringLiteral("pairingHint"));
  closedColumn->addWidget(peersLine);
  pairingColumn->addWidget(closed);
  devices->addWidget(pairing);
  // Changes no widget itself: the area switches over when the coordinator signals the change, or
  // at the next tick of the timer below.
  QObject::connect(startPairing, &QAbstractButton::clicked, page, [sync] {
    if (sync) sync->startPairing();
  });
  QObject::connect(cancel, &QAbstractButton::clicked, page, [sync] {
    if (sync) sync->cancelPairing();
  });
  auto* peerList = new QWidget(devices->card());
  peerList->setObjectName(QStringLiteral("peerList"));
  auto* peerColumn = new QVBoxLayout(peerList);
  peerColumn->setContentsMargins(0, 0, 0, 0);
  devices->addWidget(peerList);
  // Filled by showPeers() along with the device list, and hidden while the coordinator has no
  // message.
  auto* message = new InkLabel(QString(), 0.55, Face::system, 11, QFont::Normal, devices->card());
  message->setObjectName(QStringLiteral("syncMessage"));
  message->setWordWrap(true);
  devices->addWidget(message);

  // ---- Phone-app update ----
  SettingsSection* update = page->addSection(QStringLiteral("Android-App aktualisieren"));
  auto* folderRow = new QWidget(update->card());
  auto* folderLine = new QHBoxLayout(folderRow);
  folderLine->setContentsMargins(0, 0, 0, 0);
  auto* folderTexts = new QVBoxLayout;
  folderTexts->setSpacing(2);
  folderTexts->addWidget(
      new InkLabel(QStringLiteral("APK-Ordner"), 0.92, Face::system, 13, QFont::Normal, folderRow));
  auto* folder = new ElidedLabel(QString(), 0.55, Face::mono, 11, QFont::Normal, folderRow);
  folder->setObjectName(QStringLiteral("androidUpdateDir"));
  folderTexts->addWidget(folder);
  folderLine->addLayout(folderTexts, 1);
  auto* choose = new QPushButton(QStringLiteral("Wählen…"), folderRow);
  choose->setObjectName(QStringLiteral("chooseAndroidUpdateDir"));
  choose->setAutoDefault(false);
  auto* resetFolder = new QPushButton(QStringLiteral("Zurücksetzen"), folderRow);
  resetFolder->setObjectName(QStringLiteral("resetAndroidUpdateDir"));
  resetFolder->setAutoDefault(false);
  folderLine->addWidget(choose);
  folderLine->addWidget(resetFolder);
  update->addWidget(folderRow);
  auto* updateStatus =
      new InkLabel(QString(), 0.55, Face::system, 11, QFont::Normal, update->card());
  updateStatus->setObjectName(QStringLiteral("androidUpdateStatus"));
  updateStatus->setWordWrap(true);
  update->addWidget(updateStatus);
  update->addCaption(QStringLiteral(
      "Ordner mit update.json + APK aus dem Android-Build (./gradlew distDebug). Das gekoppelte "
      "Handy prüft nach jedem Sync und bietet die neue Version zum Installieren an."));
  // Clearing the choice brings back the default folder, if there is one, and refresh() then hides
  // this button.
  QObject::connect(resetFolder, &QAbstractButton::clicked, page,
                   [&settings] { settings.setAndroidUpdateDir(std::nullopt); });
  QPointer<SettingsView> window = &view;
  // open() returns at once, so the result arrives through fileSelected and the dialog deletes
  // itself on closing. A cancelled dialog leaves the setting unchanged.
  QObject::connect(choose, &QAbstractButton::clicked, page, [window, &settings, home] {
    if (!window) return;
    auto* dialog = new QFileDialog(window, QStringLiteral("Ordner wählen"));
    dialog->setObjectName(QStringLiteral("androidUpdateDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Ordner wählen"));
    dialog->setLabelText(
        QFileDialog::LookIn,
        QStringLiteral("Ordner mit update.json und der APK (Android-Projekt → dist/)"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Starts in the chosen folder, else in the default one; with neither, Qt picks the starting
    // directory.
    if (const std::optional<QString> start = settings.androidUpdateDir()
                                                 ? settings.androidUpdateDir()
                                                 : AppSettings::defaultAndroidUpdateDir(home))
      dialog->setDirectory(*start);
    // The window, not the page, is the context, so a choice is still stored if the page has gone
    // while the dialog was open. cleanPath turns "/a/b/../dist/" into "/a/dist".
    QObject::connect(dialog, &QFileDialog::fileSelected, window, [&settings](const QString& path) {
      if (!path.isEmpty()) settings.setAndroidUpdateDir(QDir::cleanPath(path));
    });
    dialog->open();
  });
  page->finish();

  // ---- Following the settings and the coordinator ----
  auto showPairing = [sync, &settings, open, closed, code, remaining, startPairing, peersLine] {
    // Asking for the code as well as the open state is what allows the dereference below.
    const bool isOpen = sync && sync->pairingIsOpen() && sync->pairingCode();
    open->setVisible(isOpen);
    closed->setVisible(!isOpen);
    if (isOpen) {
      code->setText(*sync->pairingCode());
      // The current time is taken from the coordinator, the same source as the expiry.
      remaining->setText(pairingRemainingText(sync->pairingExpiresAt(), sync->now()));
    }
    // A new code can be requested only with a coordinator present and sync switched on; this is
    // why refresh() ends by calling this closure.
    startPairing->setEnabled(sync && settings.syncEnabled());
    peersLine->setText(sync && !sync->state().peers.isEmpty()
                           ? QStringLiteral("Weiteres Gerät koppeln.")
                           : QStringLiteral("Noch kein Gerät gekoppelt."));
  };
  // The countdown moves and an expired code closes the area once a second.
  auto* tick = new QTimer(pairing);
  // Runs for as long as the pairing area exists, even with no code open; each tick then sets the
  // same values again.
  tick->setInterval(1000);
  QObject::connect(tick, &QTimer::timeout, pairing, showPairing);
  tick->start();

  auto showPeers = [sync, peerList, peerColumn, message] {
    // The list is rebuilt from scratch each time. The widget is deleted before its layout item,
    // which does not own it; the row's labels and button go with it.
    while (QLayoutItem* item = peerColumn->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    if (sync) {
      for (const SyncPeer& peer : peersInOrder(sync->state().peers)) {
        auto* row = new QWidget(peerList);
        row->setObjectName(QStringLiteral("peer_") + peer.deviceId);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new InkLabel(peer.deviceName, 0.92, Face::system, 13, QFont::Normal, row);
        name->setObjectName(QStringLiteral("peerName"));
        texts->addWidget(name);
        // The time of the last sync is converted to the computer's local time and shown without a
        // year.
        texts->addWidget(new InkLabel(peer.lastSyncAt ? QStringLiteral("Zuletzt gesynct: ") +
                                                            peer.lastSyncAt->toLocalTime().toString(
                                                                QStringLiteral("dd.MM. HH:mm"))
                                                      : QStringLiteral("Noch nie gesynct"),
                                      0.55, Face::system, 11, QFont::Normal, row));
        line->addLayout(texts, 1);
        auto* unpair = new QPushButton(QStringLiteral("Entkoppeln"), row);
        unpair->setAutoDefault(false);
        // The sorted list is a temporary that ends with the loop, so the button's closure needs
        // its own copy of the id.
        const QString id = peer.deviceId;
        QObject::connect(unpair, &QAbstractButton::clicked, row, [sync, id] {
          if (sync) sync->unpair(id);
        });
        line->addWidget(unpair);
        peerColumn->addWidget(row);
      }
    }
    // Visibility follows whether a message exists, not whether its text is empty; without a
    // coordinator the label is hidden.
    const std::optional<QString> text = sync ? sync->message() : std::nullopt;
    message->setText(text.value_or(QString()));
    message->setVisible(text.has_value());
  };

  // Safe to run repeatedly: it reads the current state and sets the widgets, writing nothing back
  // to the settings. The device list is not included, so showPeers() has its own connections and
  // its own first call.
  auto refresh = [sync, &settings, home, enabled, status, address, addressRow, port, restart,
                  folder, resetFolder, updateStatus, addressText, showPairing] {
    {
      // Without the blocker, setChecked() would emit toggled and write the setting again from
      // inside its own change notification.
      const QSignalBlocker block(enabled);
      enabled->setChecked(settings.syncEnabled());
    }
    const SyncCoordinator::Status current = sync ? sync->status() : SyncCoordinator::Status::off();
    // Without a coordinator the server is simply off.
    status->setText(syncStatusText(current, sync && settings.syncEnabled()));
    const bool listening = current.kind == SyncCoordinator::Status::Kind::listening;
    // The address is worth showing only while the server listens, so the row is hidden otherwise
    // and its old text is left as it is.
    addressRow->setVisible(listening);
    if (listening) address->setText(addressText());
    // A port being typed must not be overwritten when some other setting or the status changes.
    if (!port->hasFocus()) port->setText(QString::number(settings.syncPort()));
    restart->setEnabled(sync && settings.syncEnabled());
    // Same order as in the folder dialog: the chosen folder, then the default, then the text for
    // none.
    const std::optional<QString> dir = settings.androidUpdateDir()
                                           ? settings.androidUpdateDir()
                                           : AppSettings::defaultAndroidUpdateDir(home);
    folder->setFullText(dir ? HomePath::abbreviate(*dir, home) : QStringLiteral("Nicht gewählt"));
    // Shown only for a folder the user chose; a default that is merely displayed offers nothing to
    // reset.
    resetFolder->setVisible(settings.androidUpdateDir().has_value());
    updateStatus->setText(sync ? sync->androidUpdateStatusText() : QString());
    updateStatus->setVisible(sync);
    showPairing();
  };
  QObject::connect(&settings, &AppSettings::changed, page, refresh);
  // Without a coordinator there is nothing to follow, and the page reacts to the settings alone.
  if (sync) {
    QObject::connect(sync, &SyncCoordinator::statusChanged, page, refresh);
    QObject::connect(sync, &SyncCoordinator::pairingChanged, page, showPairing);
    QObject::connect(sync, &SyncCoordinator::stateChanged, page, showPeers);
    // The pairing area depends on the devices too: its hint changes when the first one is added or
    // the last one removed.
    QObject::connect(sync, &SyncCoordinator::stateChanged, page, showPairing);
    // Goes to showPeers() because the message label is filled there, so a new message also
    // rebuilds the device rows.
    QObject::connect(sync, &SyncCoordinator::messageChanged, page, showPeers);
  }
  // The signals report only later changes, so both closures run once to fill the page before it is
  // returned.
  refresh();
  showPeers();
  return page;
}

}  // namespace SettingsPages
