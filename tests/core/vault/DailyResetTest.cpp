#include <gtest/gtest.h>

#include <QDir>

#include "core/vault/DailyReset.h"
#include "core/vault/TodoRepository.h"
#include "tests/support/TestSupport.h"

using testing_support::local;

TEST(AppStateStore, LoadFallsBackToTheEmptyStore) {
  testing_support::TempVault vault;
  const AppStateStore empty;
  EXPECT_EQ(AppStateStore::load(vault.path("missing.json")), empty);
  // Decoding is all or nothing: one field of the wrong type empties the whole store, even when
  // hiddenSlugs beside it is fine. Null counts as absent and unknown keys are ignored. A skip
  // count must be a whole number, so 1.5 is refused, and a custom project without vaultDir is
  // refused too.
  struct Case {
    QByteArray json;
    AppStateStore store;
  } cases[] = {
      {"{}", empty},
      {R"({"lastResetDay":null,"skipCounts":null,"customProjects":null,"hiddenSlugs":null,"x":1})",
       empty},
      {R"({"hiddenSlugs":["a"]})", AppStateStore{std::nullopt, {}, {}, {"a"}}},
      {R"({"lastResetDay":20240101,"hiddenSlugs":["a"]})", empty},
      {R"({"skipCounts":[],"hiddenSlugs":["a"]})", empty},
      {R"({"skipCounts":{"p|a":1.5}})", empty},
      {R"({"customProjects":[{"name":"A","slug":"a","type":"custom"}]})", empty},
      {R"({"hiddenSlugs":["a",2]})", empty},
      {"[]", empty},
      {"not json", empty},
  };
  for (const auto& c : cases) {
    vault.write("state.json", c.json);
    EXPECT_EQ(AppStateStore::load(vault.path("state.json")), c.store) << c.json.constData();
  }
}

TEST(AppStateStore, SavesCompactJsonAndReadsItBack) {
  testing_support::TempVault vault;
  // Neither folder exists yet, so save has to create the missing parents.
  const QString path = vault.path("deep/er/state.json");
  const AppStateStore store{
      "2024-03-15",
      {{"haus|call Anna", 3}, {"x|y", 12}},
      {Project{"Mein Projekt", "mein-projekt", "custom", "Projects/Mein Projekt", std::nullopt}},
      {"alt", "weg"}};
  store.save(path);
  // Keys come out in alphabetical order without spaces, and the project's unset last field is left
  // out instead of being written as null.
  EXPECT_EQ(vault.read("deep/er/state.json"),
            R"({"customProjects":[{"name":"Mein Projekt","slug":"mein-projekt","type":"custom",)"
            R"("vaultDir":"Projects/Mein Projekt"}],"hiddenSlugs":["alt","weg"],)"
            R"("lastResetDay":"2024-03-15","skipCounts":{"haus|call Anna":3,"x|y":12}})");
  EXPECT_EQ(AppStateStore::load(path), store);

  AppStateStore noDay = store;
  noDay.lastResetDay.reset();
  noDay.skipCounts.clear();
  noDay.customProjects.clear();
  noDay.save(path);
  // An unset day drops its key, while empty lists and maps are still written.
  EXPECT_EQ(vault.read("deep/er/state.json"),
            R"({"customProjects":[],"hiddenSlugs":["alt","weg"],"skipCounts":{}})");
  EXPECT_EQ(AppStateStore::load(path), noDay);
}

TEST(AppStateStore, UndecodableFileIsKeptAsideBeforeItIsReplaced) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  testing_support::TempVault vault;
  testing_support::FixedClock clock(local(2024, 3, 15, 8));
  // This is valid JSON with a wrongly typed day, so it counts as damaged just like text that does
  // not parse.
  const QByteArray damaged = R"({"lastResetDay":1,"customProjects":[{"name":"Mine"}]})";
  const QString path = vault.write("state.json", damaged);
  const AppStateStore loaded = AppStateStore::load(path);
  EXPECT_EQ(loaded, AppStateStore{});

  // The loaded store equals an empty one and gives no sign of the damage. Save itself must
  // therefore look at the file it is about to replace and copy it aside; otherwise this edit would
  // wipe out the user's projects.
  AppStateStore next = loaded;
  next.hiddenSlugs = {"a"};
  next.save(path, clock.clock());
  EXPECT_EQ(vault.read("state.json.corrupt-2024-03-15"), damaged);
  EXPECT_EQ(AppStateStore::load(path), next);

  // A second damaged file on the same day gets its own name; a good file is not kept.
  vault.write("state.json", QByteArray("{oops"));
  next.save(path, clock.clock());
  EXPECT_EQ(vault.read("state.json.corrupt-2024-03-15-2"), "{oops");
  next.save(path, clock.clock());
  // The three files are state.json and the two copies. The last save replaced a readable file and
  // so added none.
  EXPECT_EQ(QDir(vault.root()).entryList(QDir::Files).size(), 3);
}

