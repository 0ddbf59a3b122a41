/*
 * Turns the environment variable into a clean absolute folder path; it does not create or check
 * the folder.
 */
#include "app/state/ShotsMode.h"

#include <QDir>
#include <QProcessEnvironment>

std::optional<QString> ShotsMode::outputDir() {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Tests presence, not the value, because value() returns an empty string for both an unset and
  // an empty variable.
  if (!env.contains(QStringLiteral("VELLASTRO_SHOTS"))) return std::nullopt;
  return outputDir(
      {{QStringLiteral("VELLASTRO_SHOTS"), env.value(QStringLiteral("VELLASTRO_SHOTS"))}},
      QDir::currentPath());
}

std::optional<QString> ShotsMode::outputDir(const QMap<QString, QString>& environment,
                                            const QString& workingFolder) {
  const auto it = environment.constFind(QStringLiteral("VELLASTRO_SHOTS"));
  if (it == environment.constEnd()) return std::nullopt;
  // "../out" with working folder "/w/a" becomes "/w/out"; an absolute value ignores the working
  // folder.
  return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(it.value()));
}
