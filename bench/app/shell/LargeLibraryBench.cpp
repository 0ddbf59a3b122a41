// The whole main window over a library shaped like a large real one (600 project folders,
// 6 000 notes, several languages, the same note names in many folders), timed on the main
// thread as a user meets it: opening a note up to its painted page, opening and closing the
// palette from a note, and a refresh of the sidebar (target: 16 ms of main-thread time each);
// the universe graph at rest (target: at most 10 % of a core per second of animation); and
// the memory after typing into a note (target: at most 1.2 times the memory once the index
// was ready). Main-thread time is the thread's CPU time; the wall time is reported beside it.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <ctime>
#include <unistd.h>

#include "app/editor/MarkdownEditorView.h"
#include "app/editor/MarkdownTextView.h"
#include "app/editor/NoteFileEditor.h"
#include "app/graph/GraphCanvas.h"
#include "app/graph/GraphPage.h"
#include "app/graph/GraphSettingsStore.h"
#include "app/note/NotePage.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/ShellPlugins.h"
#include "app/sidebar/SidebarView.h"
#include "app/state/PaletteState.h"
#include "bench/support/BenchApp.h"
#include "bench/support/LargeLibrary.h"

namespace {

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double processSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double rssMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop for the given time (timers, posted events, paints).
void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Everything pending now, then the window painted, as the next screen refresh would.
void settle(QWidget& window) {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  window.repaint();
}

struct Setup {
  bench::BenchApp app;
  bench::LargeLibrary library = bench::writeLargeLibrary(app.vault);
  AppServices& services = app.start(ShellPlugins::services());
  std::unique_ptr<MainWindow> window;

  Setup() {
    window = std::make_unique<MainWindow>(services);
    ShellPlugins::installViews(window->view());
    window->resize(1440, 900);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    QElapsedTimer waited;
    waited.start();
    while (app.state().indexVersion() < 1 && waited.elapsed() < 120000) runFor(50);
    settle(*window);
  }

