// The index rebuild runs 0.3 s after every edit: collecting, reading and indexing a vault at
// the collector's cap, and the reads that follow it (search, backlinks, fuzzy ranking of
// every title, the sync manifest). The yardstick is ripgrep counting link lines in the same
// files on one thread: the cost of merely reading the vault.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <optional>

#include "bench/core/index/IndexBenchVault.h"
#include "bench/support/GeneratedVault.h"
#include "core/index/FuzzyMatch.h"
#include "core/index/HeapReserve.h"
#include "core/index/NoteCollector.h"
#include "core/index/NoteEnumerator.h"
#include "core/index/NoteIndex.h"
#include "core/text/Files.h"

namespace {

const NoteEnumerator::PageNames pageNames{"Privat", "Arbeit"};

struct Vault : bench::IndexBenchVault {
  QList<Project> projects;

  Vault() {
    // As the program does at its start.
    HeapReserve::tuneAllocator();
    // The walk takes 3000 candidates: the pages, the main pad, the project folders and the
    // plain notes of the generator's standard shape.
    const bench::GeneratedVault generated = bench::generateVault(root);
    projects = generated.projects;
    for (const bench::GeneratedNote& note : generated.notes) {
      // Plain writes: the atomic, synced ones would make setting up take minutes.
      QDir().mkpath(note.path.left(note.path.lastIndexOf(u'/')));
      QFile file(note.path);
      if (file.open(QIODevice::WriteOnly)) file.write(note.text.toUtf8());
    }
  }
};

Vault& vault() {
  static Vault v;
  return v;
}

// The unsaved texts of a few open editors, by canonical path, as a rebuild gets them. They
// hold what the files hold, so that the reads below see the same notes.
const QHash<QString, QString>& unsavedTexts() {
  static const QHash<QString, QString> texts = [] {
    const Vault& v = vault();
    QHash<QString, QString> t;
    for (const QString& path : {v.config.privatePage(), v.config.workPage(), v.config.mainPad})
      t.insert(NoteCollector::canonical(path), Files::readText(path).value_or(QString()));
    return t;
  }();
  return texts;
}

// The rebuild as the application runs it, off the main thread: collect, then read and
// index on several threads.
NoteIndex collectAndBuild() {
  const Vault& v = vault();
  const QList<NoteSource> sources = NoteCollector::collect(v.config, v.projects, pageNames, {});
  return NoteIndex::fromFiles(sources, unsavedTexts());
}

// Times `make` alone: the index it returns is freed off the clock, as the application
// frees the index a rebuild replaces on the main thread, not on the rebuild's path
// (BM_FreeIndex times that). Returns the mean time of one run in milliseconds.
template <typename Make>
double timeBuilds(benchmark::State& state, Make make) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<NoteIndex> built = make();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s * 1000;
    built.reset();
  }
  return state.iterations() ? total / double(state.iterations()) : 0;
}

const NoteIndex& index() {
  static const NoteIndex built = collectAndBuild();
  return built;
}

// One run of ripgrep over the vault; false when it cannot be started.
bool runRipgrep() { return bench::runRipgrep(vault().root).started; }

// The fastest of a few ripgrep runs in milliseconds, or 0 without ripgrep.
double yardstickMs() {
  static const double ms = [] {
    double best = 0;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (!runRipgrep()) return 0.0;
      const double t =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      best = i == 0 ? t : std::min(best, t);
    }
    return best;
  }();
  return ms;
}

