#pragma once

// What the view benchmarks stand on: a temporary folder library with its own defaults file,
// settings and in-memory secrets, and the application state or the whole service container
// over it, set up as the program sets itself up. The vault's files are written between
// construction and `start()`, so the state reads them at once. `run` is the programs' main:
// widgets under a real application object, offscreen unless a platform is asked for.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "app/settings/AppSettings.h"
#include "app/shell/ShellPlugins.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "bench/support/BenchMain.h"
#include "core/vault/LibraryLayout.h"
#include "platform/GlobalHotkey.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace bench {

struct BenchApp {
  QTemporaryDir dir;
  QString vault = dir.path() + "/vault";
  std::unique_ptr<UserDefaults> defaults;
  MemorySecretStore secrets;
  std::unique_ptr<AppSettings> settings;
  std::unique_ptr<AppServices> services;

  BenchApp() {
    ShellPlugins::installProcessHooks();
    QDir().mkpath(vault);
    LibraryLayout::writeMarker(vault);
    defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
    settings = std::make_unique<AppSettings>(*defaults, secrets,
                                             AppSettings::Environment{dir.path(), {}, {}});
    settings->setStorageSystem(StorageSystem::folder);
    settings->setFolderRootPath(vault);
    settings->setHasCompletedOnboarding(true);
  }

  // The state's options over this library, for a benchmark that needs the state alone.
  AppState::Options stateOptions() const {
    AppState::Options o;
    o.settings = settings.get();
    o.defaults = defaults.get();
    o.environment = QMap<QString, QString>{{"VELLASTRO_VAULT", vault},
                                           {"VELLASTRO_STATE", dir.path() + "/state.json"}};
    o.home = dir.path();
    return o;
  }

  // The service container's options, with the benchmark's own plug-ins; no hot key is
  // grabbed. For a benchmark that builds containers itself.
  AppServices::Options servicesOptions(QList<AppServices::Plugin> plugins = {}) const {
    AppServices::Options o;
    o.state = stateOptions();
    o.plugins = std::move(plugins);
    o.hotkeyBackend = [] {
      return std::make_unique<GlobalHotkey>(QString(), QMap<QString, QString>{});
    };
    return o;
  }
  // The service container over this library.
  AppServices& start(QList<AppServices::Plugin> plugins = {}) {
    services = std::make_unique<AppServices>(servicesOptions(std::move(plugins)));
    return *services;
  }
  AppState& state() const { return services->appState(); }
};

}  // namespace bench
