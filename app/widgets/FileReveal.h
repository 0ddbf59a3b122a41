#pragma once

#include <QString>

// Shows a file in the desktop's file manager: asks the file manager service to select it
// (org.freedesktop.FileManager1.ShowItems) and, when no such service answers, opens the
// file's folder. False when neither worked.
namespace FileReveal {

bool reveal(const QString& path);

}  // namespace FileReveal
