/*
 * Sends real key presses to a private X server and watches whether the container's capture
 * callback runs. The fixture rebuilds the services with a hot key factory bound to that display,
 * counts the toggles and waits for them, since key events arrive asynchronously. The status
 * message shows what the user is told when a grab is refused.
 */
#include <QSignalSpy>

#include "tests/app/state/AppServicesFixture.h"
#include "tests/support/XvfbServer.h"

// The container's hot key on a private X server: the configured combination toggles the
// capture panel, a changed setting moves it, and a combination held elsewhere is told.
class HotkeyWiringTest : public AppServicesFixture {
 protected:
  // Drops any earlier container before building the new one. The factory takes the display name
  // from x, which therefore has to be running already.
  AppServices& startOnX() {
    services.reset();
    AppServices::Options o{options(), {}, [this] {
                             return std::make_unique<GlobalHotkey>(x.display(),
                                                                   QMap<QString, QString>{});
                           }};
    services = std::make_unique<AppServices>(std::move(o));
    services->toggleCapture = [this] { ++toggles; };
    return *services;
  }
  // Waits up to 10 seconds, then demands the exact count, so a surplus toggle already counted also
  // fails.
  bool reach(int count) {
    QDeadlineTimer deadline(10000);
    while (toggles < count && !deadline.hasExpired()) QTest::qWait(20);
    return toggles == count;
  }

  XvfbServer x;
  int toggles = 0;
};

TEST_F(HotkeyWiringTest, TheHotKeyTogglesCaptureAndFollowsTheSetting) {
  ASSERT_FALSE(x.display().isEmpty());
  AppServices& s = startOnX();
  EXPECT_EQ(s.hotkeyManager().lastStatus(), GlobalHotkey::Status::grabbed);
  EXPECT_FALSE(s.appState().statusMessage());
  x.press(0x20, {XvfbServer::altL});
  EXPECT_TRUE(reach(1));
  x.press(0x20, {XvfbServer::altL});
  EXPECT_TRUE(reach(2));

  settings->setCaptureHotkey(CaptureHotkey::optionCommandN);
  x.press(0x20, {XvfbServer::altL});  // the old combination is given back
  // Two presses are sent but the count may rise only from 2 to 3, because just the new combination
  // is held.
  x.press(0x6e, {XvfbServer::superL, XvfbServer::altL});
  EXPECT_TRUE(reach(3));
}

TEST_F(HotkeyWiringTest, ACombinationTakenElsewhereIsToldOnce) {
  ASSERT_FALSE(x.display().isEmpty());
  // Must hold the combination before the container starts, or the container would get it first.
  GlobalHotkey holder(x.display(), QMap<QString, QString>{});
  ASSERT_EQ(holder.grab({0x6e, GlobalHotkey::control | GlobalHotkey::alt}),
            GlobalHotkey::Status::grabbed);
  settings->setCaptureHotkey(CaptureHotkey::controlOptionN);
  AppServices& s = startOnX();
  EXPECT_EQ(
      s.appState().statusMessage(),
      "Das Tastenkürzel Strg+Alt+N ist schon vergeben. Wähle in den Einstellungen ein anderes.");
  // Clearing the message makes a repeated one visible. The setting moves away and back because the
  // same value again would not be a change.
  s.appState().setStatusMessage(std::nullopt);
  settings->setCaptureHotkey(CaptureHotkey::optionSpace);
  settings->setCaptureHotkey(CaptureHotkey::controlOptionN);  // the same refusal again
  EXPECT_FALSE(s.appState().statusMessage());
}
