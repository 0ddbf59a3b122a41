// The note index on a vault shaped like a public help vault (3 000 notes in 30 language
// folders): each figure of its goals on its own.
//   whole process   a fresh process collects, reads and indexes; wall and CPU time as a
//                   ratio to `rg -j1` counting link lines in the same files (goals: 0.6 of
//                   its wall time, 1.5 of its CPU time)
//   warm build      the same in a process that has built before (goal: 40 ms)
//   rebuild         after one note was saved, from the index in place (goal: 5 ms CPU)
//   memory          peak resident growth of the fresh process over the text's bytes
//                   (goal: 2)
//   backlinks       of the popular note en/Settings (goal: 1 ms)
//   graph           the note graph built from the index (goal: 100 ms)
//   search          word search over every note, as the palette runs it (no goal; the
//                   search folds each note as it reads it)
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <thread>

#include "bench/core/index/HelpVault.h"
#include "bench/core/index/IndexBenchVault.h"
#include "core/graph/NoteGraph.h"
#include "core/index/HeapReserve.h"
#include "core/index/NoteCollector.h"
#include "core/index/NoteIndex.h"
#include "core/text/Files.h"

namespace {

const NoteEnumerator::PageNames pageNames{"Privat", "Arbeit"};

struct Vault : bench::IndexBenchVault {
  bench::HelpVaultFiles files;

