/*
 * Reads an update folder's manifest, checks it and finds the package it names. Loading goes
 * through fixed steps: read the file, parse it strictly, check the file name, then look for the
 * package. The first step that fails decides the error, which has its own German line for the
 * user.
 */
#include "core/sync/AndroidUpdate.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

#include "core/text/Files.h"

namespace AndroidUpdate {

namespace {

std::optional<qint64> integer(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  // JSON numbers are judged by value, not spelling: 1e3 passes as 1000, while 1.5 and the text
  // "12" are refused.
  const double d = v.toDouble();
  // Within ±2^53 every integral double is exact.
  if (std::floor(d) != d || std::fabs(d) > 9007199254740992.0) return std::nullopt;
  return qint64(d);
}

}  // namespace

// The key names must stay the ones fromJson looks up.
QJsonObject Info::toJson() const {
  QJsonObject o{{QStringLiteral("versionCode"), versionCode},
                {QStringLiteral("versionName"), versionName},
                {QStringLiteral("file"), file},
                {QStringLiteral("size"), size},
                {QStringLiteral("sha256"), sha256}};
  if (notes) o.insert(QStringLiteral("notes"), *notes);
  return o;
}

std::optional<Info> Info::fromJson(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const auto code = integer(o.value(QStringLiteral("versionCode")));
  const auto size = integer(o.value(QStringLiteral("size")));
  const QJsonValue name = o.value(QStringLiteral("versionName"));
  const QJsonValue file = o.value(QStringLiteral("file"));
  const QJsonValue sha = o.value(QStringLiteral("sha256"));
  const QJsonValue notes = o.value(QStringLiteral("notes"));
  // A missing key reads as an undefined value, so it fails the same type tests as a wrong type.
  if (!code || !size || !name.isString() || !file.isString() || !sha.isString())
    return std::nullopt;
  if (!notes.isUndefined() && !notes.isNull() && !notes.isString()) return std::nullopt;
  // Filled by position, so this order must follow the fields of Info.
  Info info{*code, name.toString(), file.toString(), *size, sha.toString(), std::nullopt};
  if (notes.isString()) info.notes = notes.toString();
  return info;
}

bool isSafeFileName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.startsWith(QLatin1Char('.')) && name.toLower().endsWith(QStringLiteral(".apk"));
}

std::variant<Loaded, LoadError> load(const QString& folder) {
  const auto bytes = Files::read(Files::join(folder, manifestName));
  if (!bytes) return LoadError::noManifest;
  const auto info = Info::fromJson(*bytes);
  if (!info) return LoadError::invalidManifest;
  // Checked before the name is joined to the folder: "../x.apk" holds a "/" and stops here.
  if (!isSafeFileName(info->file)) return LoadError::unsafeFileName;
  const QString apk = Files::join(folder, info->file);
  // exists() follows links and is false for one whose target is gone; the second test still counts
  // such a link as present.
  if (!QFileInfo::exists(apk) && !QFileInfo(apk).isSymLink()) return LoadError::apkMissing;
  return Loaded{*info, apk};
}

QString message(LoadError error) {
  switch (error) {
    case LoadError::noManifest:
      return QStringLiteral("Im Ordner liegt keine update.json (Android: ./gradlew distDebug).");
    case LoadError::invalidManifest:
      return QStringLiteral("update.json ist nicht lesbar.");
    case LoadError::unsafeFileName:
      return QStringLiteral("update.json nennt einen ungültigen Dateinamen.");
    case LoadError::apkMissing:
      return QStringLiteral("Die in update.json genannte APK fehlt im Ordner.");
  }
  // Without a default case, compilers can warn when a new error has no line.
  return {};
}

}  // namespace AndroidUpdate
