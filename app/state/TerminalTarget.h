#pragma once

#include <QString>

// Names one terminal: a project's (keyed by its slug) or a tool's (keyed "tool/" + slug).
// Built by the application state; the terminal registry only looks terminals up by key.
struct TerminalTarget {
  static inline const QString toolKeyPrefix = QStringLiteral("tool/");

  QString key;
  QString name;    // display name: the project's name or the tool's manifest name
  QString folder;  // working folder of the shell, absolute

  bool isTool() const { return key.startsWith(toolKeyPrefix); }
  // The navigation string of the target's page: "t:" + tool slug, else "p:" + key.
  QString selectionRaw() const;

  bool operator==(const TerminalTarget&) const = default;
};
