// The warm capture panel from the hot key to its first paint, offscreen: the panel and its
// view exist, showing saves the other editors, re-centres and paints. The focus follows
// 0.05 s later by design and is not part of the figure. Target: 5 ms.
#include "app/capture/CapturePanelController.h"
#include "bench/support/BenchApp.h"

namespace {

void BM_WarmPanelShowToFirstPaint(benchmark::State& state) {
  bench::BenchApp app;
  CapturePanelController capture(app.start());
  capture.show();  // built once, as after the first hot key
  capture.hide();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    capture.show();
    capture.panel()->repaint();
    state.PauseTiming();
    capture.hide();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetLabel("target <= 5 ms");
}
BENCHMARK(BM_WarmPanelShowToFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
