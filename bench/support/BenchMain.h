#pragma once

// The main of a widget benchmark: widgets under a real application object, offscreen
// unless a platform is asked for (xcb on an Xvfb shows the desktop's own checks).

#include <benchmark/benchmark.h>

#include <QApplication>

namespace bench {

inline int run(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
