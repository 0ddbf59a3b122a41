#include "core/index/HeapReserve.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Indexes freed at once hand their memory back from several pool threads at once, and may
// be the first to ask the allocator about its heaps: each try is a fresh process, as only a
// process's first question can meet an allocator not yet set up.
TEST(HeapReserve, HandingBackFromManyThreadsAtOnceIsSafe) {
  constexpr int tries = 10;
  int crashed = 0;
  for (int t = 0; t < tries; ++t) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      for (int i = 0; i < 8; ++i)
        threads.emplace_back([&ready] {
          ready.fetch_add(1);
          while (ready.load() < 8) {
          }
          HeapReserve::releaseFreed();
        });
      for (std::thread& thread : threads) thread.join();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++crashed;
  }
  EXPECT_EQ(crashed, 0) << "of " << tries << " processes";
}

}  // namespace
