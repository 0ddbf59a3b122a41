#pragma once

#include <QString>

// Text handed to the core's regular expressions. Their engine gives no match at all in a
// text that holds a single unpaired surrogate, where the expressions mean to take it as one
// ordinary code point; an editor buffer can hold one before it is ever saved.
namespace Patterns {

// The text with every unpaired surrogate replaced by U+FFFD: one unit for one, so every
// match range is also a range of the original text. The text itself when it has none.
QString matchable(const QString& text);

}  // namespace Patterns
