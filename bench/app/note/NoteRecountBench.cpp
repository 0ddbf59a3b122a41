// The note page's recount on every keystroke: counts, properties and headings of the whole
// text. Target: a 10 000-line note with 2 000 board entries in at most 4 ms, a quarter of a
// frame. Measured on the pure reading and on a page whose properties and outline are shown
// (a keystroke in the body changes neither, so no widget is touched).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>

#include "app/note/NoteMeta.h"

namespace {

QString makeNote(int lines, int entries) {
  QStringList out{
      "---", "status: offen", "fällig: 2025-03-10", "tags: [project/alpha, idee]", "owner: Ida",
      "---"};
  const int step = lines / entries;
  for (int i = int(out.size()); i < lines; ++i) {
    if (i % 50 == 0)
      out << QStringLiteral("## Abschnitt %1").arg(i);
    else if (i % step == 0)
      out << (i % 3 == 0 ? QStringLiteral("✓ erledigt %1 mit [[Link]]").arg(i)
                         : QStringLiteral("→ offen %1 **fett** und #tag").arg(i));
    else
      out << QStringLiteral("Ein ganz gewöhnlicher Satz in Zeile %1 mit etwas Text.").arg(i);
  }
  return out.join('\n');
}

void BM_Digest(benchmark::State& state) {
  const QString text = makeNote(int(state.range(0)), int(state.range(0)) / 5);
  for (auto _ : state) benchmark::DoNotOptimize(NoteMeta::digest(text));
  state.SetLabel("10 000 lines, 2 000 entries: target <= 4 ms");
}
BENCHMARK(BM_Digest)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole recount of one keystroke as the page runs it: the reading, the comparison with
// the properties and headings on show (equal, so no widget is touched) and the meta line.
void BM_KeystrokeRecount(benchmark::State& state) {
  const QString text = makeNote(int(state.range(0)), int(state.range(0)) / 5);
  const NoteMeta::Digest shown = NoteMeta::digest(text);
  const QDateTime now = QDateTime::currentDateTime();
  int changed = 0;
  for (auto _ : state) {
    const NoteMeta::Digest d = NoteMeta::digest(text + QStringLiteral("x"));
    if (d.properties != shown.properties) ++changed;
    if (d.headings != shown.headings) ++changed;
    benchmark::DoNotOptimize(
        NoteMeta::text(NoteMeta::Style::sentence, std::nullopt, d.open, d.done, now, now));
  }
  benchmark::DoNotOptimize(changed);
  state.SetLabel("target <= 4 ms");
}
BENCHMARK(BM_KeystrokeRecount)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
