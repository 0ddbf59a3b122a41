/*
 * Checks system-wide key combinations against a private X server. Key presses are injected into
 * that server and come back as activated signals, which a spy counts. Several GlobalHotkey objects
 * on the same display play the part of competing programs. The last test needs no server and
 * covers sessions in which nothing can be grabbed.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/GlobalHotkey.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr quint32 kSpace = 0x20, kN = 0x6e;
const GlobalHotkey::Combination kAltSpace{kSpace, GlobalHotkey::alt};
const GlobalHotkey::Combination kCtrlAltN{kN, GlobalHotkey::control | GlobalHotkey::alt};
const GlobalHotkey::Combination kSuperAltN{kN, GlobalHotkey::super | GlobalHotkey::alt};

// Waits until the spy has `count` signals; the presses before arrive earlier on the same
// connection, so a signal they wrongly caused would have been counted by then.
bool reach(QSignalSpy& spy, int count) {
  // Each wait returns at the next signal or after 100 ms, so the deadline is checked even when
  // nothing arrives.
  QDeadlineTimer deadline(10000);
  while (spy.count() < count && !deadline.hasExpired()) spy.wait(100);
  // Equality, not "at least": one signal too many by now is a failure as well.
  return spy.count() == count;
}

}  // namespace

class GlobalHotkeyTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes the test framework skip the test body, so no test runs without
  // a display.
  void SetUp() override { ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start"; }
  XvfbServer x;
};

TEST_F(GlobalHotkeyTest, FiresForItsCombinationAlsoWithNumLock) {
  GlobalHotkey hotkey(x.display(), QMap<QString, QString>{});
  QSignalSpy spy(&hotkey, &GlobalHotkey::activated);
  ASSERT_EQ(hotkey.grab(kAltSpace), GlobalHotkey::Status::grabbed);
  x.press(kSpace);                  // without Alt: nothing
  x.press(kN, {XvfbServer::altL});  // another key: nothing
  x.press(kSpace, {XvfbServer::altL});
  EXPECT_TRUE(reach(spy, 1));
  // X treats NumLock as a modifier and matches grabs on the exact modifier state, so Alt+Space
  // with NumLock on is a different combination to the server.
  x.press(XvfbServer::numLock);  // NumLock on
  x.press(kSpace, {XvfbServer::altL});
  EXPECT_TRUE(reach(spy, 2));
  x.press(XvfbServer::numLock);
}

TEST_F(GlobalHotkeyTest, AReplacedCombinationIsGivenBack) {
  GlobalHotkey hotkey(x.display(), QMap<QString, QString>{});
  QSignalSpy spy(&hotkey, &GlobalHotkey::activated);
  ASSERT_EQ(hotkey.grab(kAltSpace), GlobalHotkey::Status::grabbed);
  ASSERT_EQ(hotkey.grab(kCtrlAltN), GlobalHotkey::Status::grabbed);
  // The old combination is pressed first: if it still fired, two signals would be counted instead
  // of one.
  x.press(kSpace, {XvfbServer::altL});
  x.press(kN, {XvfbServer::controlL, XvfbServer::altL});
  EXPECT_TRUE(reach(spy, 1));
  // Another program can have the old combination now, but not the new one.
  GlobalHotkey other(x.display(), QMap<QString, QString>{});
  EXPECT_EQ(other.grab(kAltSpace), GlobalHotkey::Status::grabbed);
  EXPECT_EQ(other.grab(kCtrlAltN), GlobalHotkey::Status::taken);
  hotkey.release();
  EXPECT_EQ(other.grab(kCtrlAltN), GlobalHotkey::Status::grabbed);
}

TEST_F(GlobalHotkeyTest, ACombinationHeldElsewhereIsReportedAndNotHalfGrabbed) {
  GlobalHotkey holder(x.display(), QMap<QString, QString>{});
  ASSERT_EQ(holder.grab(kSuperAltN), GlobalHotkey::Status::grabbed);
  GlobalHotkey hotkey(x.display(), QMap<QString, QString>{});
  EXPECT_EQ(hotkey.grab(kSuperAltN), GlobalHotkey::Status::taken);
  EXPECT_FALSE(hotkey.isGrabbed());
  holder.release();
  // The same object tries again after its refusal, so a failed grab must leave it usable.
  EXPECT_EQ(hotkey.grab(kSuperAltN), GlobalHotkey::Status::grabbed);
  QSignalSpy spy(&hotkey, &GlobalHotkey::activated);
  x.press(kN, {XvfbServer::superL, XvfbServer::altL});
  EXPECT_TRUE(reach(spy, 1));
}

// Either Wayland variable is enough to give the Wayland status, even though DISPLAY is set too.
TEST(GlobalHotkeyWithoutX, WaylandOrNoDisplayGrabsNothing) {
  const struct {
    QMap<QString, QString> env;
    GlobalHotkey::Status status;
  } cases[] = {
      {{}, GlobalHotkey::Status::noDisplay},
      {{{"DISPLAY", ":9999"}}, GlobalHotkey::Status::noDisplay},  // no server there
      {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, GlobalHotkey::Status::wayland},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, GlobalHotkey::Status::wayland},
  };
  for (const auto& c : cases) {
    // With an empty display name, the outcome depends on the environment map of the case.
    GlobalHotkey hotkey(QString(), c.env);
    EXPECT_EQ(hotkey.grab(kAltSpace), c.status);
    EXPECT_FALSE(hotkey.isGrabbed());
  }
}
