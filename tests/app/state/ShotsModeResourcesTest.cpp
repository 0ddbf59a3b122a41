/*
 * Covers two lookups without side effects: the output folder that VELLASTRO_SHOTS selects, and the
 * resource paths that AppResources finds for a name and extension. In both, an empty optional
 * means there is no result.
 */
#include <gtest/gtest.h>

#include "app/look/AppResources.h"
#include "app/settings/ShotsMode.h"
#include "tests/support/TestSupport.h"

TEST(ShotsMode, TheVariableSwitchesTheModeAndNamesTheFolder) {
  // Relative values are resolved against the working folder and then tidied: with "/arbeit",
  // "../x" becomes "/x", and a trailing slash is dropped. An absent variable means the mode is
  // off.
  const struct {
    std::optional<QString> value;
    std::optional<QString> dir;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", "/arbeit/shots"},  // present but empty: on, "shots" in the working folder
      {"shots", "/arbeit/shots"},
      {"/tmp/bilder/", "/tmp/bilder"},
      {"../x", "/x"},
  };
  for (const auto& c : cases) {
    QMap<QString, QString> env{{"HOME", "/root"}};
    if (c.value) env.insert("VELLASTRO_SHOTS", *c.value);
    EXPECT_EQ(ShotsMode::outputDir(env, "/arbeit"), c.dir)
        << c.value.value_or("(unset)").toStdString();
  }
}

TEST(AppResources, FindsCompiledResourcesAndNothingElse) {
  ASSERT_TRUE(AppResources::bundle());
  EXPECT_EQ(AppResources::url("app-icon", "svg"), ":/app/app-icon.svg");
  EXPECT_EQ(AppResources::url("AppIcon-dark", "svg"), ":/icons/AppIcon-dark.svg");
  EXPECT_EQ(AppResources::url("MenuBarIcon", "png"), ":/app/MenuBarIcon.png");
  EXPECT_EQ(AppResources::url("MenuBarIcon@2x", "png"), ":/app/MenuBarIcon@2x.png");
  // An empty name, a path that climbs out with "..", and a name that already carries its extension
  // must all find nothing.
  for (const QString name : {"Fehlt", "", "../app/app-icon", "AppIcon-dark.svg"})
    EXPECT_FALSE(AppResources::url(name, "svg")) << name.toStdString();
  // Without any resource folder, every lookup gives none.
  EXPECT_FALSE(AppResources::url("app-icon", "svg", {":/nirgends"}));
}
