#pragma once

#include <QString>

// What the machine says about the user's shell and locales.
namespace LoginShell {

// The user's shell from the password database; "/bin/sh" when it names none.
QString passwordDatabaseShell();
// Whether the C library can load the locale (for example "de_DE.UTF-8").
bool localeInstalled(const QString& name);

}  // namespace LoginShell
