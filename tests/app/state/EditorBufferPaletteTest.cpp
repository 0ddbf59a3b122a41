/*
 * Pins down when two small state objects react. EditorBuffer signals only a text that differs, and
 * PaletteState counts openings and brings the main window up through a callback.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/state/EditorBuffer.h"
#include "app/state/PaletteState.h"

TEST(EditorBuffer, UnchangedTextDoesNotNotify) {
  EditorBuffer b("/v/a.md", "x");
  QSignalSpy spy(&b, &EditorBuffer::textChanged);
  b.setText("x");
  EXPECT_EQ(spy.count(), 0);
  b.setText("y");
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(b.onFlush);
}

TEST(PaletteState, ToggleAndShow) {
  PaletteState p;
  int raised = 0;
  p.showMainWindow = [&] { ++raised; };
  p.toggle(PaletteMode::switcher);
  EXPECT_TRUE(p.isPresented());
  EXPECT_EQ(p.openToken(), 1);
  p.show(PaletteMode::switcher, "abc");
  EXPECT_EQ(p.query(), "abc");
  EXPECT_EQ(p.openToken(), 2);
  p.toggle(PaletteMode::commands);  // another mode: switches and clears the query
  EXPECT_TRUE(p.isPresented());
  EXPECT_EQ(p.mode(), PaletteMode::commands);
  EXPECT_EQ(p.query(), "");
  p.toggle(PaletteMode::commands);  // same mode: closes
  EXPECT_FALSE(p.isPresented());
  // Four calls, but closing neither advances the token nor raises the window: only open, show and
  // switch count, which gives 3 for both.
  EXPECT_EQ(p.openToken(), 3);
  EXPECT_EQ(raised, 3);
}
