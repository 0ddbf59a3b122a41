/*
 * Checks the set of collapsed sidebar groups, its JSON form and its toggling. Toggling returns a
 * new value and leaves the original as it was.
 */
#include <gtest/gtest.h>

#include "core/vault/SidebarGroups.h"

TEST(SidebarGroups, JsonIsSortedAndTolerant) {
  EXPECT_EQ(SidebarGroups::fromJson(R"(["b","a","b"])").json(), R"(["a","b"])");
  EXPECT_EQ(SidebarGroups().json(), "[]");
  // One element that is not a string discards the whole list, just as broken JSON does.
  for (const char* bad : {R"([1])", R"({})", "", "[\"a\""})
    EXPECT_EQ(SidebarGroups::fromJson(bad), SidebarGroups()) << bad;
  // Code-point order: a private-use character sorts before a supplementary one.
  EXPECT_EQ(SidebarGroups({"\U0001F600", "\uE000"}).json(), "[\"\uE000\",\"\U0001F600\"]");
}

TEST(SidebarGroups, TogglesIds) {
  const SidebarGroups start({"type:retainer"});
  const SidebarGroups once = start.toggling(SidebarGroups::files);
  EXPECT_TRUE(once.isCollapsed("files"));
  EXPECT_EQ(once.toggling("files"), start);
  EXPECT_EQ(SidebarGroups::projectGroupId("retainer"), "type:retainer");
  EXPECT_TRUE(start.isCollapsed(SidebarGroups::projectGroupId("retainer")));
  EXPECT_FALSE(start.isCollapsed(SidebarGroups::tools));
  // Ids match by canonical equivalence, so composed and decomposed ü are the same group.
  EXPECT_TRUE(SidebarGroups({"type:\u00fc"}).isCollapsed("type:u\u0308"));
}
