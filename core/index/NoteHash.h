#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The content fingerprint of a note on the sync wire: texts that differ only in line
// endings or in Unicode composition hash alike.
namespace NoteHash {

// "\r\n" becomes "\n", then every remaining "\r" becomes "\n", then NFC.
QString normalize(const QString& text);

// SHA-256 of the UTF-8 bytes of the normalised text, 64 lower-case hex digits.
QString hash(const QString& text);

// The hash of a file read as UTF-8; nothing when it is missing, a folder or not UTF-8.
std::optional<QString> hashFile(const QString& path);

}  // namespace NoteHash

// True exactly when both texts have the same UTF-8 bytes. Texts of equal length take the
// same time wherever they differ, so secrets sent by a peer can be compared safely.
bool constantTimeEquals(QStringView a, QStringView b);
