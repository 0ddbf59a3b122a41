/*
 * Checks how the settings store loads its global and local sets from the saved defaults and writes
 * them back. Each set has its own key and its own fallback for an entry that cannot be used. An
 * assignment reaches the defaults even when nothing changed, while the change signals fire only if
 * the value in memory differs.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/graph/GraphSettingsStore.h"
#include "platform/UserDefaults.h"

namespace {

class GraphSettingsStoreTest : public ::testing::Test {
 protected:
  // Made on first use and then shared, so a test seeds, builds its store and inspects the entries
  // through one object.
  UserDefaults& defaults() {
    if (!m_defaults) m_defaults = std::make_unique<UserDefaults>(m_dir.path() + "/defaults.json");
    return *m_defaults;
  }
  // A store made after the given values were saved.
  std::unique_ptr<GraphSettingsStore> storeWith(const QVariant& global, const QVariant& local) {
    // An invalid QVariant, passed as {}, leaves the key unset.
    if (global.isValid()) defaults().setValue(GraphSettingsStore::globalKey, global);
    if (local.isValid()) defaults().setValue(GraphSettingsStore::localKey, local);
    return std::make_unique<GraphSettingsStore>(defaults());
  }

 private:
  QTemporaryDir m_dir;
  // Declared after the directory, so it is destroyed first, while its folder still exists.
  std::unique_ptr<UserDefaults> m_defaults;
};

}  // namespace

TEST_F(GraphSettingsStoreTest, ReadsEachSetTolerantly) {
  const GraphSettings& global = GraphSettings::defaultGlobal();
  const GraphSettings& local = GraphSettings::defaultLocal();
  GraphSettings custom = local;
  custom.depth = 3;
  custom.groups = {GraphGroup::make("#a", "FF0000")};
  struct Case {
    const char* name;
    QVariant global, local;
    GraphSettings expectGlobal, expectLocal;
  };
  // An entry of the wrong type, or with a field of the wrong type, is dropped whole in favour of
  // the set's own default.
  const Case cases[] = {
      {"nothing saved", {}, {}, global, local},
      // A missing key takes the whole-vault default, also in the local set.
      {"{} under both keys", QByteArray("{}"), QByteArray("{}"), global, global},
      {"a text instead of data", QString("{}"), QString("{}"), global, local},
      {"depth as text", QByteArray(R"({"depth":"2"})"), QByteArray(R"({"depth":"2"})"), global,
       local},
      {"valid data", *custom.toJson(), *custom.toJson(), custom, custom},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps entries of the one before from filling a key left unset.
    QTemporaryDir dir;
    UserDefaults d(dir.path() + "/defaults.json");
    if (c.global.isValid()) d.setValue(GraphSettingsStore::globalKey, c.global);
    if (c.local.isValid()) d.setValue(GraphSettingsStore::localKey, c.local);
    GraphSettingsStore store(d);
    EXPECT_EQ(store.global(), c.expectGlobal) << c.name;
    EXPECT_EQ(store.local(), c.expectLocal) << c.name;
  }
}

TEST_F(GraphSettingsStoreTest, EveryAssignmentSavesOnlyChangesNotify) {
  auto store = storeWith(QString("not data"), {});
  QSignalSpy globalSpy(store.get(), &GraphSettingsStore::globalChanged);
  QSignalSpy localSpy(store.get(), &GraphSettingsStore::localChanged);
  // Attached after storeWith() has saved its text, so that write is not counted.
  QSignalSpy writes(&defaults(), &UserDefaults::changed);

  // Equal to the value in memory: no notification, yet the unreadable text is replaced.
  store->setGlobal(GraphSettings::defaultGlobal());
  EXPECT_EQ(globalSpy.count(), 0);
  EXPECT_EQ(defaults().data(GraphSettingsStore::globalKey),
            GraphSettings::defaultGlobal().toJson());

  // A slider moving through ten positions writes ten times.
  GraphSettings s = store->local();
  for (int i = 1; i <= 10; ++i) {
    // Runs from 1.1 to 2.0, a new value each time, so each assignment must also notify.
    s.nodeSize = 1 + i / 10.0;
    store->setLocal(s);
  }
  EXPECT_EQ(localSpy.count(), 10);
  // One global write plus ten local ones.
  EXPECT_EQ(writes.count(), 11);
  EXPECT_EQ(GraphSettingsStore(defaults()).local(), s);
  EXPECT_EQ(globalSpy.count(), 0);

  // Behind the store's back the entry changes; an equal assignment writes it again.
  defaults().setValue(GraphSettingsStore::localKey, QByteArray("[]"));
  // The store still holds s in memory and has nothing to announce, but skipping the save would
  // leave [] in place.
  store->setLocal(s);
  EXPECT_EQ(localSpy.count(), 10);
  EXPECT_EQ(defaults().data(GraphSettingsStore::localKey), s.toJson());
}
