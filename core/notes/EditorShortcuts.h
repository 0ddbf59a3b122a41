#pragma once

#include <QKeyCombination>

// The editor's command keys: the one table its key handling matches and the settings'
// labels name, so the two cannot drift apart.
namespace EditorShortcuts {

inline constexpr QKeyCombination softBreak{Qt::ShiftModifier, Qt::Key_Return};
inline constexpr QKeyCombination bold{Qt::ControlModifier, Qt::Key_B};
inline constexpr QKeyCombination italic{Qt::ControlModifier, Qt::Key_I};
inline constexpr QKeyCombination highlight{Qt::ControlModifier, Qt::Key_U};
inline constexpr QKeyCombination inlineCode{Qt::ControlModifier, Qt::Key_E};
inline constexpr QKeyCombination strikethrough{Qt::ControlModifier | Qt::ShiftModifier,
                                               Qt::Key_X};
inline constexpr QKeyCombination done{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D};
inline constexpr QKeyCombination resolved{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_G};
inline constexpr QKeyCombination linesUp{Qt::AltModifier, Qt::Key_Up};
inline constexpr QKeyCombination linesDown{Qt::AltModifier, Qt::Key_Down};
inline constexpr QKeyCombination indent{Qt::AltModifier, Qt::Key_Right};
inline constexpr QKeyCombination outdent{Qt::AltModifier, Qt::Key_Left};
// Also matched with Alt (AltGr) held and by the typed bracket, as German layouts type
// brackets with AltGr.
inline constexpr QKeyCombination bracketIndent{Qt::ControlModifier, Qt::Key_BracketRight};
inline constexpr QKeyCombination bracketOutdent{Qt::ControlModifier, Qt::Key_BracketLeft};

}  // namespace EditorShortcuts
