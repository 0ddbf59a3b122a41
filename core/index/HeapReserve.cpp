#include "core/index/HeapReserve.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace HeapReserve {

namespace {

// Freed memory up to this much stays with the heaps: about what two rebuilds of a large
// library's index allocate, so rebuilding while the user types neither grows the process
// nor faults its heap in again.
constexpr std::size_t keptFree = std::size_t(48) << 20;

// Counts the times the heaps were handed back: a reserve made before is gone then.
std::atomic<unsigned> trims{0};

}  // namespace

void tuneAllocator() {
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

void putInPlace(const void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  static const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = start & ~(page - 1);
  const std::uintptr_t to = (start + bytes + page - 1) & ~(page - 1);
  if (to > from)
    ::madvise(reinterpret_cast<void*>(from), std::size_t(to - from), MADV_POPULATE_WRITE);
#else
  (void)data, (void)bytes;
#endif
}

namespace {

// The whole pages within [from, to), put in place: a reserve stays inside the block it
// took, so a page it shares with other memory is left to come as it is written.
void populate(std::uintptr_t from, std::uintptr_t to) {
#ifdef MADV_POPULATE_WRITE
  static const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  from = (from + page - 1) & ~(page - 1);
  to &= ~(page - 1);
  // Where the kernel cannot (before Linux 5.14), the pages come one fault at a time.
  if (to > from)
    ::madvise(reinterpret_cast<void*>(from), std::size_t(to - from), MADV_POPULATE_WRITE);
#else
  (void)from, (void)to;
#endif
}

}  // namespace

void ahead(std::size_t bytes) {
  // The stretch last put in place. A block taken from within it needs only its part past
  // the stretch's end; a heap handed back has lost its pages.
  thread_local std::uintptr_t from = 0, to = 0;
  thread_local unsigned calls = 0, after = 0;
  if (calls++ % 8 != 0) return;
  if (const unsigned now = trims.load(std::memory_order_relaxed); now != after) {
    after = now;
    from = to = 0;
  }
  // Taking a block writes the heap's next header right past it: a block of half the size
  // tells where the heap stands without touching a page beyond the stretch. Only when less
  // than half the stretch is left is it extended, with one fault for the header.
  const std::size_t half = bytes / 2;
  if (void* probe = std::malloc(half)) {
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    if (start >= from && start + half + 64 <= to) return;
  }
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t end = start + bytes;
  if (start >= from && start <= to) {
    if (end > to) populate(to, end);
  } else {
    populate(start, end);
    from = start;
  }
  to = std::max(to, end);
  std::free(block);
}

void forThisThread(std::size_t bytes, Burst burst) {
  thread_local std::size_t reservedFor[4] = {};
  thread_local unsigned reservedAfter = 0;
  if (const unsigned now = trims.load(std::memory_order_relaxed); now != reservedAfter) {
    reservedAfter = now;
    for (std::size_t& kept : reservedFor) kept = 0;
  }
  std::size_t& reserved = reservedFor[int(burst)];
  if (reserved >= bytes) return;
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  populate(start, start + bytes);
  std::free(block);
  reserved = bytes;
}

void releaseFreed() {
#if defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer the heaps are the sanitizer's: the C library's allocator is
  // never set up, and asking it about its heaps crashes when two threads ask first at once.
#else
  const struct mallinfo2 heap = ::mallinfo2();
  if (heap.fordblks + heap.fsmblks <= keptFree) return;
  ::malloc_trim(0);
  trims.fetch_add(1, std::memory_order_relaxed);
#endif
}

}  // namespace HeapReserve
