#pragma once

#include <QString>

#include "core/index/NoteIndex.h"

namespace NoteSymbol {

// The symbol every list of notes shows for a note of the kind; a board page shows
// "doc.richtext" where a list does not name the page itself.
QString of(NoteKind kind);

}  // namespace NoteSymbol
