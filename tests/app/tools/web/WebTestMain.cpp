#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/tools/ToolScheme.h"
#include "core/text/Dates.h"

// Chromium frees some of its objects through a base of another size and keeps allocations
// (its own, fontconfig's) for the life of the process; neither is a fault of ours, and the
// engine's libraries are stripped, so they cannot be told apart by suppressions. Everything
// else the address sanitizer checks stays checked.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0:detect_leaks=0";
}

// The web view tests' own program: the tool scheme and the shared contexts exist before the
// application object, as in the application. Chromium's sandbox cannot run as root in a
// container; it is off here only (the test's environment also sets it).
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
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
  ToolScheme::registerScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
