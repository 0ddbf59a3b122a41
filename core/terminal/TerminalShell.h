#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Which program a terminal runs and with which environment: the user's login shell, told
// by "SHELL" first. Pure: the machine's own answers (the password database's shell, whether
// a locale exists) are passed in by the caller, so the rules can be tested anywhere.
namespace TerminalShell {

struct Command {
  QString executable;
  QStringList args;
  bool operator==(const Command&) const = default;
};

// "SHELL" when set and non-empty, else `fallback` (the password database's shell, or
// "/bin/sh" where it has none); always started as a login shell ("-l").
Command login(const QMap<QString, QString>& environment, const QString& fallback);

}  // namespace TerminalShell

namespace TerminalEnvironment {

// The environment block for the shell: the base with the terminal's own variables set over
// it and "LANG" filled in with `fallbackLang` when missing or empty, as "NAME=value"
// strings sorted by name. Nothing of the base is dropped, nothing is quoted.
QStringList build(const QMap<QString, QString>& base, const QString& projectName,
                  const QString& fallbackLang);

// The "LANG" for a shell whose environment has none: German where that locale is installed.
QString fallbackLang(bool germanLocaleInstalled);

}  // namespace TerminalEnvironment
