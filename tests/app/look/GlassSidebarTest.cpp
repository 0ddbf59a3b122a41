/*
 * Checks sidebar and window button geometry as plain values, with no window on screen. The static
 * functions share state: a width and centring set by one update are read back by the getters until
 * the next.
 */
#include <gtest/gtest.h>

#include "app/look/GlassSidebar.h"

TEST(SidebarGlass, ShotsModeIsFlatUnlessGlassIsAsked) {
  EXPECT_FALSE(SidebarGlass::flatForShots(false, false));
  EXPECT_TRUE(SidebarGlass::flatForShots(true, false));
  EXPECT_FALSE(SidebarGlass::flatForShots(true, true));
  EXPECT_FALSE(SidebarGlass::flatForShots(false, true));
  // There is no glass material here, so the flat sidebar always applies.
  EXPECT_FALSE(SidebarGlass::isActive());
}

TEST(TrafficLights, KeepsWidthAndCentringWithoutGlass) {
  // A null window must not keep the following updates from being stored.
  TrafficLights::moveIntoSidebar(nullptr);
  TrafficLights::update(88, true);
  EXPECT_EQ(TrafficLights::sidebarWidth(), 88);
  EXPECT_TRUE(TrafficLights::centered());
  TrafficLights::update(270, false);
  EXPECT_EQ(TrafficLights::sidebarWidth(), 270);
  EXPECT_FALSE(TrafficLights::centered());
}

TEST(TrafficLights, LeadingEdgeOfTheButtonGroup) {
  EXPECT_EQ(TrafficLights::leadingX(88, true, 54), 25);
  // A width of 40 is less than the 54 passed last, yet the edge stays at 8 instead of turning
  // negative.
  EXPECT_EQ(TrafficLights::leadingX(40, true, 54), 8);
  EXPECT_EQ(TrafficLights::leadingX(270, false, 54), 20);
}
