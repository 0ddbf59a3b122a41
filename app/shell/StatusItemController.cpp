#include "app/shell/StatusItemController.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app/look/Icons.h"
#include "app/look/AppResources.h"
#include "app/shell/MainWindow.h"
#include "app/state/AppServices.h"

const QString StatusItemController::noTrayMessage = QStringLiteral(
    "Kein Infobereich für das Symbol gefunden: Tamblix! läuft weiter, wenn das Fenster "
    "geschlossen ist. Ein erneuter Start holt es zurück.");

namespace {

// A window the user sees as the program's: the main window, document windows, dialogs and
// panels. Qt keeps the tray icon in a top-level window of its own that bypasses the window
// manager; hiding it would take the icon away for the rest of the session.
bool isOwnWindow(const QWidget* w) {
  if (w->windowFlags() & Qt::BypassWindowManagerHint) return false;
  switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
      return true;
    default:
      return false;
  }
}

}  // namespace

QIcon StatusItemController::icon() {
  static const QIcon loaded = [] {
    if (const auto path = AppResources::url(QStringLiteral("MenuBarIcon"), QStringLiteral("png"))) {
      QIcon icon(*path);  // picks up "MenuBarIcon@2x.png" beside it
      if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
    }
    return Icons::icon(QStringLiteral("checklist"), QColor(40, 40, 40));
  }();
  return loaded;
}

StatusItemController::StatusItemController(AppServices& services, std::optional<bool> trayAvailable,
                                           QObject* parent)
    : QObject(parent), m_services(services) {
  if (!trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable())) {
    m_services.appState().setStatusMessage(noTrayMessage);
    return;
  }
  m_menu = std::make_unique<QMenu>();
  QAction* open = m_menu->addAction(QStringLiteral("Öffnen"));
  connect(open, &QAction::triggered, this, [this] { m_services.showMainWindow(); });
  QAction* prefs = m_menu->addAction(QStringLiteral("Einstellungen…"));
  prefs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  connect(prefs, &QAction::triggered, this, [this] { m_services.showSettings(); });
  m_menu->addSeparator();
  QAction* quit = m_menu->addAction(QStringLiteral("Beenden"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this,
          [this] { m_services.quit(AppServices::QuitReason::user); });

  m_tray = std::make_unique<QSystemTrayIcon>();
  m_tray->setToolTip(QStringLiteral("Tamblix!"));
  m_tray->setContextMenu(m_menu.get());
  connect(m_tray.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) toggleApplication();
          });
  update();
  m_tray->show();
}

StatusItemController::~StatusItemController() = default;

void StatusItemController::update() {
  if (m_tray) m_tray->setIcon(icon());
}

void StatusItemController::toggleApplication() {
  QWidget* main = MainWindow::find();
  if (main && main->isVisible() && main->isActiveWindow()) {
    m_hidden.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (isOwnWindow(w) && w->isVisible()) {
        m_hidden.append(w);
        w->hide();
      }
    return;
  }
  // The windows hidden with the application come back; the main window last, in front.
  for (const QPointer<QWidget>& w : std::as_const(m_hidden))
    if (w && w != main && w->windowType() != Qt::Tool) w->show();
  m_hidden.clear();
  m_services.showMainWindow();
}
