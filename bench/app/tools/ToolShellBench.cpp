#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include "app/tools/ToolShell.h"

namespace {

// The resident set in kilobytes, from /proc/self/status.
qint64 residentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  return 0;
}

}  // namespace

// A tool's command printing 200 MB: only the first 1,000,000 bytes stay in memory, so the
// resident set grows by far less than the output (target: under 10 MB).
static void BM_ShellRun200MB(benchmark::State& state) {
  QTemporaryDir dir;
  qint64 growthKb = 0;
  // One short run first, so the process machinery's one-time set-up is not counted.
  {
    bool warm = false;
    ToolShellRun::start(QStringLiteral("echo warm"), dir.path(), 60,
                        [&](const QJsonObject&) { warm = true; });
    while (!warm) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  for (auto _ : state) {
    const qint64 before = residentKb();
    std::optional<QJsonObject> result;
    QElapsedTimer timer;
    timer.start();
    qint64 peak = before;
    ToolShellRun::start(QStringLiteral("head -c 200000000 /dev/zero | tr '\\0' x"), dir.path(), 600,
                        [&](const QJsonObject& r) { result = r; });
    while (!result) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      peak = std::max(peak, residentKb());
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    growthKb = std::max(growthKb, peak - before);
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel("goal: RSS growth under 10 MB");
  state.counters["RSS growth MB"] = double(growthKb) / 1024.0;
}
BENCHMARK(BM_ShellRun200MB)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
