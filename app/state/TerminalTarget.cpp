/*
 * Maps key "tool/abc" to "t:abc" and a project's "abc" to "p:abc".
 */
#include "app/state/TerminalTarget.h"

QString TerminalTarget::selectionRaw() const {
  if (isTool()) return QStringLiteral("t:") + key.mid(toolKeyPrefix.size());
  return QStringLiteral("p:") + key;
}
