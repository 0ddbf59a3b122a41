// Start-up of the shell: from the service container's construction to the first painted
// main window, on a vault of 2 000 notes. The index builds in the background afterwards and
// is not part of the figure. Target: 400 ms.
#include <QApplication>

#include "app/shell/MainWindow.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/ShellPlugins.h"
#include "bench/support/BenchApp.h"
#include "core/text/Files.h"

namespace {

struct Setup {
  bench::BenchApp app;

  Setup() {
    // 40 projects of 50 notes each.
    for (int p = 0; p < 40; ++p) {
      const QString folder = app.vault + QStringLiteral("/Projekte/Kunde %1").arg(p + 1);
      Files::writeText(folder + QStringLiteral("/Kunde %1.md").arg(p + 1),
                       QStringLiteral("# Kunde\n- [ ] Anruf\n"));
      for (int n = 1; n < 50; ++n)
        Files::writeText(folder + QStringLiteral("/Notiz %1.md").arg(n),
                         QStringLiteral("# Notiz %1\n\nSiehe [[Notiz %2]] und #tag%3.\n→ offen\n")
                             .arg(n)
                             .arg(n % 49 + 1)
                             .arg(n % 7));
    }
  }

  // A fresh container each time, with the application's own plug-ins.
  AppServices::Options options() const { return app.servicesOptions(ShellPlugins::services()); }
};

// The process's first start, as a user meets it: nothing cached yet (fonts, icons, the
// desktop's tray and bus checks).
void BM_FirstStartToFirstPaint(benchmark::State& state);

void BM_ContainerToFirstPaint(benchmark::State& state) {
  static Setup setup;
  for (auto _ : state) {
    auto services = std::make_unique<AppServices>(setup.options());
    auto window = std::make_unique<MainWindow>(*services);
    ShellPlugins::installViews(window->view());
    window->show();
    benchmark::DoNotOptimize(window->grab());
    // Tearing down waits for the background index build: not part of the start.
    state.PauseTiming();
    window.reset();
    services.reset();
    state.ResumeTiming();
  }
}
void BM_FirstStartToFirstPaint(benchmark::State& state) { BM_ContainerToFirstPaint(state); }

// Registered first, so it runs in a fresh process before anything is warm.
BENCHMARK(BM_FirstStartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ContainerToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
