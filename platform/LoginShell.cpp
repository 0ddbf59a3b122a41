/*
 * Both answers come straight from the C library, and the process's own locale stays as it is.
 */
#include "platform/LoginShell.h"

#include <locale.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace LoginShell {

QString passwordDatabaseShell() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // The strings of entry point into this buffer, so it must outlive the conversion to QString.
  // sysconf may give -1, hence the 16384 bytes.
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_shell && *found->pw_shell)
    return QString::fromLocal8Bit(found->pw_shell);
  return QStringLiteral("/bin/sh");
}

bool localeInstalled(const QString& name) {
  const locale_t loc = newlocale(LC_ALL_MASK, name.toLocal8Bit().constData(), locale_t(0));
  if (loc == locale_t(0)) return false;
  freelocale(loc);
  return true;
}

}  // namespace LoginShell
