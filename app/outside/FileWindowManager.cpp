/*
 * Shows outside files in tabbed top-level windows and keeps a list of which file is open in which
 * window and tab. A request enters at show(), which first tries reveal() and otherwise adds a tab
 * to a visible window or makes and places a new one. Closing runs the other way: the window
 * reports to the manager, which saves the editors and drops their entries while the views still
 * exist, and the widgets are destroyed afterwards. Entries and made windows are held by guarded
 * pointers, so a destroyed widget reads as null.
 */
#include "app/outside/FileWindowManager.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/outside/ExternalFileView.h"
#include "app/state/AppServices.h"

// ---- FileWindow ---------------------------------------------------------------------------

FileWindow::FileWindow(AppServices& services, FileWindowManager& manager)
    : QWidget(nullptr, Qt::Window), m_services(services), m_manager(manager) {
  setObjectName(QStringLiteral("tamblo-file"));
  // Closing also destroys the window, so it has to be made with new, and a pointer kept beyond
  // that must be a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(defaultSize);
  setMinimumSize(minimumContentSize);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* background = new WindowBackground(this);
  outer->addWidget(background);
  auto* inner = new QVBoxLayout(background);
  inner->setContentsMargins(0, 6, 0, 0);
  m_tabs = new QTabWidget(background);
  m_tabs->setDocumentMode(true);
  m_tabs->setTabBarAutoHide(true);
  m_tabs->setTabsClosable(true);
  m_tabs->setMovable(true);
  m_tabs->tabBar()->setExpanding(false);
  // Clicking a tab leaves the keyboard focus where it was, for example in the editor.
  m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
  inner->addWidget(m_tabs);
  connect(m_tabs, &QTabWidget::currentChanged, this, &FileWindow::updateTitle);
  connect(m_tabs, &QTabWidget::tabCloseRequested, this, &FileWindow::closeTab);

  auto* closeShortcut = new QShortcut(QKeySequence::Close, this);
  connect(closeShortcut, &QShortcut::activated, this, [this] { closeTab(m_tabs->currentIndex()); });
}

// Null for an index without a tab, such as the -1 of an empty tab widget; closeTab() and
// updateTitle() rely on that.
ExternalFileView* FileWindow::viewAt(int index) const {
  return qobject_cast<ExternalFileView*>(m_tabs->widget(index));
}

ExternalFileView* FileWindow::currentView() const { return viewAt(m_tabs->currentIndex()); }

ExternalFileView* FileWindow::addFile(const QString& path) {
  auto* view = new ExternalFileView(m_services, path, /*standalone=*/true);
  const int index = m_tabs->addTab(view, QFileInfo(path).completeBaseName());
  m_tabs->setTabToolTip(index, path);
  m_tabs->setCurrentIndex(index);
  updateTitle();
  return view;
}

void FileWindow::closeTab(int index) {
  ExternalFileView* view = viewAt(index);
  if (!view) return;
  // The last tab goes with its window: close() leads to closeEvent(), where windowClosing() saves
  // the file, so tabClosing() is not needed here.
  if (m_tabs->count() == 1) {
    close();
    return;
  }
  // Saving comes first, while the view is alive. removeTab() takes the page out without destroying
  // it, hence the delete.
  m_manager.tabClosing(this, view);
  m_tabs->removeTab(index);
  delete view;
}

void FileWindow::closeEvent(QCloseEvent* event) {
  // The tabs are still in place at this point, so the manager can walk them and save.
  m_manager.windowClosing(this);
  QWidget::closeEvent(event);
}

void FileWindow::updateTitle() {
  ExternalFileView* view = currentView();
  if (!view) return;
  // Only the last extension is cut: "plan.v2.md" gives "plan.v2".
  setWindowTitle(QFileInfo(view->filePath()).completeBaseName());
  setWindowFilePath(view->filePath());
}

// ---- FileWindowManager --------------------------------------------------------------------

FileWindowManager::FileWindowManager(AppServices& services, QObject* parent)
    : QObject(parent), m_services(services) {}

