#pragma once

#include <optional>

// How much a terminal asks for the user's eye: nothing new, output printed out of view, or
// a bell rung out of view. Only `viewed()` lowers it; output never turns an alert into unread.
struct TerminalAttention {
  enum class Level { none = 0, unread = 1, alert = 2 };

  Level level = Level::none;

  static std::optional<Level> levelFromRaw(int raw);

  void output(bool visible) {
    if (!visible && level == Level::none) level = Level::unread;
  }
  void bell(bool visible) {
    if (!visible) level = Level::alert;
  }
  void viewed() { level = Level::none; }

  bool operator==(const TerminalAttention&) const = default;
};

inline std::optional<TerminalAttention::Level> TerminalAttention::levelFromRaw(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<Level>(raw);
}
