#pragma once

#include <QString>

// Moves an unusable file out of the way as "<path>.corrupt-<day>", then "-2", "-3", …, so a
// copy kept earlier is never replaced; gives up after a hundred names and leaves the file.
namespace KeepAside {
void corruptFile(const QString& path, const QString& day);
}
