#pragma once

#include <QDateTime>
#include <QString>

// The desktop's list of recently used files: the freedesktop bookmark file
// "recently-used.xbel" in the data home, shared with every other program. A file opened here
// gets one bookmark with its MIME type and the application "Tamblix!"; every other entry of
// the list stays as it was, byte for byte. A list that does not parse is left alone.
namespace RecentDocuments {

// "recently-used.xbel" in the data home ($XDG_DATA_HOME, else ~/.local/share).
QString defaultListPath();

// Adds the file (an absolute path) or, when it is listed, marks it used again. False when the
// list could not be read as a bookmark list or could not be written.
bool add(const QString& filePath, const QString& listPath = defaultListPath(),
         const QDateTime& now = QDateTime::currentDateTimeUtc());

// The MIME type recorded for a file by its extension.
QString mimeTypeFor(const QString& filePath);

}  // namespace RecentDocuments
