#pragma once

#include <QDateTime>
#include <QString>

#include "core/text/Dates.h"

// The one naming of a note's conflict copies laid beside it (by the phone sync, by a save
// that found the file changed outside, by the start-up recovery of interrupted saves), so a
// user finds them all the same way.
namespace ConflictCopyName {

// "<stem> (Konflikt <source> yyyy-MM-dd HH-mm)<extension>"; from the second candidate on
// " <number>" comes before the extension. The time is written with `locale`'s digits.
QString make(const QString& stem, const QString& source, const QDateTime& at,
             const QString& extension, int number = 1, const char* locale = Dates::posix);

}  // namespace ConflictCopyName
