// Line diff of long notes: the conflict view diffs whole notes, which can run to thousands
// of lines. Sizes are lines per side.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QRandomGenerator>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "core/notes/LineDiff.h"

// Heap accounting: malloc and friends are interposed for the whole program (Qt's containers
// allocate with malloc, the standard library through operator new, which ends in malloc),
// so the peak heap of one diff can be reported beside its time.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<std::int64_t> heapNow{0};
std::atomic<std::int64_t> heapPeak{0};

void countAlloc(void* p) {
  if (!p) return;
  const std::int64_t now =
      heapNow.fetch_add(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed) +
      std::int64_t(malloc_usable_size(p));
  std::int64_t peak = heapPeak.load(std::memory_order_relaxed);
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void countFree(void* p) {
  if (p) heapNow.fetch_sub(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  countAlloc(p);
  return p;
}
void free(void* p) {
  countFree(p);
  __libc_free(p);
}
void* calloc(size_t count, size_t n) {
  void* p = __libc_calloc(count, n);
  countAlloc(p);
  return p;
}
void* realloc(void* old, size_t n) {
  const std::int64_t before = old ? std::int64_t(malloc_usable_size(old)) : 0;
  void* p = __libc_realloc(old, n);
  if (p || n == 0) heapNow.fetch_sub(before, std::memory_order_relaxed);
  countAlloc(p);
  return p;
}
void* memalign(size_t align, size_t n) {
  void* p = __libc_memalign(align, n);
  countAlloc(p);
  return p;
}
void* aligned_alloc(size_t align, size_t n) { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n) {
  void* p = memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {

// Peak heap above the level at the start, in KiB, of one call.
template <typename F>
double peakHeapKiB(F&& call) {
  heapPeak.store(heapNow.load());
  const std::int64_t base = heapNow.load();
  {
    auto result = call();
    benchmark::DoNotOptimize(result);
  }
  return double(heapPeak.load() - base) / 1024.0;
}

QStringList noteLines(int count, quint32 seed) {
  QRandomGenerator rng(seed);
  QStringList lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i) {
    switch (rng.bounded(6)) {
      case 0:
        lines.append(QString());
        break;
      case 1:
        lines.append(QStringLiteral("## Abschnitt %1").arg(i));
        break;
      default:
        lines.append(
            QStringLiteral("→ Aufgabe %1 mit etwas Text, Nummer %2").arg(i).arg(rng.bounded(1000)));
    }
  }
  return lines;
}

// Every tenth line changed, one in fifty dropped, a few inserted: the middle spans the note.
QStringList edited(const QStringList& lines, quint32 seed) {
  QRandomGenerator rng(seed);
  QStringList out;
  out.reserve(lines.size());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const quint32 r = rng.bounded(100);
    if (r < 2) continue;
    if (r < 12)
      out.append(lines[i] + QStringLiteral(" (geändert)"));
    else
      out.append(lines[i]);
    if (r == 99) out.append(QStringLiteral("→ neue Zeile %1").arg(i));
  }
  return out;
}

void BM_ScatteredEdits(benchmark::State& state) {
  const QStringList a = noteLines(int(state.range(0)), 1);
  const QStringList b = edited(a, 2);
  state.counters["peakHeapKiB"] = peakHeapKiB([&] { return LineDiff::diff(a, b); });
  for (auto _ : state) benchmark::DoNotOptimize(LineDiff::diff(a, b));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScatteredEdits)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Worst case under the cap: nothing in common, so the table spans both whole sides.
void BM_Disjoint(benchmark::State& state) {
  const int n = int(state.range(0));
  QStringList a, b;
  for (int i = 0; i < n; ++i) {
    a.append(QStringLiteral("alt %1").arg(i));
    b.append(QStringLiteral("neu %1").arg(i));
  }
  state.counters["peakHeapKiB"] = peakHeapKiB([&] { return LineDiff::diff(a, b); });
  for (auto _ : state) benchmark::DoNotOptimize(LineDiff::diff(a, b));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Disjoint)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Many repeated lines (blank lines, list markers): a dense match table.
void BM_RepetitiveLines(benchmark::State& state) {
  const int n = int(state.range(0));
  QRandomGenerator rng(3);
  QStringList a, b;
  for (int i = 0; i < n; ++i) {
    a.append(QString::number(rng.bounded(8)));
    b.append(QString::number(rng.bounded(8)));
  }
  state.counters["peakHeapKiB"] = peakHeapKiB([&] { return LineDiff::diff(a, b); });
  for (auto _ : state) benchmark::DoNotOptimize(LineDiff::diff(a, b));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RepetitiveLines)->Arg(4000)->Unit(benchmark::kMillisecond);

// One line changed in the middle: head and tail take everything else off.
void BM_OneLineChanged(benchmark::State& state) {
  const QStringList a = noteLines(int(state.range(0)), 4);
  QStringList b = a;
  b[b.size() / 2] += QStringLiteral("!");
  state.counters["peakHeapKiB"] = peakHeapKiB([&] { return LineDiff::diff(a, b); });
  for (auto _ : state) benchmark::DoNotOptimize(LineDiff::diff(a, b));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OneLineChanged)->Arg(4000)->Unit(benchmark::kMillisecond);

// Above the cap nothing is compared.
void BM_AboveCap(benchmark::State& state) {
  const QStringList a = noteLines(int(state.range(0)), 5);
  const QStringList b = edited(a, 6);
  state.counters["peakHeapKiB"] = peakHeapKiB([&] { return LineDiff::diff(a, b); });
  for (auto _ : state) benchmark::DoNotOptimize(LineDiff::diff(a, b));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AboveCap)->Arg(20000)->Unit(benchmark::kMillisecond);

// The whole conflict view: split, diff and rows from two texts.
void BM_SideBySideText(benchmark::State& state) {
  const QStringList a = noteLines(int(state.range(0)), 7);
  const QString oldText = a.join(u'\n');
  const QString newText = edited(a, 8).join(u'\n');
  state.counters["peakHeapKiB"] =
      peakHeapKiB([&] { return LineDiff::sideBySide(oldText, newText); });
  for (auto _ : state) benchmark::DoNotOptimize(LineDiff::sideBySide(oldText, newText));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SideBySideText)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
