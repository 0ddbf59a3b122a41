/*
 * Takes flat libraries through migrateLibrary and looks at the archive, the moved files and the
 * state afterwards. The migration saves the open editors, packs a zip while the event loop runs,
 * checks that archive, and moves the files after that; a backup that fails or is incomplete must
 * leave the library as it was. The outcome reaches the caller through a callback, so the tests
 * keep the event loop running until it arrives. The archives are real: zip and unzip have to be
 * installed on the machine.
 */
#include <QProcess>

#include "core/text/Files.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

class AppStateMigration : public AppStateFixture {
 protected:
  // A flat library in its own folder: a project with its note and a page, a blank pad.
  QString flatLibrary() {
    // The fixture marks the vault's root as structured, so the flat library needs a folder of its
    // own, without a marker.
    const QString root = vault.mkdir("Bibliothek");
    put("Bibliothek/Alpha/Vododi.md", "alpha\n");
    put("Bibliothek/Alpha/extern.md", "extern\n");
    put("Bibliothek/Main.md", "");
    useFolders(root);
    return root;
  }

  AppState::LibraryMigrationOutcome run(AppState& s) {
    std::optional<AppState::LibraryMigrationOutcome> outcome;
    s.migrateLibrary([&](const AppState::LibraryMigrationOutcome& o) { outcome = o; });
    // Waiting this way runs the event loop, which the migration needs to get on. After a timeout
    // the check fails and an empty outcome is returned, so that the test can still go on to its
    // own checks.
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20000));
    return outcome.value_or(AppState::LibraryMigrationOutcome{});
  }

  // Gives what unzip prints: "-Z1" lists the bare entry names, "-p" the contents of one entry.
  static QString unzip(const QStringList& arguments) {
    QProcess p;
    p.start("unzip", arguments);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // Beside the state file and outside the vault, so a backup never lies in the folder that is
  // being moved.
  QString backups() const { return aux.path() + "/support/Backups"; }
};

}  // namespace

TEST_F(AppStateMigration, AStructuredLibraryIsLeftAlone) {
  // The fixture's marker already makes this library a structured one.
  AppState& s = start();
  EXPECT_TRUE(s.libraryMigrationPlan().isEmpty());
  const auto outcome = run(s);
  EXPECT_EQ(outcome, (AppState::LibraryMigrationOutcome{{}, {}, "Schon umgestellt."}));
  // The refusal comes before the backup: not even its folder is made.
  EXPECT_FALSE(Files::exists(backups()));
}

