/*
 * Checks that a target counts as a tool only when its first string starts with "tool/", which also
 * decides selectionRaw's prefix.
 */
#include <gtest/gtest.h>

#include "app/state/TerminalTarget.h"

TEST(TerminalTarget, SelectionOfItsPage) {
  EXPECT_EQ((TerminalTarget{"tool/uhr", "Uhr", "/v/Werkzeuge/uhr"}.selectionRaw()), "t:uhr");
  EXPECT_EQ((TerminalTarget{"kunden/tool/x", "X", "/v/x"}.selectionRaw()), "p:kunden/tool/x");
  EXPECT_TRUE((TerminalTarget{"tool/", "", ""}.isTool()));
  EXPECT_FALSE((TerminalTarget{"tools", "", ""}.isTool()));
}
