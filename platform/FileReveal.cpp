/*
 * A handler set by setHandler takes the request; otherwise the call goes out asynchronously, and a
 * missing session bus or an error reply falls back to the parent folder.
 */
#include "platform/FileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileReveal {
namespace {

Handler& handler() {
  static Handler h;
  return h;
}

void openHoldingFolder(const QString& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

void setHandler(Handler h) { handler() = std::move(h); }

void reveal(const QString& path) {
  if (handler()) {
    handler()(path);
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    openHoldingFolder(path);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // The watcher has no parent and deletes itself in its own slot, once a reply, an error or the
  // 5000 ms timeout has come. The path is captured by value because reveal has returned by then.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [path](QDBusPendingCallWatcher* w) {
                     if (w->isError()) openHoldingFolder(path);
                     w->deleteLater();
                   });
}

}  // namespace FileReveal
