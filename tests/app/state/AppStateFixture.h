#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/settings/AppSettings.h"
#include "app/state/AppState.h"
#include "core/vault/DailyReset.h"
#include "core/vault/LibraryLayout.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition() && !deadline.hasExpired()) QTest::qWait(20);
  return condition();
}

// An application state over a temporary vault, with its own settings, preference store,
// state file and home folder.
class AppStateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    defaults = std::make_unique<UserDefaults>(aux.path() + "/defaults.json");
    settings = std::make_unique<AppSettings>(*defaults, secrets,
                                             AppSettings::Environment{aux.path(), {}, {}});
    env.insert("VELLASTRO_STATE", stateFile());
    env.insert("VELLASTRO_VAULT", vault.root());
    useLibrary();
  }

  // Writes a UTF-8 note into the vault the way another program would.
  QString put(const QString& relative, const QString& text) const {
    return vault.write(relative, text);
  }
  QString home() const { return aux.path(); }
  QString stateFile() const { return aux.path() + "/support/state.json"; }

  // The structured library in the vault folder.
  void useLibrary() {
    LibraryLayout::writeMarker(vault.root());
    useFolders(vault.root());
  }
  void useFolders(const QString& root, bool onboarded = true) {
    settings->setStorageSystem(StorageSystem::folder);
    settings->setFolderRootPath(root);
    settings->setHasCompletedOnboarding(onboarded);
  }
  void useVault(const QString& root) {
    settings->setStorageSystem(StorageSystem::vault);
    settings->setVaultPathOverride(root);
  }
  void writeStore(const AppStateStore& store) const { store.save(stateFile()); }
  AppStateStore storedStore() const { return AppStateStore::load(stateFile()); }

  AppState::Options options() {
    AppState::Options o;
    o.settings = settings.get();
    o.defaults = defaults.get();
    o.environment = env;
    o.home = home();
    o.now = clock.clock();
    return o;
  }
  AppState& start() {
    state.reset();
    state = std::make_unique<AppState>(options());
    return *state;
  }
  VaultConfig configNow() const { return AppState::makeConfig(*settings, env, home()); }

  // Waits for the index build that the start-up reload scheduled.
  void waitForIndex(AppState& s, qint64 version = 1) {
    // A loaded machine builds slowly at low priority: a long deadline, checked often.
    QDeadlineTimer deadline(60000);
    while (s.indexVersion() < version && !deadline.hasExpired())
      QTest::qWait(20);
    ASSERT_GE(s.indexVersion(), version);
  }

  static QStringList slugs(const QList<Project>& projects) {
    QStringList out;
    for (const Project& p : projects) out.append(p.slug);
    return out;
  }

  testing_support::TempVault vault;
  QTemporaryDir aux;
  MemorySecretStore secrets;
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppSettings> settings;
  QMap<QString, QString> env;
  testing_support::FixedClock clock{testing_support::local(2025, 3, 10, 9)};
  std::unique_ptr<AppState> state;
};
