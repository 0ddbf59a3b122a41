/*
 * Looks for lone surrogates unit by unit, stepping over valid pairs whole.
 */
#include "core/text/Patterns.h"

namespace Patterns {

QString matchable(const QString& text) {
  QString result;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text.at(i);
    if (!c.isSurrogate()) continue;
    if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
      ++i;
      continue;
    }
    // Copied at the first lone surrogate, so a null result means nothing was replaced.
    if (result.isNull()) result = text;
    result[i] = QChar::ReplacementCharacter;
  }
  return result.isNull() ? text : result;
}

}  // namespace Patterns
