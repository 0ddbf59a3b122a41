/*
 * Pins down the short badge text of a project name and the colour slot derived from it. A capital
 * after a small letter starts a new word, as does a separator, and a name of one word gives its
 * first two letters.
 */
#include <gtest/gtest.h>

#include "core/vault/ProjectBadge.h"

TEST(ProjectBadge, Abbreviations) {
  struct Case {
    const char* name;
    const char* badge;
  } cases[] = {
      {"", "?"},
      {"!!", "?"},
      {"Haus & Hof", "HH"},
      {"haus-hof", "HH"},
      {"haus_hof", "HH"},
      {"Marketing 2025", "M2"},
      {"MyProject", "MP"},
      {"NASA", "NA"},
      {"project", "Pr"},
      {"Project", "Pr"},
      {"iPhone", "Ip"},
      {"x", "X"},
      {"élan vital", "ÉV"},
      {"e\u0301lan", "E\u0301l"},
      {"ß", "SS"},
      {"7", "7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProjectBadge::abbreviation(QString::fromUtf8(c.name)), QString::fromUtf8(c.badge))
        << c.name;
}

TEST(ProjectBadge, ColourSlotIsAStableCaseBlindHash) {
  EXPECT_EQ(ProjectBadge::colorIndex("Haus", 0), 0);
  EXPECT_EQ(ProjectBadge::colorIndex("Haus", -3), 0);
  EXPECT_EQ(ProjectBadge::colorIndex("Haus", 8), ProjectBadge::colorIndex("HAUS", 8));
  // An empty name leaves the FNV-1a start value unchanged, and 2166136261 modulo 8 is 5.
  EXPECT_EQ(ProjectBadge::colorIndex("", 8), int(2166136261u % 8));
  EXPECT_EQ(ProjectBadge::colorIndex("", 8), 5);
  // FNV-1a of "a": 0xe40c292c.
  EXPECT_EQ(ProjectBadge::colorIndex("A", 1000), int(0xe40c292cu % 1000));
}
