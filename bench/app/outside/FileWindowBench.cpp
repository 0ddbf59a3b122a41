// A 10 000-line outside file opened in a new document window, to its first styled paint:
// the window, the note page, the editor's reading and styling. Target: the editor's own
// figure for such a note, 300 ms.
#include "app/outside/ExternalFileOpener.h"
#include "app/outside/ExternalFileView.h"
#include "app/outside/FileWindowManager.h"
#include "bench/support/BenchApp.h"
#include "core/text/Files.h"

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
  bench::BenchApp app;
  const QString file = app.dir.path() + "/draussen/Lang.md";
  Files::writeText(file, makeNote(int(state.range(0))), true);
  ExternalFileOpener opener(app.start());
  opener.recentListPath = app.dir.path() + "/recently-used.xbel";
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

int main(int argc, char** argv) { return bench::run(argc, argv); }
