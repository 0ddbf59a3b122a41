#pragma once

#include <QMap>
#include <QString>
#include <optional>

// The screenshot mode's switch. The mode is on exactly while VELLASTRO_SHOTS is present in
// the environment (with any value, also an empty one); its value names the output folder.
// Any view may ask; the mode itself lives in app/screenshot.
class ShotsMode {
 public:
  // The output folder as an absolute path (a relative value is taken from the working
  // folder, an empty one is "shots" there); none when the mode is off. Read afresh from
  // the environment on every call.
  static std::optional<QString> outputDir();
  // The same for a given environment and working folder.
  static std::optional<QString> outputDir(const QMap<QString, QString>& environment,
                                          const QString& workingFolder);
  // VELLASTRO_SHOTS_GLASS is present: the shots keep the glass sidebar.
  static bool glassKept();
};
