#pragma once

#include <QString>
#include <optional>

// Appends captured text to the end of the main pad, one marker line per captured line.
namespace MainPadWriter {

struct Result {
  int added = 0;
  // One German line for the status message when the file could not be read or written.
  std::optional<QString> error;
  bool ok() const { return !error; }
  bool operator==(const Result&) const = default;
};

// Each non-empty trimmed line is appended led by `bullet` unless it already starts with a
// line marker; a leading quote sign or dash is replaced by the bullet. Nothing is read or
// written when the capture has no non-empty line.
Result append(const QString& captured, const QString& mainPadPath, const QString& bullet);

}  // namespace MainPadWriter
