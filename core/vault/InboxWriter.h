#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Files captured text as bullets under "## Unsortiert" of the inbox note.
namespace InboxWriter {

struct Result {
  int added = 0;
  // One German line for the status message when the file could not be read or written.
  std::optional<QString> error;
  bool ok() const { return !error; }
  bool operator==(const Result&) const = default;
};

// The lines of captured text: split at line feeds, trimmed of whitespace, empty ones dropped.
QStringList capturedLines(const QString& captured);

// Each non-empty trimmed line becomes a bullet, tagged " #slug" when a slug is given; the
// bullets go directly under the header, above earlier ones. The inbox's folder must exist.
// Nothing is read or written when the capture has no non-empty line.
Result appendToInbox(const QString& captured, const std::optional<QString>& slug,
                     const QString& inboxPath);

}  // namespace InboxWriter