// Saves explicitly because deleting a widget sends no close event. windows() returns a separate
// list, so windowClosing() can remove entries during the loop.
FileWindowManager::~FileWindowManager() {
  // Windows outlive nothing of ours: each saves its files as it goes.
  for (FileWindow* w : windows()) windowClosing(w);
  // This also catches windows that are closed but still wait for their deferred deletion; they
  // hold a reference to this manager. Pointers to windows already gone are null, and deleting null
  // does nothing.
  for (const QPointer<FileWindow>& w : std::as_const(m_made)) delete w.data();
}

FileWindow* FileWindowManager::windowFor(const QString& path) const {
  const QString key = AppState::pathKey(path);
  for (const Entry& e : m_entries)
    if (e.key == key && e.window) return e.window;
  return nullptr;
}

QList<FileWindow*> FileWindowManager::windows() const {
  QList<FileWindow*> out;
  for (const Entry& e : m_entries)
    if (e.window && !out.contains(e.window.data())) out.append(e.window);
  return out;
}

bool FileWindowManager::reveal(const QString& path) {
  const QString key = AppState::pathKey(path);
  for (const Entry& e : std::as_const(m_entries)) {
    if (e.key != key || !e.window || !e.view) continue;
    FileWindow* w = e.window;
    w->tabs()->setCurrentWidget(e.view);
    // show() and raise() alone would leave a minimised window minimised.
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
    return true;
  }
  return false;
}

void FileWindowManager::show(const QString& path, bool asTab) {
  // A file that is already open comes forward where it is, whatever asTab says.
  if (reveal(path)) return;
  FileWindow* target = nullptr;
  if (asTab) {
    for (FileWindow* w : windows())
      if (w->isVisible()) {
        target = w;
        break;
      }
  }
  const bool fresh = !target;
  if (fresh) {
    target = new FileWindow(m_services, *this);
    // Forgets windows destroyed since the last call, so the list does not grow with every window
    // made.
    m_made.removeAll(nullptr);
    m_made.append(target);
    // Placed before its entry is added: windows() does not list it yet, so place() cannot take the
    // new window as its own reference point.
    place(target);
  }
  ExternalFileView* view = target->addFile(path);
  const QString key = AppState::pathKey(path);
  // The view keeps this callback, so the guarded pointer makes it answer false once the manager is
  // gone.
  QPointer<FileWindowManager> self = this;
  view->setRevealAction([self, key] { return self && self->reveal(key); });
  m_entries.append({key, target, view});
  target->show();
  target->raise();
  target->activateWindow();
  emit filesChanged();
}

void FileWindowManager::place(FileWindow* window) {
  const QList<FileWindow*> open = windows();
  if (!open.isEmpty()) {
    // With the first window at (100, 100) the new one lands at (124, 124).
    window->move(open.first()->pos() + QPoint(cascade, cascade));
    return;
  }
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->size();
  // The area's own origin is added because a second screen does not start at 0. An 820 x 640
  // window in a 1920 x 1040 area at (0, 0) goes to (550, 200).
  window->move(area.x() + (area.width() - size.width()) / 2,
               area.y() + (area.height() - size.height()) / 2);
}

void FileWindowManager::tabClosing(FileWindow* window, ExternalFileView* view) {
  if (!view) return;
  view->flush();
  m_services.appState().flushEditor(view->filePath());
  // Removed before the signal, so a listener that asks fileCount() gets the new number.
  m_entries.removeIf([&](const Entry& e) { return e.window == window && e.view == view; });
  emit filesChanged();
}

void FileWindowManager::windowClosing(FileWindow* window) {
  for (int i = 0; i < window->tabs()->count(); ++i)
    if (ExternalFileView* view = window->viewAt(i)) {
      view->flush();
      m_services.appState().flushEditor(view->filePath());
    }
  // Entries whose window has already been destroyed are cleared out as well.
  m_entries.removeIf([&](const Entry& e) { return !e.window || e.window == window; });
  emit filesChanged();
}
