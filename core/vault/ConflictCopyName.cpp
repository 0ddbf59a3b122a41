/*
 * Joins the parts as given, without checking or escaping them; a number of 1 or less adds no
 * suffix, so the first candidate stays bare.
 */
#include "core/vault/ConflictCopyName.h"

namespace ConflictCopyName {

QString make(const QString& stem, const QString& source, const QDateTime& at,
             const QString& extension, int number, const char* locale) {
  QString name = stem + QStringLiteral(" (Konflikt ") + source + u' ' +
                 Dates::format(at, QStringLiteral("yyyy-MM-dd HH-mm"), locale) + u')';
  if (number > 1) name += u' ' + QString::number(number);
  return name + extension;
}

}  // namespace ConflictCopyName
