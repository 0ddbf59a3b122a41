// Hooks of the editor's commands live with the commands themselves: SlashCommands.cpp,
// TableEditing.cpp and FormatPillScheduling.cpp.
