#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

#include "core/text/Parallel.h"

// Every index is done once, and the calling thread with the pool's helpers never runs
// more calls at once than the machine has cores.
TEST(Parallel, EveryIndexOnceOnNoMoreThreadsThanCores) {
  constexpr int n = 96;
  std::atomic<int> calls[n] = {};
  std::atomic<int> running{0}, most{0};
  Parallel::forEach(n, [&](qsizetype i) {
    const int now = ++running;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Long enough for every helper the call brings in to have started.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    ++calls[i];
    --running;
  });
  EXPECT_TRUE(
      std::all_of(std::begin(calls), std::end(calls), [](const auto& c) { return c == 1; }));
  EXPECT_LE(most.load(), std::max(1, QThread::idealThreadCount()));
  EXPECT_GE(most.load(), std::min(2, QThread::idealThreadCount()));
}

// A call never waits for helper threads that are still being made: with their making held
// back, the caller does every index itself and returns. It runs in a process of its own,
// where no helper has been made yet.
namespace {

[[noreturn]] void callWhileHelpersAreHeld() {
  alarm(20);  // a call that waited would never return
  Parallel::setBeforeThreadStartForTesting([] {
    for (;;) pause();
  });
  Parallel::startThreads();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> calls{0};
  std::atomic<int> elsewhere{0};
  Parallel::forEach(64, [&](qsizetype) {
    ++calls;
    if (std::this_thread::get_id() != caller) ++elsewhere;
  });
  _exit(calls == 64 && elsewhere == 0 ? 0 : 1);
}

}  // namespace

TEST(ParallelDeathTest, CallDoesItsWorkWhileHelpersAreBeingMade) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(callWhileHelpersAreHeld(), testing::ExitedWithCode(0), "");
}

// Work lent to the helpers runs on them, once per call it promised, while the caller goes
// on: here the caller holds every call back until lend has returned.
TEST(Parallel, LentWorkRunsOnHelpersWithoutTheCaller) {
  std::atomic<bool> released{false};
  std::atomic<int> calls{0}, onCaller{0};
  const std::thread::id caller = std::this_thread::get_id();
  const qsizetype promised = Parallel::lend(3, [&] {
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (std::this_thread::get_id() == caller) ++onCaller;
    ++calls;
  });
  released = true;
  EXPECT_EQ(promised, std::min(3, QThread::idealThreadCount() - 1));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (calls.load() < promised && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // none more comes
  EXPECT_EQ(calls.load(), promised);
  EXPECT_EQ(onCaller.load(), 0);
}