  // The note page on screen, if a note is shown.
  NotePage* notePage() const { return window->findChild<NotePage*>(); }
};

Setup& setup() {
  static Setup* s = new Setup;  // outlives nothing: the application object ends the process
  return *s;
}

// Both clocks around one step, given to the benchmark as its manual time and a counter.
struct MainThreadClock {
  double cpu = 0;
  void time(benchmark::State& state, const std::function<void()>& step) {
    QElapsedTimer wall;
    const double before = threadSeconds();
    wall.start();
    step();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    cpu += threadSeconds() - before;
    state.SetIterationTime(seconds);
  }
  void report(benchmark::State& state) {
    state.counters["main_cpu_ms"] =
        benchmark::Counter(cpu * 1000 / double(state.iterations()));
  }
};

void BM_OpenNote(benchmark::State& state) {
  Setup& s = setup();
  AppState& appState = s.app.state();
  MainThreadClock clock;
  int i = 0;
  for (auto _ : state) {
    // Notes of different projects, so that the sidebar's shown project changes each time.
    const QString& path = s.library.subpages[(i++ * 97) % s.library.subpages.size()];
    const std::optional<IndexedNote> note = appState.index().note(path);
    if (!note) {
      state.SkipWithError("a note is not in the index");
      break;
    }
    clock.time(state, [&] {
      appState.open(*note);
      settle(*s.window);
    });
    if (!s.notePage()) {
      state.SkipWithError("no note page shown");
      break;
    }
  }
  clock.report(state);
}
BENCHMARK(BM_OpenNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PaletteOpenAndCloseFromANote(benchmark::State& state) {
  Setup& s = setup();
  AppState& appState = s.app.state();
  if (const auto note = appState.index().note(s.library.subpages[1234])) appState.open(*note);
  settle(*s.window);
  PaletteState& palette = s.services.palette();
  MainThreadClock clock;
  for (auto _ : state) {
    clock.time(state, [&] {
      palette.toggle(PaletteMode::switcher);
      settle(*s.window);
      palette.toggle(PaletteMode::switcher);
      settle(*s.window);
    });
  }
  clock.report(state);
}
BENCHMARK(BM_PaletteOpenAndCloseFromANote)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_SidebarRefresh(benchmark::State& state) {
  Setup& s = setup();
  AppState& appState = s.app.state();
  auto* sidebar = s.window->findChild<SidebarView*>();
  if (!sidebar) {
    state.SkipWithError("no sidebar");
    return;
  }
  MainThreadClock clock;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    appState.setLastSelection(QStringLiteral("s:") +
                              s.library.subpages[(i++ * 131) % s.library.subpages.size()]);
    settle(*s.window);
    state.ResumeTiming();
    clock.time(state, [&] { sidebar->reconcileNow(); });
  }
  clock.report(state);
}
BENCHMARK(BM_SidebarRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The graph page in the universe look, its layout settled; the main thread's CPU time over
// seconds of the running sky, as a share of one core.
void BM_UniverseAtRest(benchmark::State& state) {
  Setup& s = setup();
  s.app.state().setLastSelection(QStringLiteral("graph"));
  settle(*s.window);
  auto* page = s.window->findChild<GraphPage*>();
  if (!page || !page->canvas()) {
    state.SkipWithError("no graph page");
    return;
  }
  GraphModel& model = page->model();
  GraphSettings settings = model.store().global();
  settings.universe = true;
  model.store().setGlobal(settings);
  model.setReduceMotion(false);
  QElapsedTimer waited;
  waited.start();
  while ((model.graph().nodes.isEmpty() || model.isAnimating()) && waited.elapsed() < 120000) {
    model.layout().run(50);
    runFor(20);
  }
  GraphCanvas& canvas = *page->canvas();
  canvas.setWindowActiveOverride(true);
  runFor(500);  // the first frames make their sprites and the layer
  if (!canvas.isTimelineRunning()) {
    state.SkipWithError("the universe does not animate");
    return;
  }
  struct Frames : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      count += e->type() == QEvent::Paint;
      return false;
    }
  } frames;
  canvas.installEventFilter(&frames);
  double share = 0, processShare = 0;
  for (auto _ : state) {
    const double before = threadSeconds(), processBefore = processSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(3000);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    share = (threadSeconds() - before) / seconds;
    // The painter hands large fills to threads of its own: the process's time counts them.
    processShare = (processSeconds() - processBefore) / seconds;
    state.SetIterationTime(seconds);
  }
  canvas.removeEventFilter(&frames);
  state.SetLabel("goal: core_percent <= 10 at 30 frames/s");
  state.counters["core_percent"] = share * 100;
  state.counters["process_core_percent"] = processShare * 100;
  state.counters["frames_per_s"] = frames.count / 3.0 / double(state.iterations());
  state.counters["nodes"] = double(model.graph().nodes.size());
  state.counters["edges"] = double(model.graph().edges.size());
}
BENCHMARK(BM_UniverseAtRest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// A key typed into the widget, as the window system delivers it.
void type(QWidget* widget, QChar c) {
  const Qt::Key key = c == u'\n' ? Qt::Key_Return : Qt::Key(c.toUpper().unicode());
  const QString text = c == u'\n' ? QStringLiteral("\r") : QString(c);
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &up);
}

// Bursts of typing into one note with pauses that let it save and the index rebuild, as a
// user writes, for about five minutes; the resident memory once the index was ready, after
// the first bursts (which warm the caches) and at the end. Run it alone: other benchmarks
// before it leave their memory in the first figure.
void BM_TypingMemory(benchmark::State& state) {
  Setup& s = setup();
  AppState& appState = s.app.state();
  const QString path = s.library.subpages[77];
  const double indexReady = rssMegabytes();
  if (const auto note = appState.index().note(path)) appState.open(*note);
  settle(*s.window);
  NotePage* page = s.notePage();
  if (!page || !page->editor()) {
    state.SkipWithError("no note page");
    return;
  }
  QWidget* text = page->editor()->editor()->textView();
  text->setFocus();
  const QString line = QStringLiteral("Noch eine Zeile über die Straße und das Café. ");
  const int bursts = int(state.range(0));
  const auto burst = [&] {
    for (int k = 0; k < 3; ++k) {
      for (const QChar c : line) type(text, c);
      type(text, u'\n');
      QCoreApplication::processEvents();
    }
    runFor(NoteFileEditor::autosaveDelayMs + 700);  // saved, and the index rebuilt
  };
  for (int k = 0; k < 3; ++k) burst();
  const double ready = rssMegabytes();
  for (auto _ : state) {
    for (int k = 0; k < bursts; ++k) burst();
  }
  const double after = rssMegabytes();
  state.SetLabel("goal: rss_after_MB <= 1.2 x rss_index_ready_MB");
  state.counters["rss_index_ready_MB"] = indexReady;  // run alone, before any other benchmark
  state.counters["rss_ready_MB"] = ready;
  state.counters["rss_after_MB"] = after;
  state.counters["ratio"] = after / indexReady;
  state.counters["keys"] = double(bursts) * 3 * double(line.size() + 1);
}
BENCHMARK(BM_TypingMemory)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
