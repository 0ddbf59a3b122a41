/*
 * Builds the shell command and the environment block for a terminal from the values passed in,
 * without reading the process environment itself.
 */
#include "core/terminal/TerminalShell.h"

namespace TerminalShell {

Command login(const QMap<QString, QString>& environment, const QString& fallback) {
  const QString shell = environment.value(QStringLiteral("SHELL"));
  return {shell.isEmpty() ? fallback : shell, {QStringLiteral("-l")}};
}

}  // namespace TerminalShell

namespace TerminalEnvironment {

QStringList build(const QMap<QString, QString>& base, const QString& projectName,
                  const QString& fallbackLang) {
  QMap<QString, QString> env = base;
  // Works on a copy, and insert replaces a value the base already has, so an inherited "TERM"
  // loses to this one.
  env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
  env.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
  env.insert(QStringLiteral("TERM_PROGRAM"), QStringLiteral("Tamblix"));
  env.insert(QStringLiteral("TAMBLIX_PROJECT"), projectName);
  // A missing name also reads as empty, so one test covers both cases; a "LANG" with any text is
  // kept.
  if (env.value(QStringLiteral("LANG")).isEmpty()) env.insert(QStringLiteral("LANG"), fallbackLang);
  // QMap iterates in plain (UTF-16 code unit) order of the names.
  QStringList block;
  block.reserve(env.size());
  for (auto it = env.cbegin(); it != env.cend(); ++it) block.append(it.key() + u'=' + it.value());
  return block;
}

QString fallbackLang(bool germanLocaleInstalled) {
  return germanLocaleInstalled ? QStringLiteral("de_DE.UTF-8") : QStringLiteral("C.UTF-8");
}

}  // namespace TerminalEnvironment
