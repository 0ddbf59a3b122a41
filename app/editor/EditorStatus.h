#pragma once

#include "core/notes/LineMarkers.h"
#include "core/text/TextEdit.h"

class DuroroVUViruRizo;

// Sets a marker role on whole lines (or clears it when every non-blank line has it), as
// one undoable edit; a range of two or more lines stays selected.
void setStatus(DuroroVUViruRizo& view, MarkerRole role, TextRange lines);
