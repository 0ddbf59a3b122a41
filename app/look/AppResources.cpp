/*
 * Finds resources by testing paths in Qt's resource tree. The two-argument url() passes the fixed
 * folder list to the three-argument one, which returns the first path that is a file.
 */
#include "app/look/AppResources.h"

#include <QFileInfo>
#include <QStringList>

namespace AppResources {
namespace {

const QStringList& folders() {
  static const QStringList list{QStringLiteral(":/app"), QStringLiteral(":/icons"),
                                QStringLiteral(":/Fonts")};
  return list;
}

}  // namespace

std::optional<QString> bundle() {
  for (const QString& folder : folders())
    if (QFileInfo(folder).isDir()) return QStringLiteral(":/");
  return std::nullopt;
}

std::optional<QString> url(const QString& name, const QString& extension) {
  return url(name, extension, folders());
}

std::optional<QString> url(const QString& name, const QString& extension,
                           const QStringList& folderList) {
  // A name with a folder part would reach outside the looked-up folders.
  if (name.isEmpty() || name.contains(u'/')) return std::nullopt;
  // "MenuBarIcon" and "png" are tried as ":/app/MenuBarIcon.png" first; a file found there hides
  // one of the same name in later folders.
  const QString file = extension.isEmpty() ? name : name + u'.' + extension;
  for (const QString& folder : folderList) {
    const QString path = folder + u'/' + file;
    if (QFileInfo(path).isFile()) return path;
  }
  return std::nullopt;
}

}  // namespace AppResources
