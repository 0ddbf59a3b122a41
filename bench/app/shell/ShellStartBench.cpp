// Start-up of the shell: from the service container's construction to the first painted
// main window, on a vault of 2 000 notes. The index builds in the background afterwards and
// is not part of the figure. Target: 400 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/settings/AppSettings.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/ShellPlugins.h"
#include "app/state/AppServices.h"
#include "core/text/Files.h"
#include "core/vault/LibraryLayout.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace {

struct Setup {
  QTemporaryDir dir;
  QString vault = dir.path() + "/vault";
  std::unique_ptr<UserDefaults> defaults;
  MemorySecretStore secrets;
  std::unique_ptr<AppSettings> settings;

  Setup() {
    // 40 projects of 50 notes each.
    for (int p = 0; p < 40; ++p) {
      const QString folder = vault + QStringLiteral("/Projekte/Kunde %1").arg(p + 1);
      Files::writeText(folder + QStringLiteral("/Kunde %1.md").arg(p + 1),
                       QStringLiteral("# Kunde\n- [ ] Anruf\n"));
      for (int n = 1; n < 50; ++n)
        Files::writeText(folder + QStringLiteral("/Notiz %1.md").arg(n),
                         QStringLiteral("# Notiz %1\n\nSiehe [[Notiz %2]] und #tag%3.\n→ offen\n")
                             .arg(n)
                             .arg(n % 49 + 1)
                             .arg(n % 7));
    }
    LibraryLayout::writeMarker(vault);
    defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
    settings = std::make_unique<AppSettings>(*defaults, secrets,
                                             AppSettings::Environment{dir.path(), {}, {}});
    settings->setStorageSystem(StorageSystem::folder);
    settings->setFolderRootPath(vault);
    settings->setHasCompletedOnboarding(true);
  }

  AppServices::Options options() {
    AppServices::Options o;
    o.state.settings = settings.get();
    o.state.defaults = defaults.get();
    o.state.environment = QMap<QString, QString>{{"VELLASTRO_VAULT", vault},
                                                 {"VELLASTRO_STATE", dir.path() + "/state.json"}};
    o.state.home = dir.path();
    o.plugins = ShellPlugins::services();
    o.hotkeyBackend = [] {
      return std::make_unique<GlobalHotkey>(QString(), QMap<QString, QString>{});
    };
    return o;
  }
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

int main(int argc, char** argv) {
  // Offscreen unless a platform is asked for (xcb on an Xvfb shows the desktop's own checks).
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
