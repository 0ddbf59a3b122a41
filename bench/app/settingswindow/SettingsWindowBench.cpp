// The settings window on the main thread: one step of a font slider (the setting persisted
// and applied, the look rebuilt, the open window restyled and repainted; target 16 ms) and
// the first show of the window on the design tab (target 100 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>
#include <QTemporaryDir>

#include "app/settings/AppSettings.h"
#include "app/settingswindow/SettingsView.h"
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

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
