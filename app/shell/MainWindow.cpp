/*
 * Sets up the frame around MainWindowView: the menus, the size policy and the stored geometry. The
 * menu actions do little themselves; they call into AppServices or a slot of the focused widget.
 * The constructor sets the fixed size before it restores the stored geometry, because the restore
 * falls back on that size. The first show registers the hook that brings the window forward, and
 * the destructor clears it.
 */
#include "app/shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "app/settings/AppSettings.h"
#include "app/settings/SettingKeys.h"
#include "app/shell/MainWindowView.h"
#include "app/state/AppServices.h"
#include "app/state/PaletteState.h"
#include "platform/UserDefaults.h"

namespace {


// Sends a standard text command to the focused widget when it has that slot.
void sendToFocus(const char* slot) {
  // The slot is looked up first, so a focused widget without it, such as a plain button, is left
  // alone. indexOfSlot finds inherited slots too.
  if (QWidget* focus = QApplication::focusWidget())
    if (focus->metaObject()->indexOfSlot(
            QMetaObject::normalizedSignature(QByteArray(slot).append("()").constData())) >= 0)
      QMetaObject::invokeMethod(focus, slot);
}

}  // namespace

MainWindow::MainWindow(AppServices& services, QWidget* parent)
    : QMainWindow(parent), m_services(services), m_view(new MainWindowView(services, this)) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("Tamblix!"));
  setMinimumSize(minWidth, minHeight);
  setCentralWidget(m_view);
  resize(fixedWidth, fixedHeight);
  buildMenus();
  restoreGeometryFromDefaults();
  // Every quit path (Strg+Q, the tray's menu, a signal, the session's end) ends the event
  // loop without closing this window: the geometry is kept in the quit sequence itself.
  connect(&services, &AppServices::quitting, this, &MainWindow::saveGeometryToDefaults);
}

QWidget* MainWindow::find() {
  // Every navigation asks; listing the top-level widgets walks every widget of the program.
  static QPointer<QWidget> found;
  const auto isMain = [](const QWidget* w) {
    return w->isWindow() && w->objectName().contains(QLatin1StringView("main"));
  };
  // The cached window is tested again, since it may have been renamed or given a parent in the
  // meantime; after a deletion the QPointer is already null.
  if (found && isMain(found)) return found;
  found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (isMain(w)) return found = w;
  return nullptr;
}

MainWindow::~MainWindow() {
  // The hooks point at this window.
  m_services.openMainWindow = nullptr;
}

