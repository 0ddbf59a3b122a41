/*
 * Renames a file to the first free dated name beside it.
 */
#include "core/text/KeepAside.h"

#include <QFile>
#include <QFileInfo>

#include "core/text/Files.h"

namespace KeepAside {

void corruptFile(const QString& path, const QString& day) {
  const QString base = path + QStringLiteral(".corrupt-") + day;
  QString target = base;
  // Files::exists() follows links, so a dangling link counts as taken only through isSymLink().
  for (int n = 2; Files::exists(target) || QFileInfo(target).isSymLink(); ++n) {
    if (n > 100) return;
    target = base + QLatin1Char('-') + QString::number(n);
  }
  QFile::rename(path, target);
}

}  // namespace KeepAside
