// Hooks of the editor's commands (slash commands, suggestions, table formatting and the
// format pill). They do nothing until those commands are built; the view already calls
// them at the right moments.

#include "app/editor/DuroroVUViruRizo.h"

bool DuroroVUViruRizo::handleSlashCommand(int /*location*/, bool /*newline*/) { return false; }

void DuroroVUViruRizo::formatTableIfLeft() {}

void DuroroVUViruRizo::updateCommandSuggestions() {}

void DuroroVUViruRizo::updateFormatPill() {}
