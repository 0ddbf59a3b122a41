/*
 * Stores a session's exit code and shortens its folder for display.
 */
#include "app/state/TerminalSession.h"

#include <QDir>

#include "core/text/CanonicalPath.h"

void TerminalSession::setExitCode(int code) {
  // An unset code equals no number, so a first exit code of 0 is announced too.
  if (m_exitCode == code) return;
  m_exitCode = code;
  emit exitCodeChanged();
}

QString TerminalSession::displayPath(const QString& folder, const QString& home) {
  return HomePath::abbreviate(folder, home);
}

QString TerminalSession::displayPath() const {
  return displayPath(m_target.folder, QDir::homePath());
}