namespace {

class DailyResetTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, and project and repo both use vault,
  // so vault must stay above them.
  testing_support::ScopedTimeZone tz{"Europe/Berlin"};
  testing_support::TempVault vault;
  Project project{"Haus", "haus", "folder", "", vault.path("Haus")};
  TodoRepository repo{vault.config(StorageLayout::libraryFlat)};
  const QByteArray burning = "## Offen\n- [ ] 🔥 hot ➕ 2024-01-01\n";
  const QByteArray calm = "## Offen\n- [ ] hot ➕ 2024-01-01\n";

  // The skip count and hidden slug are there to show, in whole-store comparisons, that a reset
  // changes nothing but the day.
  AppStateStore withDay(std::optional<QString> day) const {
    return AppStateStore{std::move(day), {{"haus|hot", 2}}, {}, {"x"}};
  }
};

}  // namespace

TEST_F(DailyResetTest, SameDayTouchesNothing) {
  vault.write("Haus/Todos.md", burning);
  const AppStateStore state = withDay("2024-03-15");
  EXPECT_EQ(DailyReset::runIfNeeded(state, repo, {project}, local(2024, 3, 15, 23, 59)), state);
  EXPECT_EQ(vault.read("Haus/Todos.md"), burning);
}

TEST_F(DailyResetTest, OtherDaysStripTheFlames) {
  // The stored day is compared for equality, not order: no day, an earlier one, a later one and
  // text that is no date all lead to a reset.
  for (const std::optional<QString>& day :
       {std::optional<QString>(), std::optional<QString>("2024-03-14"),
        std::optional<QString>("2024-03-16"), std::optional<QString>("soon")}) {
    // The previous pass stripped the flame, so each pass needs the burning file again.
    vault.write("Haus/Todos.md", burning);
    AppStateStore expected = withDay("2024-03-15");
    EXPECT_EQ(DailyReset::runIfNeeded(withDay(day), repo, {project}, local(2024, 3, 15, 0, 0)),
              expected);
    EXPECT_EQ(vault.read("Haus/Todos.md"), calm);
  }
}

TEST_F(DailyResetTest, TheDayTurnsAtLocalMidnight) {
  // East of Greenwich: just after local midnight, universal time is still on the old day.
  {
    testing_support::ScopedTimeZone berlin("Europe/Berlin");
    const QDateTime justAfter = local(2024, 3, 1, 0, 5);
    // Guards the premise: 00:05 in Berlin is 23:05 UTC on 29 February. A reset that used the UTC
    // day would find it equal to the stored day and do nothing.
    ASSERT_EQ(justAfter.toUTC().date(), QDate(2024, 2, 29));
    vault.write("Haus/Todos.md", burning);
    const AppStateStore march =
        DailyReset::runIfNeeded(withDay("2024-02-29"), repo, {project}, justAfter);
    EXPECT_EQ(march.lastResetDay, "2024-03-01");
    EXPECT_EQ(vault.read("Haus/Todos.md"), calm);
  }
  // West of Greenwich: late in the evening, universal time is already on the next day.
  {
    testing_support::ScopedTimeZone newYork("America/New_York");
    const QDateTime lateEvening = local(2024, 12, 31, 22, 0);
    // 22:00 in New York is 03:00 UTC on 1 January, so the UTC day would strip the flames two hours
    // early.
    ASSERT_EQ(lateEvening.toUTC().date(), QDate(2025, 1, 1));
    vault.write("Haus/Todos.md", burning);
    const AppStateStore state = withDay("2024-12-31");
    EXPECT_EQ(DailyReset::runIfNeeded(state, repo, {project}, lateEvening), state);
    EXPECT_EQ(vault.read("Haus/Todos.md"), burning);
    // 7200 seconds later it is exactly local midnight, which already belongs to the new day.
    EXPECT_EQ(
        DailyReset::runIfNeeded(state, repo, {project}, lateEvening.addSecs(7200)).lastResetDay,
        "2025-01-01");
    EXPECT_EQ(vault.read("Haus/Todos.md"), calm);
  }
}
