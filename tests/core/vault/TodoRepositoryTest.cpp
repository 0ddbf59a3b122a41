#include <gtest/gtest.h>

#include <QFile>

#include "core/vault/TodoLineParser.h"
#include "core/vault/TodoRepository.h"
#include "tests/support/TestSupport.h"

using testing_support::local;

namespace {

// The head of a newly created file for the project Haus, up to the first section.
const QByteArray kHead =
    "---\ntags: [project/haus, type/todo]\n---\n# Haus — Todos\n\n"
    "> [[Haus]] · App: Vellastro · `- [ ]` offen · ➕ erstellt · ✅ erledigt\n\n";

class TodoRepositoryTest : public ::testing::Test {
 protected:
  // Members are built in this order: the zone must be set before the clock gets its local time,
  // and the repository needs both vault and clock.
  testing_support::ScopedTimeZone tz{"Europe/Berlin"};
  testing_support::TempVault vault;
  testing_support::FixedClock clock{local(2024, 3, 15, 9, 30)};
  Project project{"Haus", "haus", "folder", "", vault.path("Haus")};
  TodoRepository repo{vault.config(StorageLayout::libraryFlat), clock.clock()};

  QByteArray todos() const { return vault.read("Haus/Todos.md"); }
  QString writeTodos(const QByteArray& bytes) const { return vault.write("Haus/Todos.md", bytes); }
  Todo only(const QString& text) const {
    for (const Todo& t : repo.load(project))
      if (t.text == text) return t;
    ADD_FAILURE() << "no todo " << text.toStdString();
    return {};
  }
};

}  // namespace

TEST_F(TodoRepositoryTest, LoadStampsOpenTodosWithoutCreatedDate) {
  const QByteArray before =
      "# T\n## Offen\n  - [ ] fresh\n- [ ] dated ➕ 2024-01-02\n- [x] old done\n- [ ]x\n"
      "## Erledigt\n";
  const QString path = writeTodos(before);
  const QList<Todo> loaded = repo.load(project);
  ASSERT_EQ(loaded.size(), 3);
  EXPECT_EQ(loaded[0].text, "fresh");
  // In memory the stamp is the exact time of the clock, while the file only receives the day.
  EXPECT_EQ(loaded[0].createdAt, clock.now());
  // Stamping serialises the line anew, which also removes its indent. The raw line must be the new
  // one, or later changes would not find it.
  EXPECT_EQ(loaded[0].rawLine, "- [ ] fresh ➕ 2024-03-15");
  EXPECT_EQ(loaded[0].projectSlug, "haus");
  EXPECT_EQ(loaded[0].projectName, "Haus");
  EXPECT_EQ(loaded[0].sourceFile, path);
  EXPECT_EQ(loaded[2].createdAt, std::nullopt);
  EXPECT_EQ(loaded[2].rawLine, "- [x] old done");
  const QByteArray after =
      "# T\n## Offen\n- [ ] fresh ➕ 2024-03-15\n- [ ] dated ➕ 2024-01-02\n- [x] old done\n"
      "- [ ]x\n## Erledigt\n";
  EXPECT_EQ(todos(), after);

  // A day later the stamps already exist, so the second load must not replace them with the new
  // date.
  clock.advanceSecs(86400);
  EXPECT_EQ(repo.load(project).size(), 3);
  EXPECT_EQ(todos(), after);
}

TEST_F(TodoRepositoryTest, MissingOrUnreadableFilesHaveNoTodos) {
  EXPECT_TRUE(repo.load(project).isEmpty());
  writeTodos("- [ ] a\n\xff\n");
  EXPECT_TRUE(repo.load(project).isEmpty());
  EXPECT_EQ(todos(), "- [ ] a\n\xff\n");

  Project other{"Garten", "garten", "folder", "", vault.path("Garten")};
  vault.write("Garten/Todos.md", QByteArray("- [ ] g ➕ 2024-01-01\n"));
  writeTodos("- [ ] h ➕ 2024-01-01\n");
  // The result follows the order of the projects passed in, not that of their names.
  const QList<Todo> all = repo.loadAll({other, project});
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0].projectSlug, "garten");
  EXPECT_EQ(all[1].projectSlug, "haus");
}