void BM_RipgrepYardstick(benchmark::State& state) {
  vault();  // made before the clock runs
  for (auto _ : state) {
    if (!runRipgrep()) {
      state.SkipWithError("rg is not installed: no yardstick");
      break;
    }
  }
}
BENCHMARK(BM_RipgrepYardstick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Collect(benchmark::State& state) {
  const Vault& v = vault();
  for (auto _ : state)
    benchmark::DoNotOptimize(NoteCollector::collect(v.config, v.projects, pageNames, {}));
}
BENCHMARK(BM_Collect)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole rebuild as the application runs it; "x_rg" is its time over the yardstick's.
void BM_CollectReadAndBuild(benchmark::State& state) {
  const double yardstick = yardstickMs();
  int notes = 0;
  const double ms = timeBuilds(state, [&] {
    NoteIndex index = collectAndBuild();
    notes = int(index.notes().size());
    return index;
  });
  state.counters["notes"] = notes;
  if (yardstick > 0) state.counters["x_rg"] = ms / yardstick;
}
BENCHMARK(BM_CollectReadAndBuild)->Unit(benchmark::kMillisecond)->UseManualTime();

// The parts of a rebuild on their own: reading and indexing as the rebuild does them, then
// reading alone on one thread, and indexing texts already read.
void BM_ReadAndBuild(benchmark::State& state) {
  const Vault& v = vault();
  const QList<NoteSource> sources = NoteCollector::collect(v.config, v.projects, pageNames, {});
  timeBuilds(state, [&] { return NoteIndex::fromFiles(sources, unsavedTexts()); });
}
BENCHMARK(BM_ReadAndBuild)->Unit(benchmark::kMillisecond)->UseManualTime();

// Freeing a replaced index, which the application does on the main thread.
void BM_FreeIndex(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<NoteIndex> built = collectAndBuild();
    state.ResumeTiming();
    built.reset();
  }
}
BENCHMARK(BM_FreeIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Read(benchmark::State& state) {
  const Vault& v = vault();
  const QList<NoteSource> sources = NoteCollector::collect(v.config, v.projects, pageNames, {});
  for (auto _ : state)
    for (const NoteSource& s : sources) benchmark::DoNotOptimize(Files::readText(s.url));
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Build(benchmark::State& state) {
  const Vault& v = vault();
  QList<std::pair<NoteSource, QString>> pairs;
  for (const NoteSource& s : NoteCollector::collect(v.config, v.projects, pageNames, {}))
    pairs.append({s, Files::readText(s.url).value_or(QString())});
  timeBuilds(state, [&] { return NoteIndex::build(pairs); });
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->UseManualTime();

// A word on many lines: the search ends at its limit of 200 hits.
void BM_SearchCommonWord(benchmark::State& state) {
  const NoteIndex& idx = index();
  int hits = 0;
  for (auto _ : state) hits = int(idx.search("Schnittstelle", 200).size());
  state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchCommonWord)->Unit(benchmark::kMillisecond);

// A word on a few lines: every note is searched to its end.
void BM_SearchRareWord(benchmark::State& state) {
  const NoteIndex& idx = index();
  int hits = 0;
  for (auto _ : state) hits = int(idx.search("zahnarztin", 200).size());
  state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchRareWord)->Unit(benchmark::kMillisecond);

// Three words found in nearly every note but seldom on one line: the hardest case.
void BM_SearchCommonWordsTogether(benchmark::State& state) {
  const NoteIndex& idx = index();
  int hits = 0;
  for (auto _ : state) hits = int(idx.search(QString::fromUtf8("größe übersicht 17"), 200).size());
  state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchCommonWordsTogether)->Unit(benchmark::kMillisecond);

void BM_Backlinks(benchmark::State& state) {
  const NoteIndex& idx = index();
  const IndexedNote target = *idx.noteWithId("vododi/kunde-1");
  int hits = 0;
  for (auto _ : state) hits = int(idx.backlinks(target).size());
  state.counters["hits"] = hits;
}
BENCHMARK(BM_Backlinks)->Unit(benchmark::kMillisecond);

void BM_RankAllTitles(benchmark::State& state) {
  const QList<IndexedNote>& notes = index().notes();
  int matches = 0;
  for (auto _ : state) {
    matches = int(FuzzyMatch::rank(notes, u"kunbe", [](const IndexedNote& n) -> const QString& {
                    return n.source.title;
                  }).size());
  }
  state.counters["titles"] = int(notes.size());
  state.counters["matches"] = matches;
}
BENCHMARK(BM_RankAllTitles)->Unit(benchmark::kMillisecond);

void BM_Manifest(benchmark::State& state) {
  const Vault& v = vault();
  const NoteEnumerator::Scope scope{
      {NoteEnumerator::Kind::sub, NoteEnumerator::Kind::daily, NoteEnumerator::Kind::tpl},
      "2024-06-01"};
  int entries = 0;
  for (auto _ : state)
    entries =
        int(NoteEnumerator::manifest(v.config, v.projects, "bench", pageNames, scope).notes.size());
  state.counters["entries"] = entries;
}
BENCHMARK(BM_Manifest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
