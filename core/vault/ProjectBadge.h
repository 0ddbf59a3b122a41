#pragma once

#include <QString>

// The small square badge of a project: its initials and its colour slot.
namespace ProjectBadge {

// One or two characters ("?" for a name without letters or digits).
QString abbreviation(const QString& name);
// A slot from 0 to count - 1 that depends on the name only, ignoring case (FNV-1a).
int colorIndex(const QString& name, int count);

}  // namespace ProjectBadge