TEST_F(TodoRepositoryTest, AddCreatesTheFileFromTheTemplate) {
  EXPECT_EQ(repo.add("  \n first \n", project, true), std::nullopt);
  EXPECT_EQ(todos(), kHead + "## Offen\n- [ ] 🔥 first ➕ 2024-03-15\n\n## Erledigt\n");
  EXPECT_EQ(TodoRepository::fileTemplate(project),
            QString::fromUtf8(kHead + "## Offen\n\n## Erledigt\n"));

  EXPECT_EQ(repo.add("", project, false), std::nullopt);
  EXPECT_EQ(todos(), kHead +
                         "## Offen\n- [ ] ➕ 2024-03-15\n- [ ] 🔥 first ➕ 2024-03-15\n\n"
                         "## Erledigt\n");
}

// The heading is found as the end of a line, so "x ### Offen" matches and "## Offene Punkte" does
// not. If it is missing, the section is appended after a blank line; a last line without a break
// is ended first, which gives the empty text its two breaks.
TEST_F(TodoRepositoryTest, InsertFindsOrCreatesTheSection) {
  struct Case {
    QString text, result;
  } cases[] = {
      {"## Offen\n- [ ] b\n", "## Offen\nL\n- [ ] b\n"},
      {"x ### Offen\n", "x ### Offen\nL\n"},
      {"# T\n## Offen", "# T\n## Offen\nL\n"},
      {"# T\n", "# T\n\n## Offen\nL\n"},
      {"# T", "# T\n\n## Offen\nL\n"},
      {"", "\n\n## Offen\nL\n"},
      {"## Offene Punkte\n", "## Offene Punkte\n\n## Offen\nL\n"},
      {"## Offen\r\n- [ ] b\r\n", "## Offen\r\nL\n- [ ] b\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TodoRepository::insert("L", "## Offen", c.text), c.result) << c.text.toStdString();
  // The ending is passed in and not detected: without the last argument the new line ends in a
  // plain line feed, even below a heading with CRLF.
  EXPECT_EQ(TodoRepository::insert("L", "## Offen", "# T\r\n", "\r\n"),
            "# T\r\n\r\n## Offen\r\nL\r\n");
}

TEST_F(TodoRepositoryTest, AddNeverReplacesAFileItCannotRead) {
  // Treating the unreadable file as missing would replace it with the template, so add must fail
  // and leave the bytes alone.
  writeTodos("## Offen\n\xff\n");
  const auto error = repo.add("x", project, false);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, TodoRepositoryError::Kind::readFailed);
  EXPECT_EQ(error->message(), "Todos.md konnte nicht gelesen werden");
  EXPECT_EQ(todos(), "## Offen\n\xff\n");
}

TEST_F(TodoRepositoryTest, ToggleMovesBetweenSections) {
  writeTodos(
      "# T\n## Offen\n- [ ] 🔥 call ⏳ 2024-03-20 ➕ 2024-03-01\n- [ ] stay ➕ 2024-03-01\n"
      "\n## Erledigt\n- [x] older ➕ 2024-01-01 ✅ 2024-01-02");
  // Finishing clears the flame and the snooze, sets the completed date and moves the line to the
  // top of the other section.
  const auto doneResult = repo.toggleDone(only("call"));
  const Todo* done = std::get_if<Todo>(&doneResult);
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->done);
  EXPECT_FALSE(done->isBurning);
  EXPECT_FALSE(done->snoozedUntil);
  EXPECT_EQ(done->completedAt, clock.now());
  EXPECT_EQ(done->rawLine, "- [x] call ➕ 2024-03-01 ✅ 2024-03-15");
  EXPECT_EQ(todos(),
            "# T\n## Offen\n- [ ] stay ➕ 2024-03-01\n\n## Erledigt\n"
            "- [x] call ➕ 2024-03-01 ✅ 2024-03-15\n- [x] older ➕ 2024-01-01 ✅ 2024-01-02");

  // Reopening: the completed token goes, the flame does not come back. The last line has
  // no line feed, so only its text goes.
  const auto reopened = repo.toggleDone(only("older"));
  ASSERT_TRUE(std::holds_alternative<Todo>(reopened));
  EXPECT_EQ(std::get<Todo>(reopened).rawLine, "- [ ] older ➕ 2024-01-01");
  EXPECT_EQ(std::get<Todo>(repo.toggleDone(*done)).rawLine, "- [ ] call ➕ 2024-03-01");
  EXPECT_EQ(todos(),
            "# T\n## Offen\n- [ ] call ➕ 2024-03-01\n- [ ] older ➕ 2024-01-01\n"
            "- [ ] stay ➕ 2024-03-01\n\n## Erledigt\n");
}

