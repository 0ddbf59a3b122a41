// One frame of the graph canvas: the model's tick (a warm layout step) and the full live pass
// into a 1440 × 900 image, for 2 000 nodes and 5 000 edges, labels shown and a node hovered,
// in the flat and in the universe look. Target: 16 ms (60 frames a second). The hit test over
// the same nodes: target 0.1 ms.
#include <QDBusConnection>
#include <QImage>
#include <QPainter>
#include <random>

#include "app/graph/GraphCanvas.h"
#include "app/graph/GraphModel.h"
#include "app/graph/GraphSettingsStore.h"
#include "bench/support/BenchApp.h"
#include "platform/ReduceMotion.h"

namespace {

// Notes of every kind and some tags and unresolved targets; edges favour a few hubs, so the
// degrees spread like a real vault's.
NoteGraph generated(int nodes, int edges) {
  std::mt19937 random(7);
  NoteGraph g;
  const NoteKind kinds[] = {NoteKind::page,    NoteKind::page,  NoteKind::project,
                            NoteKind::subpage, NoteKind::daily, NoteKind::file};
  for (int i = 0; i < nodes; ++i) {
    GraphNode n;
    n.id = QStringLiteral("note/%1").arg(i);
    n.title = QStringLiteral("Notiz Nummer %1").arg(i);
    if (i % 20 == 0)
      n.kind = GraphNodeKind::tag();
    else if (i % 23 == 0)
      n.kind = GraphNodeKind::unresolved();
    else
      n.kind = GraphNodeKind::ofNote(kinds[i % 6]);
    g.nodes.append(n);
  }
  std::uniform_int_distribution<int> any(0, nodes - 1);
  std::uniform_int_distribution<int> hub(0, 39);
  for (int e = 0; e < edges; ++e) {
    const int a = any(random);
    const int b = e % 3 == 0 ? hub(random) * 17 % nodes : any(random);
    if (a == b) continue;
    const GraphEdgeKind kind = e % 11 == 0
                                   ? GraphEdgeKind::structure
                                   : (e % 5 == 0 ? GraphEdgeKind::tag : GraphEdgeKind::link);
    g.edges.append({g.nodes[a].id, g.nodes[b].id, kind});
    ++g.nodes[a].degree;
    ++g.nodes[b].degree;
  }
  return g;
}

struct Setup {
  bench::BenchApp app;
  std::unique_ptr<AppState> state;
  std::unique_ptr<GraphSettingsStore> store;
  std::unique_ptr<ReduceMotion> reduce;
  NoteGraph graph = generated(2000, 5000);
  std::unique_ptr<GraphModel> model;
  std::unique_ptr<GraphCanvas> canvas;

  Setup() {
    state = std::make_unique<AppState>(app.stateOptions());
    store = std::make_unique<GraphSettingsStore>(*app.defaults);
    reduce = std::make_unique<ReduceMotion>(QDBusConnection(QStringLiteral("none")));

    GraphModel::Options m;
    m.store = store.get();
    m.screenshotMode = [] { return false; };
    m.builder = [this](const GraphModel::BuildInput&) { return graph; };
    model = std::make_unique<GraphModel>(false, m);
    model->setReduceMotion(true);
    model->setViewSize(QSizeF(1440, 900));
    GraphCanvas::Options c;
    c.reduceMotion = reduce.get();
    canvas = std::make_unique<GraphCanvas>(*state, *model, nullptr, false, c);
    canvas->resize(1440, 900);
    model->refresh(*state);
    while (model->graph().nodes.isEmpty()) QCoreApplication::processEvents();
    model->layout().run(300);
    model->fit(false);
  }

  void look(bool universe) {
    GraphSettings s = store->global();
    s.universe = universe;
    s.labelZoom = 0.2;  // labels fully shown at the fitted zoom
    store->setGlobal(s);
    model->setReduceMotion(false);
    model->setHoverId(graph.nodes[17].id);
  }
};

// Kept for the process's life: its canvas must not outlive the application object in a
// static destructor.
Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

void frames(benchmark::State& state, bool universe) {
  Setup& s = setup();
  s.look(universe);
  QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
  double t = 800000000;
  for (auto _ : state) {
    state.PauseTiming();
    s.model->layout().reheat(0.3);  // a warm layout: every tick steps it
    image.fill(Qt::transparent);
    state.ResumeTiming();
    s.model->tick();
    QPainter p(&image);
    s.canvas->draw(p, QSizeF(1440, 900), t += 1.0 / 60);
  }
}

void BM_FrameFlat(benchmark::State& state) { frames(state, false); }
void BM_FrameUniverse(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_FrameFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameUniverse)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
  Setup& s = setup();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.model->node(QPointF(100 + (i * 37) % 1200, 80 + (i * 53) % 740)));
    ++i;
  }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
