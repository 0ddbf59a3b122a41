// One step of a card drag on a start page of 30 cards, offscreen: the target cells, the
// resolved layout with the row heights of self-sizing cards, and the geometry of every card.
// A 120 Hz pointer leaves about 8 ms a frame; the step must stay at or below 2 ms. No card
// widget may be made while the drag runs.
#include <QApplication>
#include <memory>

#include "app/board/MainBoardView.h"
#include "app/state/DashboardStore.h"
#include "app/widgets/WidgetChrome.h"
#include "bench/support/BenchApp.h"
#include "core/text/Files.h"

namespace {

struct Setup {
  bench::BenchApp app;
  std::unique_ptr<AppState> state;
  std::unique_ptr<DashboardStore> store;
  std::unique_ptr<MainBoardView> view;

  Setup() {
    const QString& vault = app.vault;
    // 28 projects with a main note of a few tasks each, and the two pages: 30 pile cards.
    for (int p = 0; p < 28; ++p) {
      const QString folder =
          vault + QStringLiteral("/Projekte/Projekt %1").arg(p, 2, 10, QChar('0'));
      Files::writeText(folder + "/Seite.md", QStringLiteral("s"), true);
    }
    state = std::make_unique<AppState>(app.stateOptions());
    for (const Project& project : state->projects()) {
      QString text;
      for (int t = 0; t < 4 + project.slug.size() % 5; ++t)
        text += QStringLiteral("→ Aufgabe %1 für %2\n").arg(t).arg(project.name);
      Files::writeText(state->config().vododiFile(project), text, true);
    }
    Files::writeText(state->config().privatePage(), "→ Brot\n!! Steuer\n? Urlaub\n", true);
    store = std::make_unique<DashboardStore>(*app.defaults);
    store->update([](Dashboard& d) { d = Dashboard{}; }, false);
    MainBoardView::Options vo;
    vo.settings = app.settings.get();
    vo.defaults = app.defaults.get();
    vo.accountName = [] { return QStringLiteral("Ada"); };
    view = std::make_unique<MainBoardView>(*state, *store, vo);
    view->resize(1400, 900);
    view->show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
};

void BM_CardDragStep(benchmark::State& bench) {
  Setup s;
  StartBoard* board = s.view->board();
  const QList<WidgetChrome*> cards = board->shownCards();
  if (cards.size() < 30) {
    bench.SkipWithError("fewer than 30 cards");
    return;
  }
  const QString id = cards.at(3)->widget().id;
  const int made = board->cardsMade();
  board->gesture(id, CardDrag::Kind::move, QSizeF(5, 5));
  int step = 0;
  for (auto _ : bench) {
    // Sweeps across and down the grid so that the target and the other cards keep changing.
    const qreal x = (step % 40) * 25.0, y = (step % 60) * 18.0;
    board->gesture(id, CardDrag::Kind::move, QSizeF(x, y));
    ++step;
  }
  bench.counters["cards"] = double(cards.size());
  bench.counters["cardsMadeDuringDrag"] = double(board->cardsMade() - made);
  if (board->cardsMade() != made) bench.SkipWithError("a card widget was made during the drag");
  board->commitDrag();
  bench.SetLabel("target <= 2 ms");
}
BENCHMARK(BM_CardDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
