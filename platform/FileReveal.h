#pragma once

#include <QString>
#include <functional>

// Shows a file or folder in the desktop's file manager with that one item selected. Asks the
// file manager over D-Bus (org.freedesktop.FileManager1) and, where none answers, opens the
// folder that holds the item. Never waits for the file manager.
namespace FileReveal {

void reveal(const QString& path);

// Replaces what reveal does (tests record the paths); an empty handler restores the desktop's.
using Handler = std::function<void(const QString& path)>;
void setHandler(Handler handler);

}  // namespace FileReveal
