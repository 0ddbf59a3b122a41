/*
 * Covers turning a flat library into the structured one in two phases. plan only looks at the
 * folder and returns ordered steps: folder moves into Projekte, then renames, then the main pad.
 * execute carries them out, writes the layout marker and returns counts, messages and a map from
 * old to new paths, which remap applies to remembered paths. Since files can change between the
 * two phases, several tests disturb the vault after planning: a failed folder move undoes the
 * earlier ones, while a failed rename is merely skipped.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/vault/LibraryLayout.h"
#include "core/vault/LibraryMigration.h"
#include "tests/support/TestSupport.h"

using LibraryMigration::Step;

namespace {

// A flat library: Alpha and Beta with project notes (Beta's own name already taken), a
// nested project, folders that are never projects, and a blank main pad.
void flatLibrary(const testing_support::TempVault& v) {
  v.write("Alpha/Vododi.md", QByteArray("alpha"));
  v.write("Alpha/Sub/Vododi.md", QByteArray("sub"));
  v.write("Beta/Vododi.md", QByteArray("beta"));
  // With this name taken, Beta's Vododi.md cannot be renamed, which gives the tests a skip that is
  // already known when planning.
  v.write("Beta/Beta.md", QByteArray("beta own"));
  v.write("Gamma/Notiz.md", QByteArray("gamma"));
  v.write("attachments/bild.png", QByteArray("png"));
  v.write("Templates/Tag.md", QByteArray("tpl"));
  v.write(".obsidian/app.json", QByteArray("{}"));
  v.write("Main.md", QByteArray(" \n\n"));
}

// The path map holds canonical paths, so expected values must go through the same function. It is
// also called for places that have already been vacated, such as Alpha after its move.
QString key(const testing_support::TempVault& v, const QString& relative) {
  return LibraryMigration::canonical(v.path(relative));
}

}  // namespace

TEST(LibraryMigration, PlanOfAFlatLibrary) {
  testing_support::TempVault v;
  flatLibrary(v);
  const auto p = [&](const char* relative) { return v.path(relative); };
  // The order matters: the renames name their files below Projekte, so they only work once the
  // folder moves are done. A nested project takes the name of its own folder, Sub. The skip still
  // names Beta's file at its old place, and attachments, Templates and .obsidian get no step at
  // all.
  EXPECT_EQ(
      LibraryMigration::plan(v.root()),
      (QList<Step>{
          Step::moveFolder(p("Alpha"), p("Projekte/Alpha")),
          Step::moveFolder(p("Beta"), p("Projekte/Beta")),
          Step::moveFolder(p("Gamma"), p("Projekte/Gamma")),
          Step::renameVododi(p("Projekte/Alpha/Vododi.md"), p("Projekte/Alpha/Alpha.md")),
          Step::renameVododi(p("Projekte/Alpha/Sub/Vododi.md"), p("Projekte/Alpha/Sub/Sub.md")),
          Step::skip(p("Beta/Vododi.md"),
                     "„Beta.md“ gibt es schon — Vododi.md bleibt die Projekt-Datei."),
          Step::archiveMain(p("Main.md"), p(".tamblix/backup/Main.md")),
      }));

  v.write("Main.md", QByteArray("Inhalt"));
  EXPECT_EQ(LibraryMigration::plan(v.root()).last(),
            Step::skip(p("Main.md"), "Main.md hat Inhalt und bleibt liegen."));
  // Without a main pad there is no step for it, so Beta's skip becomes the last one.
  QFile::remove(p("Main.md"));
  EXPECT_EQ(LibraryMigration::plan(v.root()).last().kind, Step::Kind::skip);  // Beta's skip
}

TEST(LibraryMigration, ExecuteMovesRenamesArchivesAndMaps) {
  testing_support::TempVault v;
  flatLibrary(v);
  const auto result = LibraryMigration::execute(LibraryMigration::plan(v.root()), v.root());

  EXPECT_TRUE(result.completed());
  EXPECT_EQ(result.moved, 3);
  EXPECT_EQ(result.renamed, 2);
  EXPECT_EQ(result.archived, 1);
  EXPECT_EQ(
      result.skipped,
      (QStringList{"Vododi.md: „Beta.md“ gibt es schon — Vododi.md bleibt die Projekt-Datei."}));
  EXPECT_TRUE(LibraryLayout::isStructured(v.root()));
  EXPECT_EQ(v.read("Projekte/Alpha/Alpha.md"), "alpha");
  EXPECT_EQ(v.read("Projekte/Alpha/Sub/Sub.md"), "sub");
  EXPECT_EQ(v.read("Projekte/Beta/Vododi.md"), "beta");
  EXPECT_EQ(v.read("Projekte/Beta/Beta.md"), "beta own");
  EXPECT_EQ(v.read(".tamblix/backup/Main.md"), " \n\n");
  for (const char* stays : {"attachments/bild.png", "Templates/Tag.md", ".obsidian/app.json"})
    EXPECT_TRUE(v.exists(stays)) << stays;
  EXPECT_FALSE(v.exists("Alpha"));
  EXPECT_FALSE(v.exists("Main.md"));
  EXPECT_EQ(result.pathMap.value(key(v, "Alpha")), key(v, "Projekte/Alpha"));
  // One entry for each step carried out: three moves, two renames and one archived file. Skipped
  // steps add none.
  EXPECT_EQ(result.pathMap.size(), 6);

  // Remembered paths follow the moves, a rename inside a moved folder included.
  testing_support::TempVault elsewhere;
  // A remembered path may lead through a symbolic link, so remap has to resolve it before looking
  // it up.
  ASSERT_TRUE(QFile::link(v.root(), elsewhere.path("link")));
  // Alpha/Vododi.md needs two mappings in turn: the folder move gives Projekte/Alpha/Vododi.md,
  // and the rename then gives Projekte/Alpha/Alpha.md. Folders match by whole path parts, so
  // Alpha2 is not taken for Alpha. A path that no entry covers comes back as it was passed in.
  const struct {
    QString remembered;
    QString now;
  } cases[] = {
      {v.path("Alpha"), key(v, "Projekte/Alpha")},
      {v.path("Alpha/Vododi.md"), key(v, "Projekte/Alpha/Alpha.md")},
      {v.path("Alpha/Sub/Idee.md"), key(v, "Projekte/Alpha/Sub/Idee.md")},
      {elsewhere.path("link/Alpha/Vododi.md"), key(v, "Projekte/Alpha/Alpha.md")},
      {v.path("Alpha2/x.md"), v.path("Alpha2/x.md")},
      {v.path("Gamma/../Gamma/Notiz.md"), key(v, "Projekte/Gamma/Notiz.md")},
      {"/nirgends/x.md", "/nirgends/x.md"},
      {v.path("Main.md"), key(v, ".tamblix/backup/Main.md")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LibraryMigration::remap(c.remembered, result.pathMap), c.now)
        << c.remembered.toStdString();
}

TEST(LibraryMigration, StructuredOrBlockedLibraries) {
  testing_support::TempVault v;
  LibraryLayout::writeMarker(v.root());
  v.mkdir("Alpha");
  EXPECT_TRUE(LibraryMigration::plan(v.root()).isEmpty());
  // Even without steps, execute makes sure that Projekte exists, yet reports a plain empty result.
  const auto empty = LibraryMigration::execute({}, v.root());
  EXPECT_EQ(empty, LibraryMigration::Result{});
  EXPECT_TRUE(v.exists("Projekte"));

  testing_support::TempVault blocked;
  blocked.mkdir("Projekte");
  blocked.mkdir("Alpha");
  const auto steps = LibraryMigration::plan(blocked.root());
  // An existing Projekte folder stops the migration: this skip is the whole plan, and execute
  // reports it as a failure instead of a skip, moves nothing and writes no marker.
  ASSERT_EQ(steps,
            QList<Step>{Step::skip(blocked.path("Projekte"),
                                   "Es gibt schon einen Ordner „Projekte“ — bitte umbenennen, "
                                   "dann umstellen.")});
  const auto result = LibraryMigration::execute(steps, blocked.root());
  EXPECT_EQ(result.failed, QStringList{"Ordner „Projekte“ existiert schon"});
  EXPECT_FALSE(LibraryLayout::isStructured(blocked.root()));
  EXPECT_TRUE(blocked.exists("Alpha"));
}

TEST(LibraryMigration, AFailedStepRollsTheFolderMovesBack) {
  // Each case makes the finished plan outdated. In the first two Alpha has already moved when Beta
  // fails, so it must be moved back; a marker that cannot be written counts as a failure of the
  // same kind.
  const struct {
    const char* what;
    std::function<void(const testing_support::TempVault&)> disturb;  // after planning
    QString failedStart;
    bool projectsRemains;
  } cases[] = {
      {"target exists", [](const auto& v) { v.write("Projekte/Beta/fremd.md", QByteArray("x")); },
       "Beta: ", true},
      {"source vanished", [](const auto& v) { QDir(v.path("Beta")).removeRecursively(); },
       "Beta: ", false},
      {"marker blocked", [](const auto& v) { v.write(".tamblix", QByteArray("file")); },
       "Marker: ", false},
  };
  for (const auto& c : cases) {
    testing_support::TempVault v;
    flatLibrary(v);
    const auto steps = LibraryMigration::plan(v.root());
    c.disturb(v);
    const auto result = LibraryMigration::execute(steps, v.root());
    ASSERT_EQ(result.failed.size(), 1) << c.what;
    EXPECT_TRUE(result.failed[0].startsWith(c.failedStart)) << c.what;
    EXPECT_FALSE(result.failed[0].endsWith(": ")) << c.what;  // carries the system's reason
    // After a full rollback the counts and the map are cleared, so a caller does not redirect
    // remembered paths to places that no longer exist.
    EXPECT_EQ(result.moved + result.renamed + result.archived, 0) << c.what;
    EXPECT_TRUE(result.pathMap.isEmpty()) << c.what;
    EXPECT_TRUE(result.skipped.isEmpty()) << c.what;
    EXPECT_EQ(v.read("Alpha/Vododi.md"), "alpha") << c.what;
    EXPECT_EQ(v.read("Gamma/Notiz.md"), "gamma") << c.what;
    EXPECT_EQ(v.read("Main.md"), " \n\n") << c.what;
    // Projekte disappears again when the rollback leaves it empty. In the first case it holds
    // someone else's file and must stay.
    EXPECT_EQ(v.exists("Projekte"), c.projectsRemains) << c.what;
    EXPECT_FALSE(LibraryLayout::isStructured(v.root())) << c.what;
  }
}

TEST(LibraryMigration, AFailedRollbackIsReportedAndStaysMapped) {
  testing_support::TempVault v;
  flatLibrary(v);
  const auto steps = LibraryMigration::plan(v.root());
  // Another writer fills Alpha's old place, and Beta's target, after Alpha has moved.
  const auto result =
      LibraryMigration::execute(steps, v.root(), [&](const QString& from, const QString&) {
        // The callback runs after a folder move and receives the old path first. Reacting to Alpha
        // alone sets up both failures: Beta finds its target taken, and the rollback this starts
        // finds Alpha's old place occupied.
        if (!from.endsWith("/Alpha")) return;
        v.write("Alpha/neu.md", QByteArray("neu"));
        v.mkdir("Projekte/Beta");
      });
  ASSERT_EQ(result.failed.size(), 2);
  EXPECT_TRUE(result.failed[0].startsWith("Beta: "));
  EXPECT_TRUE(result.failed[1].startsWith("Alpha konnte nicht zurückverschoben werden"));
  EXPECT_FALSE(result.completed());
  // Alpha really is at its new place, so it still counts as moved and keeps its mapping; dropping
  // that would leave remembered paths pointing at the newcomer's folder.
  EXPECT_EQ(result.moved, 1);
  EXPECT_EQ(result.pathMap, (QMap<QString, QString>{{key(v, "Alpha"), key(v, "Projekte/Alpha")}}));
  // Nothing is lost: both the moved folder and the newcomer are intact.
  EXPECT_EQ(v.read("Projekte/Alpha/Vododi.md"), "alpha");
  EXPECT_EQ(v.read("Alpha/neu.md"), "neu");
  EXPECT_EQ(v.read("Beta/Vododi.md"), "beta");
}

TEST(LibraryMigration, ARenameThatCannotHappenIsOnlySkipped) {
  testing_support::TempVault v;
  flatLibrary(v);
  const auto steps = LibraryMigration::plan(v.root());
  // The file appears inside Alpha, so it moves along with the folder and then occupies the
  // rename's target.
  v.write("Alpha/Alpha.md", QByteArray("appeared"));
  const auto result = LibraryMigration::execute(steps, v.root());
  EXPECT_TRUE(result.completed());
  // Only Sub's file is renamed. The two skips are Alpha's failed rename, first because its step
  // comes earlier, and Beta's planned one.
  EXPECT_EQ(result.renamed, 1);
  ASSERT_EQ(result.skipped.size(), 2);
  EXPECT_TRUE(result.skipped[0].startsWith("Vododi.md: ")) << result.skipped[0].toStdString();
  EXPECT_EQ(v.read("Projekte/Alpha/Vododi.md"), "alpha");
  EXPECT_EQ(v.read("Projekte/Alpha/Alpha.md"), "appeared");
  // A mapping for the failed rename would lead remembered paths to the other file, "appeared",
  // instead of the project's own notes.
  EXPECT_FALSE(result.pathMap.contains(key(v, "Projekte/Alpha/Vododi.md")));
}