  Vault() {
    // As the program does at its start.
    HeapReserve::tuneAllocator();
    files = bench::writeHelpVault(root);
    // Folders changed in the last two seconds are listed on every walk (their next change
    // might keep their time); a real library's folders have settled long before.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  }
};

Vault& vault() {
  static Vault v;
  return v;
}

// As the application builds: a first build reads while the walk lists, a rebuild after.
NoteIndex collectAndBuild(const NoteIndex* previous = nullptr) {
  const Vault& v = vault();
  std::optional<NoteIndex::ReadAhead> ahead;
  if (!previous) ahead.emplace(NoteCollector::maxFiles);
  NoteIndex::ReadAhead* const reading = ahead ? &*ahead : nullptr;
  return NoteIndex::fromFiles(NoteCollector::collect(v.config, {}, pageNames, {}, nullptr, reading),
                              {}, previous, reading);
}

double cpuSeconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

using bench::ChildRun;
using bench::runChild;

ChildRun runRipgrep() { return bench::runRipgrep(vault().root); }

ChildRun runIndexOnce() { return runChild({TAMBLIX_INDEX_ONCE, vault().root.toLocal8Bit()}); }

// A fresh process each time, against ripgrep run just before it on the same files.
void BM_WholeProcess(benchmark::State& state) {
  vault();
  if (!runRipgrep().started) {
    state.SkipWithError("rg is not installed: the yardstick is missing");
    return;
  }
  runIndexOnce();  // the files in the page cache for both
  double wall = 0, cpu = 0, rgWall = 0, rgCpu = 0;
  for (auto _ : state) {
    const ChildRun rg = runRipgrep();
    const ChildRun ours = runIndexOnce();
    if (!ours.started) {
      state.SkipWithError("the index process failed");
      return;
    }
    state.SetIterationTime(ours.wallMs / 1e3);
    wall += ours.wallMs, cpu += ours.cpuMs, rgWall += rg.wallMs, rgCpu += rg.cpuMs;
  }
  const double n = double(state.iterations());
  state.counters["cpu_ms"] = cpu / n;
  state.counters["rg_ms"] = rgWall / n;
  state.counters["rg_cpu_ms"] = rgCpu / n;
  state.counters["x_rg_wall"] = wall / rgWall;  // goal: at most 0.6
  state.counters["x_rg_cpu"] = cpu / rgCpu;     // goal: at most 1.5
  state.SetLabel("goal: x_rg_wall <= 0.6, x_rg_cpu <= 1.5");
}
BENCHMARK(BM_WholeProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The peak resident growth of a fresh process's build over the bytes of the notes' text.
void BM_Memory(benchmark::State& state) {
  const Vault& v = vault();
  qint64 growthKb = 0;
  int notes = 0;
  for (auto _ : state) {
    const ChildRun run = runIndexOnce();
    const QList<QByteArray> fields = run.output.trimmed().split(' ');
    if (!run.started || fields.size() != 2) {
      state.SkipWithError("the index process failed");
      return;
    }
    growthKb = std::max(growthKb, fields[0].toLongLong());
    notes = fields[1].toInt();
  }
  state.counters["notes"] = notes;
  state.counters["text_MB"] = double(v.files.bytes) / 1e6;
  state.counters["growth_MB"] = double(growthKb) * 1024 / 1e6;
  state.counters["x_text"] = double(growthKb) * 1024 / double(v.files.bytes);  // goal: 2
  state.SetLabel("goal: x_text <= 2");
}
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Collect, read and index in a process that has done it before; the index is freed off
// the clock.
void BM_WarmBuild(benchmark::State& state) {
  collectAndBuild();
  int notes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<NoteIndex> index = collectAndBuild();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    notes = int(index->notes().size());
    index.reset();
  }
  state.counters["notes"] = notes;
  state.SetLabel("goal: <= 40 ms");
}
BENCHMARK(BM_WarmBuild)->Unit(benchmark::kMillisecond)->UseManualTime();

// The resident set of this process in kilobytes.
qint64 residentKb() {
  const QByteArray status = Files::read(QStringLiteral("/proc/self/status")).value_or(QByteArray());
  const qsizetype at = status.indexOf("VmRSS:");
  if (at < 0) return 0;
  return status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ')[0].toLongLong();
}

// A note saved as the editor saves it (a new file moved into place), then the rebuild from
// the index in place: collecting again, checking every file's record, reading the one
// note. Timed by the process's CPU time over all threads; the wall time is reported. The
// index replaced is freed and its memory handed back as the program does it, off the
// clock; the resident set's growth over the rounds tells that it stays flat.
void BM_RebuildAfterSave(benchmark::State& state) {
  const Vault& v = vault();
  const QString saved = v.root + "/de/Links.md";
  const QByteArray original = Files::read(saved).value_or(QByteArray());
  auto index = std::make_unique<NoteIndex>(collectAndBuild());
  HeapReserve::releaseFreed();
  const qint64 residentBefore = residentKb();
  double cpu = 0, wall = 0, collectCpu = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Files::writeAtomic(saved, original + "Neu " + QByteArray::number(++round) + " [[Tags]]\n");
    state.ResumeTiming();
    const double cpuStart = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const QList<NoteSource> sources = NoteCollector::collect(v.config, {}, pageNames, {});
    const double cpuCollected = cpuSeconds();
    auto rebuilt = std::make_unique<NoteIndex>(NoteIndex::fromFiles(sources, {}, index.get()));
    wall +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuEnd = cpuSeconds();
    cpu += (cpuEnd - cpuStart) * 1e3;
    collectCpu += (cpuCollected - cpuStart) * 1e3;
    state.PauseTiming();
    index = std::move(rebuilt);
    HeapReserve::releaseFreed();
    state.ResumeTiming();
  }
  state.counters["rss_growth_MB"] = double(residentKb() - residentBefore) / 1024;
  Files::writeAtomic(saved, original);
  state.counters["cpu_ms"] = cpu / double(state.iterations());  // goal: at most 5
  state.counters["collect_cpu_ms"] = collectCpu / double(state.iterations());
  state.counters["wall_ms"] = wall / double(state.iterations());
  state.SetLabel("goal: cpu_ms <= 5");
}
BENCHMARK(BM_RebuildAfterSave)->Unit(benchmark::kMillisecond);

// The collector's part of every rebuild: listing the folders.
void BM_Collect(benchmark::State& state) {
  const Vault& v = vault();
  const double cpuStart = cpuSeconds();
  for (auto _ : state)
    benchmark::DoNotOptimize(NoteCollector::collect(v.config, {}, pageNames, {}));
  state.counters["cpu_ms"] = (cpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
}
BENCHMARK(BM_Collect)->Unit(benchmark::kMillisecond);

// A rebuild when nothing changed: the records of every file checked, nothing read.
void BM_RebuildUnchanged(benchmark::State& state) {
  const Vault& v = vault();
  const QList<NoteSource> sources = NoteCollector::collect(v.config, {}, pageNames, {});
  const NoteIndex index = NoteIndex::fromFiles(sources);
  const double cpuStart = cpuSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(NoteIndex::fromFiles(sources, {}, &index));
  state.counters["cpu_ms"] = (cpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
}
BENCHMARK(BM_RebuildUnchanged)->Unit(benchmark::kMillisecond);

const NoteIndex& builtIndex() {
  static const NoteIndex index = collectAndBuild();
  return index;
}

void BM_BacklinksOfAPopularNote(benchmark::State& state) {
  const NoteIndex& index = builtIndex();
  const IndexedNote target = *index.note(vault().root + "/en/Settings.md");
  int hits = 0;
  for (auto _ : state) hits = int(index.backlinks(target).size());
  state.counters["hits"] = hits;
  state.SetLabel("goal: <= 1 ms");
}
BENCHMARK(BM_BacklinksOfAPopularNote)->Unit(benchmark::kMillisecond);

// Word search over every note: a word no note holds, so each note is searched to its end,
// and a common word, which ends at the limit.
void BM_SearchEveryNote(benchmark::State& state) {
  const NoteIndex& index = builtIndex();
  for (auto _ : state) benchmark::DoNotOptimize(index.search(QStringLiteral("zahnarztin"), 200));
}
BENCHMARK(BM_SearchEveryNote)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_SearchCommonWords(benchmark::State& state) {
  const NoteIndex& index = builtIndex();
  int hits = 0;
  for (auto _ : state) hits = int(index.search(QString::fromUtf8("Größe über"), 200).size());
  state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchCommonWords)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_GraphFromIndex(benchmark::State& state) {
  const NoteIndex& index = builtIndex();
  qsizetype nodes = 0, edges = 0;
  for (auto _ : state) {
    const NoteGraph graph = NoteGraph::build(index, {}, GraphFilter());
    nodes = graph.nodes.size();
    edges = graph.edges.size();
  }
  state.counters["nodes"] = double(nodes);
  state.counters["edges"] = double(edges);
  state.SetLabel("goal: <= 100 ms");
}
BENCHMARK(BM_GraphFromIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
