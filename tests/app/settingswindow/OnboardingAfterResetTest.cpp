// After damaged settings were reset, the onboarding offers the library that is still there
// instead of quietly moving the user to an empty default.

#include <QDir>

#include "app/settingswindow/OnboardingView.h"
#include "app/shell/MainWindowView.h"
#include "tests/app/settingswindow/SettingsWindowFixture.h"

namespace {

using Choice = OnboardingView::StorageChoice;

// Replaces the fixture's settings with ones read from a prepared file, so each case begins like a
// fresh program start.
class OnboardingAfterResetTest : public SettingsWindowFixture {
 protected:
  // A new start over this settings file.
  void restart(const QByteArray& file) {
    // Torn down from user to used: the services work on the settings, and the settings were built
    // on *defaults.
    services.reset();
    settings.reset();
    defaults.reset();
    // The wildcard also takes files whose names merely begin with defaults.json, so nothing an
    // earlier case left beside it can influence the next.
    for (const QString& kept : QDir(aux.path()).entryList({"defaults.json*"}))
      QFile::remove(aux.path() + "/" + kept);
    QFile f(aux.path() + "/defaults.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    defaults = std::make_unique<UserDefaults>(aux.path() + "/defaults.json");
    settings = std::make_unique<AppSettings>(*defaults, secrets,
                                             AppSettings::Environment{aux.path(), {}, {}});
  }
  // Gives one entry without braces or comma; the caller adds those and can leave the object open
  // to damage the file. The value goes in unescaped, so it must hold no quotes or backslashes.
  static QByteArray stored(const QString& key, const QString& value) {
    return "\"" + key.toUtf8() + "\": {\"t\": \"string\", \"v\": \"" + value.toUtf8() + "\"}";
  }
};

}  // namespace

TEST_F(OnboardingAfterResetTest, TheStorageStepSelectsALibraryThatIsStillThere) {
  const QString mine = vault.mkdir("Meine Notizen");
  const QString otherVault = vault.mkdir("Vault");
  const QString gone = vault.path("Weg");
  struct Case {
    const char* name;
    QByteArray file;      // the settings file at start
    bool defaultLibrary;  // ~/Documents/Tamblix exists
    Choice choice;
    std::optional<QString> custom;
    std::optional<QString> vaultPath;
  };
  // The first four files break off or are no JSON, yet entries before the break are complete and
  // can still be recovered. The last is valid and empty: nothing was reset, so the detected vault
  // wins although the default library exists.
  const QList<Case> cases{
      {"kept folder", "{" + stored("folderRootPath", mine) + ", \"x\": ", true,
       Choice::customFolder, mine, std::nullopt},
      {"kept vault",
       "{" + stored("storageSystem", "vault") + ", " + stored("vaultPathOverride", otherVault) +
           ",",
       false, Choice::vault, std::nullopt, otherVault},
      {"default library beats the detected vault", "{ garbage", true, Choice::defaultFolder,
       std::nullopt, std::nullopt},
      {"nothing found", "{" + stored("folderRootPath", gone) + ",", false, Choice::vault,
       std::nullopt, std::nullopt},
      {"no reset", "{}", true, Choice::vault, std::nullopt, std::nullopt},
  };
  // A vault at the standard place: without a found library the sheet starts with it.
  ASSERT_TRUE(QDir().mkpath(home() + "/root/vault/scripts"));
  // Left empty, so detection here rests on the file being there, not on its content.
  QFile map(home() + "/root/vault/scripts/project-map.json");
  ASSERT_TRUE(map.open(QIODevice::WriteOnly));
  map.close();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The home folder outlives a case, so a default library from the one before has to go.
    QDir(home() + "/Documents").removeRecursively();
    if (c.defaultLibrary) {
      ASSERT_TRUE(QDir().mkpath(home() + "/Documents/Tamblix"));
    }
    // restart() drops the services, so they must be started again before the sheet can use them.
    restart(c.file);
    startServices(shellServices());
    OnboardingView sheet(*services, OnboardingView::storageStep);
    EXPECT_EQ(sheet.storageChoice(), c.choice);
    EXPECT_EQ(sheet.customFolderPath(), c.custom);
    // Only a case that names a vault checks its path, while the custom folder is compared each
    // time and nullopt there means none.
    if (c.vaultPath) {
      EXPECT_EQ(sheet.vaultPath(), c.vaultPath);
    }
  }
}

TEST_F(OnboardingAfterResetTest, AnUnreadableSettingsFileIsNoFirstStart) {
  // restart() cannot serve here because it writes a readable file. The old file goes first, as a
  // folder cannot take a name still in use.
  settings.reset();
  defaults.reset();
  QFile::remove(aux.path() + "/defaults.json");
  // A folder in its place cannot be read, whoever runs the test.
  ASSERT_TRUE(QDir().mkpath(aux.path() + "/defaults.json"));
  defaults = std::make_unique<UserDefaults>(aux.path() + "/defaults.json");
  settings = std::make_unique<AppSettings>(*defaults, secrets,
                                           AppSettings::Environment{aux.path(), {}, {}});
  startServices(shellServices());
  EXPECT_TRUE(
      startMessage.value_or("").startsWith("Einstellungen können nicht gespeichert werden: "))
      << startMessage.value_or("").toStdString();
  MainWindowView window(*services);
  ShellPlugins::installViews(window);
  window.show();
  QApplication::processEvents();
  // The completed flag could not be read either, so its absence alone must not open the
  // onboarding.
  EXPECT_FALSE(window.onboardingSheet());
}
