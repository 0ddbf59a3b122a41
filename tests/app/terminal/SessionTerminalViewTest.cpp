#include <gtest/gtest.h>

#include <QFontDatabase>

#include "app/terminal/SessionTerminalView.h"
#include "platform/ReduceMotion.h"

// A session's terminal blinks only while the desktop allows motion, and follows a change of
// that wish while it runs.
TEST(SessionTerminalView, BlinkingFollowsTheWishForLessMotion) {
  ReduceMotion& motion = ReduceMotion::shared();
  const bool before = motion.isOn();
  motion.set(true);
  SessionTerminalView view("alpha", 1, QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view.resize(400, 200);
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.show();
  view.display("\x1b[5mBlinkt");
  view.grab();
  EXPECT_FALSE(view.isBlinking());
  motion.set(false);
  view.grab();
  EXPECT_TRUE(view.isBlinking());
  motion.set(true);
  EXPECT_FALSE(view.isBlinking());
  motion.set(before);
}
