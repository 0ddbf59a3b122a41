// A 10 000-line outside file opened in a new document window, to its first styled paint:
// the window, the note page, the editor's reading and styling. Target: the editor's own
// figure for such a note, 300 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/outside/ExternalFileOpener.h"
#include "app/outside/ExternalFileView.h"
#include "app/outside/FileWindowManager.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppServices.h"
#include "core/text/Files.h"
#include "core/vault/LibraryLayout.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace {

QString makeNote(int lines) {
  QStringList out;
  for (int i = 0; i < lines; ++i) {
    if (i % 50 == 0)
      out << QStringLiteral("## Abschnitt %1").arg(i);
    else if (i % 5 == 0)
      out << QStringLiteral("→ offen %1 **fett** mit [[Link]] und #tag").arg(i);
    else
      out << QStringLiteral("Ein ganz gewöhnlicher Satz in Zeile %1 mit etwas Text.").arg(i);
  }
  return out.join('\n');
}

void BM_NewWindowToFirstPaint(benchmark::State& state) {
  QTemporaryDir dir;
  const QString vault = dir.path() + "/vault";
  QDir().mkpath(vault);
  LibraryLayout::writeMarker(vault);
  const QString file = dir.path() + "/draussen/Lang.md";
  Files::writeText(file, makeNote(int(state.range(0))), true);
  UserDefaults defaults(dir.path() + "/defaults.json");
  MemorySecretStore secrets;
  AppSettings settings(defaults, secrets, AppSettings::Environment{dir.path(), {}, {}});
  settings.setStorageSystem(StorageSystem::folder);
  settings.setFolderRootPath(vault);
  settings.setHasCompletedOnboarding(true);
  AppServices::Options o;
  o.state.settings = &settings;
  o.state.defaults = &defaults;
  o.state.environment = QMap<QString, QString>{{"VELLASTRO_VAULT", vault},
                                               {"VELLASTRO_STATE", dir.path() + "/state.json"}};
  o.state.home = dir.path();
  o.hotkeyBackend = [] {
    return std::make_unique<GlobalHotkey>(QString(), QMap<QString, QString>{});
  };
  AppServices services(o);
  ExternalFileOpener opener(services);
  opener.recentListPath = dir.path() + "/recently-used.xbel";
  for (auto _ : state) {
    opener.open({file}, ExternalFileMode::window);
    FileWindow* window = opener.windows().windowFor(file);
    window->repaint();
    state.PauseTiming();
    window->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.SetLabel("10 000 lines: target <= 300 ms");
}
BENCHMARK(BM_NewWindowToFirstPaint)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
