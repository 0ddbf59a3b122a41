// The warm capture panel from the hot key to its first paint, offscreen: the panel and its
// view exist, showing saves the other editors, re-centres and paints. The focus follows
// 0.05 s later by design and is not part of the figure. Target: 5 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/capture/CapturePanelController.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppServices.h"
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
  std::unique_ptr<AppServices> services;

  Setup() {
    QDir().mkpath(vault);
    LibraryLayout::writeMarker(vault);
    defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
    settings = std::make_unique<AppSettings>(*defaults, secrets,
                                             AppSettings::Environment{dir.path(), {}, {}});
    settings->setStorageSystem(StorageSystem::folder);
    settings->setFolderRootPath(vault);
    settings->setHasCompletedOnboarding(true);
    AppServices::Options o;
    o.state.settings = settings.get();
    o.state.defaults = defaults.get();
    o.state.environment = QMap<QString, QString>{{"VELLASTRO_VAULT", vault},
                                                 {"VELLASTRO_STATE", dir.path() + "/state.json"}};
    o.state.home = dir.path();
    o.hotkeyBackend = [] {
      return std::make_unique<GlobalHotkey>(QString(), QMap<QString, QString>{});
    };
    services = std::make_unique<AppServices>(o);
  }
};

void BM_WarmPanelShowToFirstPaint(benchmark::State& state) {
  Setup setup;
  CapturePanelController capture(*setup.services);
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

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
