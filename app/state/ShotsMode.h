#pragma once

#include <QMap>
#include <QString>
#include <optional>

// The screenshot mode's switch. The mode is on exactly while VELLASTRO_SHOTS is present in
// the environment (with any value, also an empty one); its value names the output folder.
class ShotsMode {
 public:
  // The output folder as an absolute path (a relative value is taken from the working
  // folder); none when the mode is off. Read afresh from the environment on every call.
  static std::optional<QString> outputDir();
  // The same for a given environment and working folder.
  static std::optional<QString> outputDir(const QMap<QString, QString>& environment,
                                          const QString& workingFolder);
};
