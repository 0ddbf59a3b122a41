/*
 * Times case folding of one short German string and line splitting of a 2000-line text, both built
 * before their timed loops so that only the calls count.
 */
#include <benchmark/benchmark.h>

#include "core/text/Text.h"

static void BM_Fold(benchmark::State& state) {
  const QString s = QString::fromUtf8("Überlegungen zur Straßenbahn-Ästhetik");
  for (auto _ : state) benchmark::DoNotOptimize(Text::fold(s));
}
BENCHMARK(BM_Fold);

static void BM_SplitLines(benchmark::State& state) {
  QString text;
  for (int i = 0; i < 2000; ++i) text += QStringLiteral("→ eine Zeile mit etwas Text %1\n").arg(i);
  for (auto _ : state) benchmark::DoNotOptimize(Text::splitLines(text));
}
BENCHMARK(BM_SplitLines);

BENCHMARK_MAIN();
