#pragma once

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// Image embeds ("![[name.png]]") and the folder beside a note that holds its images.
namespace Embeds {

inline constexpr QStringView folderName = u"attachments";
inline constexpr int maxNameLength = 120;  // user-perceived characters

// Lower-case image extensions.
const QSet<QString>& allowedExtensions();
// One embed; group 1 is the name with an optional "|" and size or caption.
const QRegularExpression& regex();

// The image folder of the note at `notePath`: "attachments" beside the note's file.
QString folder(const QString& notePath);

// Embedded names in order of their first embed, each once, without a size or caption.
QStringList names(const QString& text);

// True when the name may be joined to the image folder: it cannot climb out of the folder,
// name a hidden file, hold control or format characters or name anything but an image.
bool isSafeName(const QString& name);

// "tamblo-hand-yyyyMMdd-HHmmss<suffix>.png" in the system's time zone.
QString handwritingName(const QDateTime& date, const QString& suffix);

}  // namespace Embeds
