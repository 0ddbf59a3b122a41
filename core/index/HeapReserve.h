#pragma once

#include <cstddef>

// Memory put in place ahead of a burst of allocations. A fresh heap grows a page at a time,
// each page a fault, and a fault costs tens of microseconds on many virtual machines;
// putting a thread's pages in place at once costs a fraction of that.
namespace HeapReserve {

// The allocator's settings for the whole process, set once at its start before any
// thread allocates: freed memory stays with its heap, and blocks of an index's size come
// from it, so that a reserve outlives being freed.
void tuneAllocator();

// The bursts a thread may reserve for, each apart: a reserve the thread made for one is
// taken up by what it keeps, so it is no reserve for the next.
enum class Burst { reading, listing, gathering, tables };

// Makes the calling thread's heap hold `bytes` whose pages are in place, once per thread
// and burst (again only for more bytes than before); the heap keeps them for later
// bursts, as each build of the index needs about as much.
void forThisThread(std::size_t bytes, Burst burst = Burst::reading);

// Keeps the calling thread's heap `bytes` ahead of what the thread has taken so far, in
// pages already in place: called as a thread goes through its share of a build, it makes
// the heap grow a stretch at a time instead of a fault for every page. Cheap when called
// often: only every few calls does it look at the heap.
void ahead(std::size_t bytes = std::size_t(256) << 10);

// Puts the pages that [data, data + bytes) touches in place at once, whole: a fault each
// costs more than the kernel takes to place many pages in one call. Where it cannot
// (before Linux 5.14), they come as they are written.
void putInPlace(const void* data, std::size_t bytes);

// Hands freed memory back to the system once much of it lies free, as after an index
// replaced a large one; the few megabytes a rebuild after a save frees stay in place for
// the next rebuild, which would otherwise fault every page of them in again. Reserves
// handed back are made anew by the next burst that asks for them.
void releaseFreed();

}  // namespace HeapReserve