void MainWindow::buildMenus() {
  // Builds one action. An empty key sequence leaves it without a shortcut, and WindowShortcut
  // limits the keys to the time this window is active.
  auto add = [this](QMenu* menu, const QString& title, const QKeySequence& keys, auto&& action) {
    QAction* a = menu->addAction(title);
    if (!keys.isEmpty()) a->setShortcut(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, std::forward<decltype(action)>(action));
    return a;
  };
  AppServices& s = m_services;

  QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
  add(file, QStringLiteral("Markdown-Datei öffnen…"), QKeySequence(Qt::CTRL | Qt::Key_O), [&s] {
    // The hook is tested when the action runs, not when the menu is built, so it may be set later
    // or be cleared again.
    if (s.presentOpenPanel) s.presentOpenPanel(std::nullopt);
  });
  add(file, QStringLiteral("Markdown-Datei in der App öffnen…"),
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [&s] {
        if (s.presentOpenPanel) s.presentOpenPanel(ExternalFileMode::inApp);
      });
  file->addSeparator();
  QAction* prefs = add(file, QStringLiteral("Einstellungen…"),
                       QKeySequence(Qt::CTRL | Qt::Key_Comma), [&s] { s.showSettings(); });
  // On macOS the role moves the entry into the application menu, as does the quit role below.
  prefs->setMenuRole(QAction::PreferencesRole);
  file->addSeparator();
  QAction* quit = add(file, QStringLiteral("Beenden"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                      [&s] { s.quit(AppServices::QuitReason::user); });
  quit->setMenuRole(QAction::QuitRole);

  // The focused text widget handles its own keys first; the menu acts for clicks.
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
  // A null title stands for a separator; its key and slot are not read.
  const struct {
    const char* title;
    QKeySequence::StandardKey keys;
    const char* slot;
  } commands[] = {
      {"Rückgängig", QKeySequence::Undo, "undo"},
      {"Wiederholen", QKeySequence::Redo, "redo"},
      {nullptr, QKeySequence::UnknownKey, nullptr},
      {"Ausschneiden", QKeySequence::Cut, "cut"},
      {"Kopieren", QKeySequence::Copy, "copy"},
      {"Einsetzen", QKeySequence::Paste, "paste"},
      {"Alles auswählen", QKeySequence::SelectAll, "selectAll"},
  };
  for (const auto& c : commands) {
    if (!c.title) {
      edit->addSeparator();
      continue;
    }
    // The action outlives the commands table, so the lambda takes the pointer itself; the string
    // literal behind it lasts as long as the program.
    const char* slot = c.slot;
    add(edit, QString::fromUtf8(c.title), QKeySequence(c.keys), [slot] { sendToFocus(slot); });
  }
  // A text view may name its last undo step (the editor's "Tabelle ausrichten").
  QAction* undo = edit->actions().value(0);
  // The title is worked out each time the menu opens: a focused widget that returns "Tabelle
  // ausrichten" gives "Rückgängig: Tabelle ausrichten", and one without an invokable
  // undoActionName() gives the plain title.
  connect(edit, &QMenu::aboutToShow, this, [undo] {
    QString name;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->metaObject()->indexOfMethod("undoActionName()") >= 0)
      QMetaObject::invokeMethod(focus, "undoActionName", Q_RETURN_ARG(QString, name));
    undo->setText(name.isEmpty() ? QStringLiteral("Rückgängig")
                                 : QStringLiteral("Rückgängig: ") + name);
  });

  QMenu* go = menuBar()->addMenu(QStringLiteral("&Gehe zu"));
  add(go, QStringLiteral("Schnellwechsler …"), QKeySequence(Qt::CTRL | Qt::Key_K),
      [&s] { s.palette().toggle(PaletteMode::switcher); });
  add(go, QStringLiteral("Befehle …"), QKeySequence(Qt::CTRL | Qt::Key_P),
      [&s] { s.palette().toggle(PaletteMode::commands); });
  add(go, QStringLiteral("In allen Vododin suchen …"),
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
      [&s] { s.palette().toggle(PaletteMode::search); });
  go->addSeparator();
  // The date is taken at the click, so a program left running past midnight asks for the new day's
  // note.
  add(go, QStringLiteral("Heutige Tagesnotiz"), QKeySequence(Qt::CTRL | Qt::Key_D),
      [&s] { s.appState().openDailyNote(QDateTime::currentDateTime()); });
  // These two only change the selection; they do not bring the window forward.
  add(go, QStringLiteral("Graph"), {},
      [&s] { s.appState().setLastSelection(QStringLiteral("graph")); });
  add(go, QStringLiteral("Werkstatt"), {},
      [&s] { s.appState().setLastSelection(QStringLiteral("tools")); });
  go->addSeparator();
  add(go, QStringLiteral("Terminal ein/aus"), QKeySequence(Qt::CTRL | Qt::Key_J), [&s] {
    if (s.toggleTerminalDrawer) s.toggleTerminalDrawer();
  });
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // This runs each time the window is shown, so the state is also reloaded when the window comes
  // back after being hidden.
  m_services.appState().reload();
  m_services.openMainWindow = [this] {
    show();
    raise();
    activateWindow();
  };
  // After the window is set up on screen.
  QTimer::singleShot(0, this, &MainWindow::applyWindowResizability);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  saveGeometryToDefaults();
  QMainWindow::closeEvent(event);
}

void MainWindow::applyWindowResizability() {
  if (m_services.settings().resizableWindow()) {
    // Lifts the limits that an earlier setFixedSize left, so that allowing resizing also works on
    // a window already pinned.
    setMinimumSize(minWidth, minHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return;
  }
  if (isFullScreen()) return;
  const QRect frame = geometry();
  if (std::abs(frame.width() - fixedWidth) > 1 || std::abs(frame.height() - fixedHeight) > 1) {
    // The limits have to go first: after an earlier setFixedSize they would hold the window at its
    // old size. A width of 1101 passes the test above, 1102 does not.
    setMinimumSize(minWidth, minHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(QRect(frame.topLeft(), QSize(fixedWidth, fixedHeight)));
    if (QScreen* screen = this->screen()) {
      // frameGeometry includes the title bar and borders, so the window is centred as a whole,
      // within the area that panels leave free.
      QRect centred(QPoint(0, 0), frameGeometry().size());
      centred.moveCenter(screen->availableGeometry().center());
      move(centred.topLeft());
    }
  }
  setFixedSize(size());
}

void MainWindow::restoreGeometryFromDefaults() {
  if (const auto data = m_services.defaults().data(SettingKeys::mainWindowGeometry)) {
    // Here the size is still the 1100 × 720 from the constructor. restoreGeometry brings back
    // position and size together, and the resize below then takes back the size alone.
    const QSize before = size();
    restoreGeometry(*data);
    // The stored size counts only where the user may resize.
    if (!m_services.settings().resizableWindow()) resize(before);
  }
}

void MainWindow::saveGeometryToDefaults() {
  m_services.defaults().setValue(SettingKeys::mainWindowGeometry, saveGeometry());
}
