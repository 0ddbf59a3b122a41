#pragma once

#include <QString>

// The desktop's Trash (freedesktop.org trash in the user's data folder, or the trash of
// the file's own volume).
namespace Trash {

struct Result {
  bool ok = false;
  QString error;     // the system's description when !ok
  QString location;  // where the item went when ok
  explicit operator bool() const { return ok; }
};

// Moves a file or folder to the Trash; nothing is copied or deleted on the way.
Result move(const QString& path);

}  // namespace Trash
