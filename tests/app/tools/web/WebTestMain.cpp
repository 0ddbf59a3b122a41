#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/shell/ShellPlugins.h"
#include "app/tools/ToolScheme.h"
#include "tests/support/TestSupport.h"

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
  QTemporaryDir home;
  testing_support::isolateProcess(home.path());
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  ToolScheme::registerScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  ShellPlugins::installProcessHooks();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
