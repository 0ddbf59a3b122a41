// Layout pass of the start board: resolvedRects runs on every layout and on every update of
// a card drag, so it must stay well below a frame. Targets: 30 cards with a dragged card
// and compaction at most 0.1 ms; 30 cards stored at row 10 000 (the cap of a damaged
// document) at most 1 ms.
#include <benchmark/benchmark.h>

#include "core/board/Dashboard.h"

namespace {

// Thirty cards of mixed sizes on three columns, as a full start page holds them.
Dashboard thirtyCards() {
  Dashboard d = Dashboard::preset(Dashboard::Preset::claude);
  QStringList projects;
  for (int i = 0; i < 22; ++i) projects << QStringLiteral("p:projekt-%1").arg(i);
  return d.merged({"page:private", "page:work"}, projects, 3);
}

void BM_ResolvedRectsWithDragAndCompaction(benchmark::State& state) {
  const Dashboard d = thirtyCards();
  const Dashboard::Heights heights = [](const WidgetInstance& w) { return 3 + w.id.size() % 5; };
  // The greeting card dragged into the middle of the piles.
  const BoardGrid::Item drag{"welcome", {1, 10, 2, 4}};
  if (d.widgets.size() != 30) state.SkipWithError("expected 30 cards");
  for (auto _ : state) benchmark::DoNotOptimize(d.resolvedRects(3, heights, drag));
}
BENCHMARK(BM_ResolvedRectsWithDragAndCompaction)->Unit(benchmark::kMicrosecond);

void BM_ResolvedRectsClampedWorstCase(benchmark::State& state) {
  // Every card at the capped row, the widest and tallest a stored rectangle may be, all on
  // one spot: each card is pushed below all the others.
  QByteArray json = R"({"page": {"compact": true}, "widgets": [)";
  for (int i = 0; i < 30; ++i) {
    if (i) json += ',';
    json += QStringLiteral(R"({"id": "c%1", "kind": "graph",)"
                           R"( "rect": {"col": 9e18, "row": 9e18, "w": 9e18, "h": 9e18}})")
                .arg(i)
                .toUtf8();
  }
  json += "]}";
  const Dashboard d = Dashboard::decode(json).value();
  if (d.widgets.size() != 30 || d.widgets[0].rect.row != 10000)
    state.SkipWithError("expected 30 capped cards");
  for (auto _ : state) benchmark::DoNotOptimize(d.resolvedRects(3));
}
BENCHMARK(BM_ResolvedRectsClampedWorstCase)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
