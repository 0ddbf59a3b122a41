/*
 * Builds the menu entries of one tool and shows a path in the desktop's file manager. The menu
 * class fills itself through the static append, so a menu of its own and a foreign menu get the
 * same entries. Each action keeps its own copy of what it needs, so it doesn't depend on the
 * caller's tool still existing when it is clicked.
 */
#include "app/tools/ToolContextMenu.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include "app/state/AppState.h"
#include "app/state/TerminalSessions.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"

namespace {

std::function<void(const QString&)>& opener() {
  static std::function<void(const QString&)> o;
  return o;
}

}  // namespace

void setFileManagerOpener(std::function<void(const QString& path)> o) { opener() = std::move(o); }

void showInFileManager(const QString& path) {
  // A replacement set beforehand takes the whole call, so neither D-Bus nor the desktop is
  // touched.
  if (opener()) return opener()(path);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // Blocks until the answer comes, at most 3000 ms; a timeout also arrives as an error message and
  // leads to the folder fallback.
  const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  if (answer.type() != QDBusMessage::ErrorMessage) return;
  // Without a file manager service: the folder that holds the entry.
  QString folder = path;
  if (!Files::isDir(folder)) folder = CanonicalPath::parentFolder(path);
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

ToolContextMenu::ToolContextMenu(AppState& state, const Tool& tool, QWidget* parent)
    : QMenu(parent) {
  append(*this, state, tool);
}

void ToolContextMenu::append(QMenu& menu, AppState& state, const Tool& tool) {
  // The menu may outlive the state; the guarded pointer turns null then and the trash action does
  // nothing.
  QPointer<AppState> weak(&state);
  menu.addAction(QStringLiteral("Terminal öffnen"), &menu, [key = tool.terminalKey()] {
    if (TerminalSessions* sessions = TerminalSessions::shared()) sessions->openDrawer(key);
  });
  menu.addAction(QStringLiteral("Im Dateimanager zeigen"), &menu,
                 [entry = tool.entryURL()] { showInFileManager(entry); });
  menu.addSeparator();
  QAction* trash = menu.addAction(QStringLiteral("In den Papierkorb"));
  trash->setObjectName(QStringLiteral("destructive"));
  QObject::connect(trash, &QAction::triggered, &menu, [weak, tool] {
    if (weak) weak->removeTool(tool);
  });
}
