// The settings window on the main thread: one step of a font slider (the setting persisted
// and applied, the look rebuilt, the open window restyled and repainted; target 16 ms) and
// the first show of the window on the design tab (target 100 ms).
#include <QApplication>
#include <QSlider>

#include "app/settingswindow/SettingsView.h"
#include "bench/support/BenchApp.h"

namespace {

struct Setup {
  bench::BenchApp app;
  AppServices* services;

  Setup() : services(&app.start()) {}
};

void BM_FontSliderStep(benchmark::State& state) {
  Setup s;
  SettingsView view(*s.services);
  view.setTab(SettingsTab::font);
  view.show();
  QApplication::processEvents();
  auto* size = view.findChild<QSlider*>();  // the first slider: the font size
  int value = 0;
  for (auto _ : state) {
    value = value == 0 ? 1 : 0;
    size->setValue(value);
    QApplication::processEvents();
    benchmark::DoNotOptimize(view.grab());
  }
}
BENCHMARK(BM_FontSliderStep)->Unit(benchmark::kMillisecond);

void BM_FirstShowOnTheDesignTab(benchmark::State& state) {
  Setup s;
  for (auto _ : state) {
    SettingsView view(*s.services);
    view.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(view.grab());
  }
}
BENCHMARK(BM_FirstShowOnTheDesignTab)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
