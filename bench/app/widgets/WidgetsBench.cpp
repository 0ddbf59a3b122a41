// The start page's cards on a redraw: painting one card frame with its header and content,
// and rebuilding the rows of a long list of tasks (the completed list of a busy day). A board
// of twelve cards repaints within a frame when one card costs well under 1 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include "app/widgets/DoneDisclosure.h"
#include "app/widgets/WidgetChrome.h"
#include "core/notes/MainBoard.h"

namespace {

void BM_ChromePaint(benchmark::State& state) {
  WidgetChrome::Config config;
  config.widget = WidgetInstance::make("due-1", WidgetKind::due);
  config.widget.style.tint = QStringLiteral("green");
  config.title = QStringLiteral("Fällig");
  config.symbol = WidgetKinds::symbol(WidgetKind::due);
  config.editing = state.range(0) != 0;
  WidgetChrome chrome(WidgetEnv{}, config, nullptr, new QLabel(QStringLiteral("Inhalt")));
  chrome.resize(300, 200);
  QPixmap target(chrome.size());
  for (auto _ : state) chrome.render(&target);
  state.SetLabel(config.editing ? "edit mode; target < 1 ms" : "target < 1 ms");
}
BENCHMARK(BM_ChromePaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DoneRowsRebuild(benchmark::State& state) {
  const int n = int(state.range(0));
  QStringList lines;
  for (int i = 0; i < n; ++i) lines << QStringLiteral("✓ erledigt %1 mit [[Link]]").arg(i);
  QList<BoardItem> items;
  for (const MainBoard::Entry& e : MainBoard::parse(lines.join('\n')).allEntries())
    items.append({e, QStringLiteral("/tmp/heute.md")});
  DoneDisclosure list({}, {});
  list.setExpanded(true);
  bool flip = false;
  for (auto _ : state) {
    // Alternate two lists so every round rebuilds the rows.
    list.setItems(flip ? items : items.mid(1));
    flip = !flip;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.SetLabel("rows per rebuild: " + std::to_string(n));
}
BENCHMARK(BM_DoneRowsRebuild)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
