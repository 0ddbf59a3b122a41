#include "core/index/HeapReserve.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace HeapReserve {

void forThisThread(std::size_t bytes) {
  thread_local std::size_t reserved = 0;
  if (reserved >= bytes) return;
  static std::once_flag tuned;
  std::call_once(tuned, [] {
    // Freed memory stays with its heap, and blocks of this size come from it, so that
    // the reserve outlives being freed.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
  });
  void* block = std::malloc(bytes);
  if (!block) return;
#ifdef MADV_POPULATE_WRITE
  const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
  // Where the kernel cannot (before Linux 5.14), the pages come one fault at a time.
  if (to > from)
    ::madvise(reinterpret_cast<void*>(from), std::size_t(to - from), MADV_POPULATE_WRITE);
#endif
  std::free(block);
  reserved = bytes;
}

}  // namespace HeapReserve
