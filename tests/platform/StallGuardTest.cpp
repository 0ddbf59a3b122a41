#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <QTimer>

#include "platform/StallGuard.h"

using namespace std::chrono_literals;

// Exported (the test program links with its symbols visible), so the stack names it.
__attribute__((noinline)) void stallTheMainThreadFor(int ms) {
  QThread::msleep(ms);
  asm volatile("");  // keeps this frame from becoming a tail call
}

TEST(StallGuard, ALongTurnIsLoggedWithItsLengthAndTheStackWhileStuck) {
  QList<StallGuard::Stall> stalls;
  StallGuard guard(100ms, [&](const StallGuard::Stall& s) { stalls.append(s); });
  QTest::qWait(60);
  QTimer::singleShot(0, [] { stallTheMainThreadFor(450); });
  QTest::qWait(700);  // the stall, then turns enough for its answer

  // A loaded machine may add short stalls of its own; the one made here is among them.
  const auto made = std::find_if(stalls.begin(), stalls.end(), [](const auto& s) {
    return s.stack.contains(QStringLiteral("stallTheMainThreadFor"));
  });
  ASSERT_NE(made, stalls.end()) << stalls.size() << " stalls, none in the stalling function";
  EXPECT_GE(made->milliseconds, 400);
  EXPECT_LT(made->milliseconds, 5000);
  EXPECT_GE(guard.longestMilliseconds(), made->milliseconds);
  const QString line = StallGuard::line(*made);
  EXPECT_TRUE(line.startsWith(QStringLiteral("stall: %1 ms on the main thread; stack: ")
                                  .arg(made->milliseconds)))
      << line.toStdString();
  EXPECT_FALSE(line.contains(u'\n'));
}

TEST(StallGuard, QuickTurnsLogNothing) {
  QList<StallGuard::Stall> stalls;
  StallGuard guard(2000ms, [&](const StallGuard::Stall& s) { stalls.append(s); });
  for (int i = 0; i < 5; ++i) {
    QTimer::singleShot(0, [] { stallTheMainThreadFor(30); });
    QTest::qWait(50);
  }
  EXPECT_TRUE(stalls.isEmpty());
  EXPECT_EQ(guard.longestMilliseconds(), 0);
}