TEST_F(TodoRepositoryTest, ToggleCreatesAMissingSection) {
  // The missing section is created at the end of the file, and the emptied one keeps its heading.
  writeTodos("## Offen\n- [ ] a ➕ 2024-03-01\n");
  ASSERT_TRUE(std::holds_alternative<Todo>(repo.toggleDone(only("a"))));
  EXPECT_EQ(todos(), "## Offen\n\n## Erledigt\n- [x] a ➕ 2024-03-01 ✅ 2024-03-15\n");
}

TEST_F(TodoRepositoryTest, UpdateRewritesTheLineInPlace) {
  writeTodos("## Offen\n- [ ] pay rent ➕ 2024-03-01 extra\n- [ ] pay rent ➕ 2024-03-01\n");
  const Todo shorter = repo.load(project)[1];
  // Setting done this way neither moves the line nor adds a completed date; only toggleDone does
  // that.
  const auto updated = repo.update(shorter, [](Todo& t) {
    t.text = "pay rent now";
    t.done = true;
  });
  ASSERT_TRUE(std::holds_alternative<Todo>(updated));
  EXPECT_EQ(std::get<Todo>(updated).rawLine, "- [x] pay rent now ➕ 2024-03-01");
  EXPECT_EQ(todos(),
            "## Offen\n- [ ] pay rent ➕ 2024-03-01 extra\n- [x] pay rent now ➕ 2024-03-01\n");
}

TEST_F(TodoRepositoryTest, StaleTodosFailWithLineNotFound) {
  writeTodos("## Offen\n- [ ] a ➕ 2024-03-01\n- [ ] b ➕ 2024-03-01\n");
  const Todo a = only("a");
  const Todo b = only("b");
  const QByteArray edited = "## Offen\n- [ ] a changed ➕ 2024-03-01\n- [ ] b ➕ 2024-03-01\n";
  writeTodos(edited);
  const TodoRepositoryError notFound{TodoRepositoryError::Kind::lineNotFound, a.sourceFile, {}};
  EXPECT_EQ(std::get<TodoRepositoryError>(repo.toggleDone(a)), notFound);
  EXPECT_EQ(std::get<TodoRepositoryError>(repo.update(a, [](Todo&) {})), notFound);
  EXPECT_EQ(repo.remove(a), notFound);
  // The three failed calls must not have written anything.
  EXPECT_EQ(todos(), edited);

  EXPECT_EQ(repo.remove(b), std::nullopt);
  EXPECT_EQ(todos(), "## Offen\n- [ ] a changed ➕ 2024-03-01\n");
}

TEST_F(TodoRepositoryTest, CrlfFilesKeepTheirLineEnds) {
  const QByteArray before =
      "# T\r\n## Offen\r\n- [ ] 🔥 a\r\n- [ ] b ➕ 2024-03-01\r\n\r\n## Erledigt\r\n";
  writeTodos(before);
  const QList<Todo> loaded = repo.load(project);
  ASSERT_EQ(loaded.size(), 2);
  EXPECT_EQ(loaded[0].text, "a");
  // The carriage return belongs to the raw line, because lines are split at the line feed alone.
  EXPECT_EQ(loaded[0].rawLine, "- [ ] 🔥 a ➕ 2024-03-15\r");
  EXPECT_EQ(todos(),
            "# T\r\n## Offen\r\n- [ ] 🔥 a ➕ 2024-03-15\r\n- [ ] b ➕ 2024-03-01\r\n"
            "\r\n## Erledigt\r\n");

  const auto updated = repo.update(loaded[1], [](Todo& t) { t.text = "bb"; });
  ASSERT_TRUE(std::holds_alternative<Todo>(updated));
  const auto toggled = repo.toggleDone(loaded[0]);
  ASSERT_TRUE(std::holds_alternative<Todo>(toggled));
  EXPECT_EQ(std::get<Todo>(toggled).rawLine, "- [x] a ➕ 2024-03-15 ✅ 2024-03-15\r");
  EXPECT_EQ(todos(),
            "# T\r\n## Offen\r\n- [ ] bb ➕ 2024-03-01\r\n\r\n## Erledigt\r\n"
            "- [x] a ➕ 2024-03-15 ✅ 2024-03-15\r\n");
  EXPECT_EQ(repo.remove(std::get<Todo>(toggled)), std::nullopt);
  // The new line takes over the ending used in the file, so no mixed endings arise.
  EXPECT_EQ(repo.add("c", project, false), std::nullopt);
  EXPECT_EQ(todos(),
            "# T\r\n## Offen\r\n- [ ] c ➕ 2024-03-15\r\n- [ ] bb ➕ 2024-03-01\r\n"
            "\r\n## Erledigt\r\n");
}

