/*
 * Checks what a Project derives from its slug and how it travels through JSON. Hierarchy is read
 * from the slashes in the slug alone, not from the folder path. Writing and reading must give back
 * an equal value, with or without a folder path.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/vault/Project.h"

namespace {

// Text that does not parse would yield an empty object here, not a failure.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

}  // namespace

TEST(Project, ParentAndDepthReadTheSlug) {
  const Project nested{"C", "a/b/c", "folder", "", "/v/A/B/C"};
  EXPECT_EQ(nested.parentSlug(), "a/b");
  EXPECT_EQ(nested.folderDepth(), 2);
  const Project top{"A", "a", "one-timer", "Projects/A", std::nullopt};
  EXPECT_EQ(top.parentSlug(), std::nullopt);
  EXPECT_EQ(top.folderDepth(), 0);
  EXPECT_EQ(top.id(), "a");
}

TEST(Project, JsonRoundTripAndTolerantReading) {
  const Project map{"Haus", "haus", "custom", "Projects/Haus", std::nullopt};
  const Project folder{"Garten", "garten", "folder", "", "/v/Garten"};
  EXPECT_FALSE(map.toJson().contains("folderPath"));
  EXPECT_EQ(Project::fromJson(map.toJson()), map);
  EXPECT_EQ(Project::fromJson(folder.toJson()), folder);

  // A null folderPath counts as absent and unknown keys are ignored.
  EXPECT_EQ(Project::fromJson(json(R"({"name":"A","slug":"a","type":"t","vaultDir":"d",)"
                                   R"("folderPath":null,"extra":1})")),
            (Project{"A", "a", "t", "d", std::nullopt}));
  // A missing name or a value of the wrong type makes the whole object unreadable, without falling
  // back to defaults.
  for (const char* bad : {R"({"slug":"a","type":"t","vaultDir":"d"})",
                          R"({"name":"A","slug":"a","type":"t","vaultDir":3})",
                          R"({"name":"A","slug":"a","type":"t","vaultDir":"d","folderPath":1})"})
    EXPECT_EQ(Project::fromJson(json(bad)), std::nullopt) << bad;
}
