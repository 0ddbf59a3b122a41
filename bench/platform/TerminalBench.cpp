#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>

#include "platform/TerminalView.h"

namespace {

class Harness : public TerminalView {
 public:
  using TerminalView::TerminalView;
  std::optional<int> exitCode;
  int paints = 0;

 protected:
  void processExited(int code) override { exitCode = code; }
  void paintEvent(QPaintEvent* event) override {
    TerminalView::paintEvent(event);
    ++paints;
  }
};

QFont monoFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSize(12);
  return f;
}

// 60 rows of 200 cells in runs of eight, each run another 24-bit colour, every third on a
// coloured background.
QByteArray mixedColourScreen() {
  QByteArray screen;
  for (int row = 0; row < 60; ++row) {
    for (int col = 0; col < 200; col += 8) {
      const int n = row * 200 + col;
      screen += "\x1b[38;2;" + QByteArray::number(n % 256) + ";" + QByteArray::number(n * 7 % 256) +
                ";" + QByteArray::number(n * 13 % 256) + "m";
      if (n % 3 == 0) screen += "\x1b[48;5;" + QByteArray::number(n % 256) + "m";
      screen += "abcdefgh\x1b[0m";
    }
  }
  return screen;
}

// A shown 200 × 60 view holding the mixed-colour screen, fed through the emulator without a
// program.
void showMixedColourScreen(Harness& view) {
  const QSize cell = view.cellSize();
  view.resize(cell.width() * 200 + 1, cell.height() * 60);
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.show();
  view.display(mixedColourScreen());
}

// CPU time of this thread: on a shared machine a turn's wall time also counts the time the
// scheduler gave to other programs.
qint64 threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// `cat` of a 50 MB file through a real pseudo-terminal into the emulator, with the event
// loop's longest turn meanwhile (the UI must stay responsive). Shown, the view also repaints
// once per frame while the output streams.
void catThroughPty(benchmark::State& state, bool shown) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/gross.txt";
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray line;
    for (int i = 0; i < 100; ++i) line += char('a' + i % 26);
    line += "\r\n";
    const qint64 total = 50LL * 1024 * 1024;
    for (qint64 written = 0; written < total; written += line.size()) f.write(line);
  }
  const double megabytes = double(QFile(path).size()) / (1024 * 1024);
  double longestTurnMs = 0;
  double longestTurnCpuMs = 0;
  for (auto _ : state) {
    Harness view(monoFont());
    view.resize(1000, 600);
    if (shown) {
      // On screen before the program starts, as the terminal's window is in the application:
      // a new top-level window's first paint fills its whole backing store, which is not the
      // terminal's work.
      view.setAttribute(Qt::WA_DontShowOnScreen);
      view.show();
      while (view.paints == 0) QCoreApplication::processEvents();
    }
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    qint64 lastTurnCpu = threadCpuNs();
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      const qint64 cpu = threadCpuNs();
      longestTurnMs = std::max(longestTurnMs, (now - lastTurn) / 1e6);
      longestTurnCpuMs = std::max(longestTurnCpuMs, (cpu - lastTurnCpu) / 1e6);
      lastTurn = now;
      lastTurnCpu = cpu;
    });
    ticker.start();
    view.startProcess("/bin/cat", {path}, std::nullopt, {});
    while (!view.exitCode) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = clock.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    state.counters["MB/s"] = megabytes / seconds;
  }
  state.counters["longest turn ms"] = longestTurnMs;
  state.counters["longest turn CPU ms"] = longestTurnCpuMs;
}

}  // namespace

static void BM_CatThroughPty(benchmark::State& state) { catThroughPty(state, false); }
BENCHMARK(BM_CatThroughPty)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

static void BM_CatThroughPtyShown(benchmark::State& state) { catThroughPty(state, true); }
BENCHMARK(BM_CatThroughPtyShown)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// A full repaint of a 200 × 60 screen whose every cell run has another colour.
static void BM_RepaintMixedColours(benchmark::State& state) {
  Harness view(monoFont());
  showMixedColourScreen(view);
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    view.render(&p);
  }
}
BENCHMARK(BM_RepaintMixedColours)->Unit(benchmark::kMillisecond);

// The same screen drawn from nothing each time (new colours drop what earlier paints kept):
// the cost when every row has changed.
static void BM_RepaintMixedColoursFromScratch(benchmark::State& state) {
  Harness view(monoFont());
  showMixedColourScreen(view);
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view.setColors(view.colors());
    QPainter p(&image);
    view.render(&p);
  }
}
BENCHMARK(BM_RepaintMixedColoursFromScratch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
