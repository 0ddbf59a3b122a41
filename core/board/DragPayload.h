#pragma once

#include <QString>
#include <optional>

// A dragged board task: the note, the line index and the exact line when the drag began.
// Travels as plain text, "tamblix-item:" followed by compact JSON; any other text is no
// task.
struct DragPayload {
  QString path;
  int lineIndex = 0;  // counted from 0 over the lines split at line feeds
  QString line;

  static inline const QString prefix = QStringLiteral("tamblix-item:");

  QString encoded() const;
  // Nothing unless the text has the prefix and a JSON object with the text "path" and
  // "line" and the whole number "lineIndex".
  static std::optional<DragPayload> decode(const QString& text);
  bool operator==(const DragPayload&) const = default;
};