// The todo on the last line has no break of its own: the file's ending is used.
TEST_F(TodoRepositoryTest, TogglingTheLastLineOfACrlfFileKeepsCrlf) {
  writeTodos("## Offen\r\n- [ ] x ➕ 2024-03-01\r\n\r\n## Erledigt\r\n- [x] y ➕ 2024-03-01");
  const QList<Todo> loaded = repo.load(project);
  ASSERT_EQ(loaded.size(), 2);
  const auto reopened = repo.toggleDone(loaded[1]);
  ASSERT_TRUE(std::holds_alternative<Todo>(reopened));
  // The line had no carriage return before. It gets one because it now stands in mid-file, and the
  // raw line has to match that.
  EXPECT_EQ(std::get<Todo>(reopened).rawLine, "- [ ] y ➕ 2024-03-01\r");
  EXPECT_EQ(todos(),
            "## Offen\r\n- [ ] y ➕ 2024-03-01\r\n- [ ] x ➕ 2024-03-01\r\n\r\n"
            "## Erledigt\r\n");
}

TEST_F(TodoRepositoryTest, StripAllFlamesRewritesOnlyBurningLines) {
  const QByteArray calm = "- [ ] calm ➕ 2024-01-01\n";
  const QString calmPath = vault.write("Ruhe/Todos.md", calm);
  Project quiet{"Ruhe", "ruhe", "folder", "", vault.path("Ruhe")};
  Project missing{"Weg", "weg", "folder", "", vault.path("Weg")};
  // Only a flame directly behind the checkbox counts. "hot" and "bad date" are rewritten, the
  // first also losing its indent and getting its tokens in the usual order, while the other two
  // lines keep their flames.
  writeTodos(
      "## Offen\n  - [X] 🔥 hot ✅ 2024-01-03 ➕ 2024-01-01\n- [ ] a 🔥 late\n"
      "- [ ] 🔥 ➕ bad date\n   plain 🔥\n");
  const QDateTime calmTime = QFileInfo(calmPath).lastModified();

  repo.stripAllFlames({missing, quiet, project});
  // Unlike loading, this adds no created dates: "a 🔥 late" is still without one.
  EXPECT_EQ(todos(),
            "## Offen\n- [x] hot ➕ 2024-01-01 ✅ 2024-01-03\n- [ ] a 🔥 late\n"
            "- [ ] ➕ bad date\n   plain 🔥\n");
  EXPECT_EQ(vault.read("Ruhe/Todos.md"), calm);
  EXPECT_EQ(QFileInfo(calmPath).lastModified(), calmTime);
  // A project without a file is passed over, and its folder is not created.
  EXPECT_FALSE(vault.exists("Weg"));
}

TEST_F(TodoRepositoryTest, ProjectsOutsideTheVaultAreLeftAlone) {
  testing_support::TempVault outside;
  const QByteArray text = "- [ ] 🔥 out\n";
  outside.write("P/Todos.md", text);
  // Two ways out of the vault: an absolute folder path elsewhere, and below a relative vault
  // folder that climbs up.
  Project escaped{"P", "p", "folder", "", outside.path("P")};
  Project climbing{"Haus", "haus", "retainer", "../x", std::nullopt};
  // Reading gives an empty list without an error, while add below names the reason.
  EXPECT_TRUE(repo.load(escaped).isEmpty());
  repo.stripAllFlames({escaped});
  EXPECT_EQ(outside.read("P/Todos.md"), text);
  EXPECT_EQ(repo.add("x", escaped, false)->kind, TodoRepositoryError::Kind::outsideVault);
  EXPECT_EQ(repo.add("x", climbing, false)->kind, TodoRepositoryError::Kind::outsideVault);
  EXPECT_EQ(outside.read("P/Todos.md"), text);
}

TEST_F(TodoRepositoryTest, MapProjectFilesLieInTheirVaultFolder) {
  // Without a folder path the file name carries the project name as prefix, even though the
  // repository is set up for a flat library.
  Project mapped{"Haus", "haus", "retainer", "Projects/Haus", std::nullopt};
  EXPECT_EQ(repo.add("x", mapped, false), std::nullopt);
  EXPECT_TRUE(vault.exists("Projects/Haus/Haus - Todos.md"));
  EXPECT_EQ(repo.load(mapped).value(0).text, "x");
}
