/*
 * Checks how a board page gets its shown name from the settings and its file from the vault
 * config, two sources that do not affect each other.
 */
#include <gtest/gtest.h>

#include "app/settings/AppSettings.h"
#include "app/settings/BoardPage.h"
#include "core/vault/VaultConfig.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

TEST(BoardPage, NamesComeFromTheSettingsTrimmedWithABuiltInFallback) {
  testing_support::TempVault dir;
  UserDefaults defaults(dir.path("defaults.json"));
  MemorySecretStore secrets;
  AppSettings s(defaults, secrets, {dir.path("home"), {}, [](const QString&) { return false; }});
  EXPECT_EQ(BoardPages::name(BoardPage::privat, s), "Privat");
  // A tab in front and a no-break space behind both go, so trimming covers more than plain blanks.
  s.setPrivatePageName(QString::fromUtf8(" \tZuhause\u00A0"));
  EXPECT_EQ(BoardPages::name(BoardPage::privat, s), "Zuhause");
  // Nothing is left after trimming, so the built-in name steps in.
  s.setWorkPageName("  \t ");
  EXPECT_EQ(BoardPages::name(BoardPage::work, s), "Arbeit");
  // A line break is not trimmed.
  s.setWorkPageName("Job\n");
  EXPECT_EQ(BoardPages::name(BoardPage::work, s), "Job\n");
}

TEST(BoardPage, FilesLieBesideTheMainPadWhateverTheirNames) {
  VaultConfig config;
  config.mainPad = "/p/Seiten/Main.md";
  // The file name is fixed and url() takes no settings, so renaming a page cannot move its file.
  EXPECT_EQ(BoardPages::url(BoardPage::work, config), "/p/Seiten/Arbeit.md");
  EXPECT_EQ(BoardPages::url(BoardPage::privat, config), "/p/Seiten/Privat.md");
  // The raw value differs from the enumerator's spelling, and reading it back is case-sensitive.
  EXPECT_EQ(toRaw(BoardPage::privat), "private");
  EXPECT_EQ(fromRaw<BoardPage>("work"), BoardPage::work);
  EXPECT_FALSE(fromRaw<BoardPage>("Work"));
}