TEST_F(AppStateMigration, BacksUpThenMovesAndFollowsTheOpenFiles) {
  const QString root = flatLibrary();
  AppState& s = start();
  ASSERT_EQ(s.config().layout, StorageLayout::libraryFlat);
  EXPECT_FALSE(s.libraryMigrationPlan().isEmpty());

  const QString note = root + "/Alpha/Vododi.md";
  // The file on disk still says "alpha". The archive can hold the buffer's text only if the editor
  // is flushed before packing.
  auto buffer = std::make_shared<EditorBuffer>(note, "alpha, ungespeichert\n");
  buffer->onFlush = [&] { Files::writeText(note, buffer->text()); };
  s.registerEditorBuffer(buffer);
  s.openFile(root + "/Alpha/extern.md");
  // This file lies outside the library, so its path must come through the move unchanged.
  const QString elsewhere = put("woanders.md", "w");
  s.openFile(elsewhere);
  // Opening it again changes the selection but not the order of the list, which is still
  // extern.md, woanders.md at the end.
  s.openFile(root + "/Alpha/extern.md");  // shown again

  std::optional<AppState::LibraryMigrationOutcome> outcome;
  s.migrateLibrary([&](const AppState::LibraryMigrationOutcome& o) { outcome = o; });
  // Too late for the archive, which keeps "ungespeichert". The moved note must have this text, so
  // the editors are flushed a second time before the move.
  buffer->setText("alpha, während des Backups\n");  // typed while the archive is made
  std::optional<AppState::LibraryMigrationOutcome> second;
  s.migrateLibrary([&](const AppState::LibraryMigrationOutcome& o) { second = o; });
  // Checked without waiting: the refusal has to call back before migrateLibrary returns, and the
  // first run must go on undisturbed.
  ASSERT_TRUE(second);  // answered at once, nothing started
  EXPECT_EQ(second->error, "Die Umstellung läuft schon.");
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20000));

  ASSERT_TRUE(outcome->result) << outcome->error.value_or("").toStdString();
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->result->moved, 1);
  EXPECT_TRUE(outcome->result->failed.isEmpty());
  // The library's folder name, then the fixture clock's time: 10 March 2025, 09:00:00.
  EXPECT_EQ(outcome->backup, backups() + "/Bibliothek-2025-03-10-090000.zip");

  // The archive holds the vault folder by its name, with the text saved before it was made.
  const QString listing = unzip({"-l", *outcome->backup});
  EXPECT_TRUE(listing.contains("Bibliothek/Alpha/Vododi.md")) << listing.toStdString();
  EXPECT_TRUE(listing.contains("Bibliothek/Main.md"));
  for (const QString& name : unzip({"-Z1", *outcome->backup}).split('\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(name.startsWith("Bibliothek/")) << name.toStdString();
  EXPECT_EQ(unzip({"-p", *outcome->backup, "Bibliothek/Alpha/Vododi.md"}),
            "alpha, ungespeichert\n");

  // The move carries the later text, the open files and the shown file.
  EXPECT_EQ(s.config().layout, StorageLayout::library);
  // The project's main note is renamed after its folder: Alpha/Vododi.md becomes
  // Projekte/Alpha/Alpha.md.
  EXPECT_EQ(vault.read("Bibliothek/Projekte/Alpha/Alpha.md"), "alpha, während des Backups\n");
  EXPECT_FALSE(vault.exists("Bibliothek/Alpha"));
  // Moved entries are stored with links resolved, which matters where the temporary folder is
  // itself reached through a link. The untouched entry keeps its spelling.
  const QString moved = LibraryMigration::canonical(root + "/Projekte/Alpha/extern.md");
  EXPECT_EQ(s.openFiles(), (QStringList{moved, elsewhere}));
  EXPECT_EQ(s.lastSelection(), "f:" + moved);
  EXPECT_EQ(s.allProjects().size(), 1);
  EXPECT_EQ(s.allProjects().first().folderPath, root + "/Projekte/Alpha");
}

TEST_F(AppStateMigration, OtherPagesKeepTheirNavigation) {
  const QString root = flatLibrary();
  put("Bibliothek/Alpha/Seite.md", "s");
  AppState& s = start();
  // An "f:" selection is rewritten by the move, as the test above shows; an "s:" selection keeps
  // the old path.
  s.setLastSelection("s:" + root + "/Alpha/Seite.md");
  ASSERT_TRUE(run(s).result);
  EXPECT_EQ(s.lastSelection(), "s:" + root + "/Alpha/Seite.md");
}

TEST_F(AppStateMigration, ARootWrittenWithAFinalSlashIsArchivedUnderItsName) {
  // Nothing follows the last slash, so the archive's name for the folder has to come from the part
  // before it.
  useFolders(flatLibrary() + "/");
  AppState& s = start();
  const auto outcome = run(s);
  ASSERT_TRUE(outcome.backup) << outcome.error.value_or("").toStdString();
  const QStringList names = unzip({"-Z1", *outcome.backup}).split('\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(names.contains("Bibliothek/Main.md")) << names.join(' ').toStdString();
  for (const QString& name : names)
    EXPECT_TRUE(name.startsWith("Bibliothek/")) << name.toStdString();
}

// A library folder that is itself a link: the folder it leads to is archived, whole and
// under the library's own name; the links inside stay links.
TEST_F(AppStateMigration, ALinkedLibraryIsArchivedWhole) {
  const QString real = vault.mkdir("Echt");
  put("Echt/Alpha/Vododi.md", "alpha\n");
  put("Echt/Main.md", "");
  const QString outside = put("draussen.md", "d");
  // The link leads out of the library. It must be archived as an entry of its own.
  ASSERT_TRUE(QFile::link(outside, real + "/Alpha/verweis.md"));
  ASSERT_TRUE(QFile::link(real, vault.path("Bibliothek")));
  useFolders(vault.path("Bibliothek"));
  AppState& s = start();
  ASSERT_EQ(s.config().layout, StorageLayout::libraryFlat);

  const auto outcome = run(s);
  ASSERT_TRUE(outcome.backup) << outcome.error.value_or("").toStdString();
  QStringList names = unzip({"-Z1", *outcome.backup}).split('\n', Qt::SkipEmptyParts);
  // Folder entries are dropped and the rest sorted, so the comparison does not depend on how zip
  // orders its entries.
  names.removeAll("Bibliothek/");
  names.removeAll("Bibliothek/Alpha/");
  names.sort();
  EXPECT_EQ(names, (QStringList{"Bibliothek/Alpha/Vododi.md", "Bibliothek/Alpha/verweis.md",
                                "Bibliothek/Main.md"}));
  EXPECT_EQ(unzip({"-p", *outcome.backup, "Bibliothek/Alpha/Vododi.md"}), "alpha\n");
  ASSERT_TRUE(outcome.result);
  // The move works through the link and changes the real folder.
  EXPECT_EQ(vault.read("Echt/Projekte/Alpha/Alpha.md"), "alpha\n");
}

// An archive tool that succeeds with part of the library in the archive moves nothing.
TEST_F(AppStateMigration, AnIncompleteBackupMovesNothing) {
  flatLibrary();
  // Real zip, given only the last entry (the main note): the archive is valid but lacks
  // the project.
  const QString tool = aux.path() + "/teil-zip";
  // The loop leaves the last argument in $last. The script counts on the archive's path being the
  // fourth argument and the entries coming at the end, so it has to change along with the order in
  // which the arguments are passed.
  Files::writeText(tool, "#!/bin/sh\nfor last; do :; done\nexec zip -q \"$4\" \"$last\"\n");
  // A freshly written file is not executable; without this the tool would fail to start and the
  // test would meet a different error.
  QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);
  AppState& s = start();
  s.backupProgram = tool;
  const auto outcome = run(s);
  // The tool exits with 0, so the gap can be noticed only by comparing the archive with the
  // library.
  EXPECT_EQ(
      outcome,
      (AppState::LibraryMigrationOutcome{
          {}, {}, "Backup fehlgeschlagen: Backup unvollständig — es wurde nichts verändert."}));
  EXPECT_EQ(s.config().layout, StorageLayout::libraryFlat);
  EXPECT_EQ(vault.read("Bibliothek/Alpha/Vododi.md"), "alpha\n");
  EXPECT_FALSE(vault.exists("Bibliothek/Projekte"));
}

TEST_F(AppStateMigration, AFailedBackupMovesNothing) {
  struct Case {
    const char* name;
    QString program;
    bool blockFolder;
    QString errorStart;
  };
  // The program "false" exits with 1, which gives "(zip 1)"; the second program does not exist and
  // cannot start; in the third case a plain file stands where the backup folder belongs.
  const QList<Case> cases{
      {"tool fails", "false", false, "Backup fehlgeschlagen (zip 1) — es wurde nichts verändert."},
      {"tool missing", aux.path() + "/kein-zip", false, "Backup fehlgeschlagen: "},
      {"folder blocked", "zip", true, "Backup fehlgeschlagen: Ordner „"},
  };
  const QString root = flatLibrary();
  for (const Case& c : cases) {
    // The round before may have left a file or a folder under this name; each of the two calls
    // clears one kind.
    QFile::remove(backups());
    QDir(backups()).removeRecursively();
    if (c.blockFolder) Files::writeText(backups(), "eine Datei");
    // A new state for each case over the same library, which works because a failed run leaves it
    // flat.
    AppState& s = start();
    s.backupProgram = c.program;
    const auto outcome = run(s);
    EXPECT_FALSE(outcome.result) << c.name;
    EXPECT_FALSE(outcome.backup) << c.name;
    ASSERT_TRUE(outcome.error) << c.name;
    EXPECT_TRUE(outcome.error->startsWith(c.errorStart)) << outcome.error->toStdString();
    // The middle of the message can depend on the system, so just its start and end are compared.
    EXPECT_TRUE(outcome.error->endsWith(" — es wurde nichts verändert.")) << c.name;
    EXPECT_EQ(s.config().layout, StorageLayout::libraryFlat) << c.name;
    EXPECT_EQ(vault.read("Bibliothek/Alpha/Vododi.md"), "alpha\n") << c.name;
    EXPECT_FALSE(vault.exists("Bibliothek/Projekte")) << c.name;
  }
}
