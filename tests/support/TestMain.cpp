#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "core/text/Dates.h"

// One QApplication for every test program, on the offscreen platform, with HOME and the
// XDG folders in a temporary folder so no test touches the developer's real files.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  const QByteArray h = home.path().toLocal8Bit();
  qputenv("HOME", h);
  qputenv("XDG_CONFIG_HOME", h + "/.config");
  qputenv("XDG_DATA_HOME", h + "/.local/share");
  qputenv("XDG_CACHE_HOME", h + "/.cache");
  qputenv("XDG_RUNTIME_DIR", h + "/.runtime");
  qunsetenv("TAMBLIX_DEFAULTS");
  qunsetenv("VELLASTRO_VAULT");
  qunsetenv("VELLASTRO_MAINPAD");
  qunsetenv("VELLASTRO_STATE");
  Dates::setTimeZone("Europe/Berlin");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
