#include "platform/AccountName.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace AccountName {

QString fromGecos(const QByteArray& gecos) {
  const qsizetype comma = gecos.indexOf(',');
  return QString::fromUtf8(comma < 0 ? gecos : gecos.left(comma));
}

QString fullName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(size_t(size), 0);
  passwd entry{};
  passwd* found = nullptr;
  // A buffer too small for a long entry is grown a few times before giving up.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc != ERANGE) break;
    buffer.assign(buffer.size() * 4, 0);
  }
  if (!found || !found->pw_gecos) return {};
  return fromGecos(QByteArray(found->pw_gecos));
}

}  // namespace AccountName
