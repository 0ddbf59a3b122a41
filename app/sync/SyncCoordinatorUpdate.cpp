// The phone-app update offer: the folder the settings name, its status line and the two
// endpoints. Everything is read anew on every request, so a new build is offered at once.

#include <limits>

#include "app/settings/AppSettings.h"
#include "app/sync/SyncCoordinator.h"
#include "core/sync/AndroidUpdate.h"
#include "core/sync/SyncDTO.h"

namespace {

// Both endpoints send this one text whether the folder is unset, the update cannot be loaded or
// the package cannot be read. The precise reason shows only in the status line on this computer.
const QString kNoUpdate = QStringLiteral("Kein Android-Update hinterlegt");

}  // namespace

// A folder chosen in the settings wins over the default derived from the home folder. The result
// can still be empty, so each caller tests it.
std::optional<QString> SyncCoordinator::androidUpdateFolder() const {
  if (m_settings->androidUpdateDir()) return m_settings->androidUpdateDir();
  return AppSettings::defaultAndroidUpdateDir(m_settings->home());
}

QString SyncCoordinator::androidUpdateStatusText() const {
  const auto folder = androidUpdateFolder();
  if (!folder) return QStringLiteral("Kein Ordner gewählt — das Handy sieht kein Update.");
  const auto loaded = AndroidUpdate::load(*folder);
  if (const auto* error = std::get_if<AndroidUpdate::LoadError>(&loaded))
    return AndroidUpdate::message(*error);
  // The error case has returned above, so std::get finds the loaded update. The reference points
  // into the local variant and must not outlive it.
  const AndroidUpdate::Info& info = std::get<AndroidUpdate::Loaded>(loaded).info;
  // The size is divided as a double by 1024 * 1024 and shown with one decimal: 15728640 bytes read
  // "15.0 MB".
  return QStringLiteral("Bereit: Version ") + info.versionName + QStringLiteral(" (Build ") +
         QString::number(info.versionCode) + QStringLiteral("), ") +
         QString::number(double(info.size) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

HTTPResponse SyncCoordinator::handleAndroidManifest() const {
  const auto folder = androidUpdateFolder();
  if (!folder) return HTTPResponse::error(404, kNoUpdate);
  const auto loaded = AndroidUpdate::load(*folder);
  const auto* found = std::get_if<AndroidUpdate::Loaded>(&loaded);
  if (!found) return HTTPResponse::error(404, kNoUpdate);
  const QByteArray json = SyncDTO::encodeObject(found->info.toJson());
  return HTTPResponse::encodedJson(200, json);
}

// Loads the folder again instead of relying on an earlier manifest request, so the package sent is
// the one the folder holds at this moment.
HTTPResponse SyncCoordinator::handleAndroidPackage() const {
  const auto folder = androidUpdateFolder();
  if (!folder) return HTTPResponse::error(404, kNoUpdate);
  const auto loaded = AndroidUpdate::load(*folder);
  const auto* found = std::get_if<AndroidUpdate::Loaded>(&loaded);
  if (!found) return HTTPResponse::error(404, kNoUpdate);
  // No file size can exceed the largest qint64, so this limit switches off both size tests and the
  // last text is there only to fill the parameter. The whole package is read into memory as the
  // response body.
  return regularFileResponse(found->apk, QStringLiteral("application/vnd.android.package-archive"),
                             std::numeric_limits<qint64>::max(), kNoUpdate, kNoUpdate);
}
