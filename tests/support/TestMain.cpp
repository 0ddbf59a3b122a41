#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/shell/ShellPlugins.h"
#include "tests/support/TestSupport.h"

// One QApplication for every test program, in a process kept away from the real home.
int main(int argc, char** argv) {
  QTemporaryDir home;
  testing_support::isolateProcess(home.path());
  ShellPlugins::installProcessHooks();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
