#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <variant>

// The phone-app update folder: an "update.json" naming the package (an APK) beside it.
// Loading validates the manifest and that the named entry exists; the package is never
// opened here (the phone checks "size" and "sha256" itself) and nothing is cached.
namespace AndroidUpdate {

inline const QString manifestName = QStringLiteral("update.json");

struct Info {
  qint64 versionCode = 0;
  QString versionName;
  QString file;  // the package's name inside the folder
  qint64 size = 0;
  QString sha256;
  std::optional<QString> notes;  // left out when writing while absent
  bool operator==(const Info&) const = default;

  QJsonObject toJson() const;
  // Strict: every required key present with its JSON type (integers integral); unknown
  // keys are ignored, "notes" may be missing or null.
  static std::optional<Info> fromJson(const QByteArray& json);
};

enum class LoadError { noManifest, invalidManifest, unsafeFileName, apkMissing };

struct Loaded {
  Info info;
  QString apk;  // the folder joined with `file`
  bool operator==(const Loaded&) const = default;
};

std::variant<Loaded, LoadError> load(const QString& folder);

// Not empty, no "/" or "\", no leading ".", ending in ".apk" in any letter case.
bool isSafeFileName(const QString& name);

// The settings' line for a load error.
QString message(LoadError error);

}  // namespace AndroidUpdate
