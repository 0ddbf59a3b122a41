/*
 * Finds the screenshot mode's output folder: the version without arguments hands the real
 * environment and current folder to the other one, which works out the path.
 */
#include "app/settings/ShotsMode.h"

#include <QDir>

namespace {
const char* const kVariable = "VELLASTRO_SHOTS";
}

std::optional<QString> ShotsMode::outputDir() {
  // Presence is tested first because qEnvironmentVariable returns an empty string for an empty
  // variable too.
  if (!qEnvironmentVariableIsSet(kVariable)) return std::nullopt;
  return outputDir({{QString::fromLatin1(kVariable), qEnvironmentVariable(kVariable)}},
                   QDir::currentPath());
}

std::optional<QString> ShotsMode::outputDir(const QMap<QString, QString>& environment,
                                            const QString& workingFolder) {
  const auto it = environment.constFind(QString::fromLatin1(kVariable));
  if (it == environment.constEnd()) return std::nullopt;
  const QString value = it.value().isEmpty() ? QStringLiteral("shots") : it.value();
  // "out/../a" in /home/u becomes /home/u/a; an absolute value ignores the working folder.
  return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(value));
}

bool ShotsMode::glassKept() { return qEnvironmentVariableIsSet("VELLASTRO_SHOTS_GLASS"); }
