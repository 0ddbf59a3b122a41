#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace Trash {

Result move(const QString& path) {
  // Qt creates the home trash only when the data folder itself exists; without it the
  // item would land in "files" below the current folder instead of in a trash.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty()) QDir().mkpath(data);

  QFile item(path);
  if (!item.moveToTrash()) {
    const QString error = item.errorString();
    return {false, error.isEmpty() ? QStringLiteral("Unbekannter Fehler") : error, {}};
  }
  return {true, {}, item.fileName()};
}

}  // namespace Trash
