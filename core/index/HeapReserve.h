#pragma once

#include <cstddef>

// Memory put in place ahead of a burst of allocations. A fresh heap grows a page at a time,
// each page a fault, and a fault costs tens of microseconds on many virtual machines;
// putting a thread's pages in place at once costs a fraction of that.
namespace HeapReserve {

// Makes the calling thread's heap hold `bytes` whose pages are in place, once per thread;
// the heap keeps them for later bursts, as each build of the index needs about as much.
void forThisThread(std::size_t bytes);

}  // namespace HeapReserve
