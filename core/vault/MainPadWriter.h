#pragma once

#include <QString>

#include "core/vault/InboxWriter.h"

// Appends captured text to the end of the main pad, one marker line per captured line.
namespace MainPadWriter {

// Lines added, or the German status line of a failed read or write.
using Result = InboxWriter::Result;

// Each non-empty trimmed line is appended led by `bullet` unless it already starts with a
// line marker; a leading quote sign or dash is replaced by the bullet. Nothing is read or
// written when the capture has no non-empty line.
Result append(const QString& captured, const QString& mainPadPath, const QString& bullet);

}  // namespace MainPadWriter
