// The note graph on a generated vault of 6000 notes and about 20000 links: building the graph
// from the index (off the main thread, but the first picture waits for it), installing 6000
// new nodes into the layout, and one layout tick (once per frame on the main thread).
#include <benchmark/benchmark.h>

#include "bench/support/GeneratedVault.h"
#include "core/graph/ForceLayout.h"
#include "core/graph/NoteGraph.h"

namespace {

struct Fixture {
  NoteIndex index;
  QList<std::pair<QString, QString>> structure;
  NoteGraph graph;
  QStringList ids;
  QList<std::pair<QString, QString>> edges;  // the first 20000 edges of the graph

  Fixture() {
    bench::VaultShape shape;
    shape.plainNotes = 6000 - 40 * 16 - shape.dailies - 3;
    shape.linkPercent = 14;
    const bench::GeneratedVault vault = bench::generateVault("/bench/vault", shape);
    QList<std::pair<NoteSource, QString>> pairs;
    for (const bench::GeneratedNote& n : vault.notes) {
      pairs.append({NoteSource{n.id, n.path, n.title, n.kind, {}, {}}, n.text});
      if (!n.projectSlug.isEmpty()) structure.append({n.id, "vododi/" + n.projectSlug});
    }
    index = NoteIndex::build(pairs);
    graph = NoteGraph::build(index, structure, GraphFilter());
    for (const GraphNode& node : graph.nodes) ids.append(node.id);
    for (const GraphEdge& e : graph.edges) {
      if (edges.size() == 20000) break;
      edges.append({e.from, e.to});
    }
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void BM_BuildGraph(benchmark::State& state) {
  const Fixture& f = fixture();
  qsizetype edges = 0;
  for (auto _ : state) {
    NoteGraph g = NoteGraph::build(f.index, f.structure, GraphFilter());
    edges = g.edges.size();
    benchmark::DoNotOptimize(g);
  }
  state.counters["notes"] = double(f.index.notes().size());
  state.counters["edges"] = double(edges);
}
BENCHMARK(BM_BuildGraph)->Unit(benchmark::kMillisecond);

void BM_SetGraphNewNodes(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    auto layout = std::make_unique<ForceLayout>();
    state.ResumeTiming();
    layout->setGraph(f.ids, f.edges, 0.6);
    state.PauseTiming();
    layout.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = double(f.ids.size());
  state.counters["links"] = double(f.edges.size());
}
BENCHMARK(BM_SetGraphNewNodes)->Unit(benchmark::kMillisecond);

void BM_Step(benchmark::State& state) {
  const Fixture& f = fixture();
  ForceLayout layout;
  layout.setGraph(f.ids, f.edges, 0.6);
  layout.run(30);  // spread out, as a running picture is
  for (auto _ : state) {
    layout.step();
    if (layout.isSettled()) layout.reheat(0.6);
  }
  state.counters["nodes"] = double(f.ids.size());
  state.counters["links"] = double(f.edges.size());
}
BENCHMARK(BM_Step)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
