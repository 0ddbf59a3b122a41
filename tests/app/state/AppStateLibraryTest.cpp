// The configured library folder when it is not there: never made anew in passing, at start
// or while the program runs, until the user decides. And what a crash left mid-save.

#include <QDir>
#include <QFile>

#include "core/text/Files.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

class AppStateLibraryTest : public AppStateFixture {
 protected:
  // A library on a drive that is not connected: its mount point is there, it is not.
  QString unplugged() {
    const QString root = vault.path("Laufwerk/Notizen");
    vault.mkdir("Laufwerk");
    useFolders(root);
    return root;
  }
  // A save that died two minutes ago: the note was emptied, the save's temporary beside it
  // holds the note's text. Gives the temporary's path.
  QString crashedSave() {
    put("Privat.md", "");
    const QString temporary = put(".Privat.md.Ab12Cd", "→ gerettet\n");
    QFile f(temporary);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.setFileTime(clock.now().addSecs(-120), QFileDevice::FileModificationTime));
    return temporary;
  }
  static bool addTodo(AppState& s, const QString& path) {
    return s.mutateNote(path, [](const QString& t) { return std::optional<QString>(t + "→ a\n"); });
  }
};

}  // namespace

TEST_F(AppStateLibraryTest, AMissingLibraryIsNotCreatedAtStartAndNothingIsWrittenIntoIt) {
  const QString root = unplugged();
  AppState& s = start();
  EXPECT_EQ(s.missingLibrary(), root);
  EXPECT_FALSE(QFileInfo::exists(root));

  // Every writer meets the hold: the board, an editor's save, a new project.
  EXPECT_FALSE(addTodo(s, s.config().privatePage()));
  EXPECT_TRUE(s.statusMessage().value_or("").endsWith("Bibliothek nicht gefunden"))
      << s.statusMessage().value_or("").toStdString();
  EXPECT_FALSE(Files::writeText(root + "/Projekte/X/X.md", "x").ok);
  EXPECT_FALSE(s.addCustomProject("Garten"));
  s.reload();
  EXPECT_FALSE(QFileInfo::exists(root));

  // "Erneut versuchen" while it is still gone changes nothing; once it is back, it loads.
  s.retryMissingLibrary();
  EXPECT_EQ(s.missingLibrary(), root);
  put("Laufwerk/Notizen/.tamblix/library.json", "{}");
  put("Laufwerk/Notizen/Projekte/Alpha/Alpha.md", "→ a\n");
  QSignalSpy changed(&s, &AppState::missingLibraryChanged);
  s.retryMissingLibrary();
  EXPECT_FALSE(s.missingLibrary());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(slugs(s.allProjects()), QStringList{"alpha"});
  EXPECT_TRUE(addTodo(s, s.config().privatePage()));
}

TEST_F(AppStateLibraryTest, HereAnewCreatesTheLibraryAndAChosenFolderIsCreatedAtOnce) {
  const QString root = unplugged();
  AppState& s = start();
  s.createMissingLibrary();
  EXPECT_FALSE(s.missingLibrary());
  EXPECT_TRUE(LibraryLayout::isStructured(root));
  EXPECT_EQ(s.config().layout, StorageLayout::library);
  EXPECT_TRUE(addTodo(s, s.config().privatePage()));

  // A folder chosen in the storage tab does not exist yet: it is made.
  const QString chosen = vault.path("Neu/Bibliothek");
  settings->setFolderRootPath(chosen);
  s.applyStorageSettings();
  EXPECT_FALSE(s.missingLibrary());
  EXPECT_TRUE(LibraryLayout::isStructured(chosen));
}

TEST_F(AppStateLibraryTest, ALibraryRemovedWhileRunningEmptiesTheSidebarAndIsNotRecreated) {
  const QString root = vault.mkdir("Bibliothek");
  LibraryLayout::writeMarker(root);
  put("Bibliothek/Projekte/Alpha/Alpha.md", "→ a\n");
  useFolders(root);
  AppState& s = start();
  ASSERT_EQ(slugs(s.allProjects()), QStringList{"alpha"});

  ASSERT_TRUE(QDir(root).removeRecursively());
  // The watcher sees it go.
  ASSERT_TRUE(waitUntil([&] { return s.missingLibrary().has_value(); }, 10000));
  EXPECT_EQ(s.missingLibrary(), root);
  EXPECT_TRUE(s.allProjects().isEmpty());
  EXPECT_TRUE(s.projects().isEmpty());
  EXPECT_FALSE(addTodo(s, root + "/Projekte/Alpha/Alpha.md"));
  EXPECT_FALSE(QFileInfo::exists(root));
}

TEST_F(AppStateLibraryTest, AStartSettlesATemporaryACrashLeftBeside) {
  const QString temporary = crashedSave();
  AppState& s = start();
  EXPECT_EQ(vault.read("Privat.md"), "→ gerettet\n");
  EXPECT_FALSE(QFileInfo::exists(temporary));
  EXPECT_FALSE(s.missingLibrary());
}

TEST_F(AppStateLibraryTest, ABackgroundStartListsOffTheWindowsThreadAndEndsLikeAStartAtOnce) {
  put("Projekte/Alpha/Alpha.md", "main");
  put("Projekte/Alpha/Plan.md", "plan");
  put("Projekte/Beta/Beta.md", "main");
  put("Projekte/Beta/Unter/Unter.md", "main");
  put("Projekte/Sichtbar/Todos.md", "## Offen\n- [ ] 🔥 Eins\n");
  put("Projekte/Versteckt/Todos.md", "## Offen\n- [ ] 🔥 Zwei\n");
  writeStore({"2025-03-09", {}, {}, {"versteckt"}});
  const QString temporary = crashedSave();

  AppState::Options o = options();
  o.listInBackground = true;
  AppState background(o);
  // The constructor returns before the folders are read: nothing is listed yet.
  EXPECT_TRUE(background.isListingLibrary());
  EXPECT_TRUE(background.allProjects().isEmpty());
  EXPECT_TRUE(background.subpages().isEmpty());
  EXPECT_TRUE(background.usingFolderProjects());
  QSignalSpy listed(&background, &AppState::listingLibraryChanged);
  ASSERT_TRUE(waitUntil([&] { return !background.isListingLibrary(); }));
  EXPECT_EQ(listed.count(), 1);

  // The listing's work on the files is done: the interrupted save, the day's reset.
  EXPECT_EQ(vault.read("Privat.md"), "→ gerettet\n");
  EXPECT_FALSE(QString::fromUtf8(vault.read("Projekte/Sichtbar/Todos.md")).contains("🔥"));
  EXPECT_TRUE(QString::fromUtf8(vault.read("Projekte/Versteckt/Todos.md")).contains("🔥"));
  EXPECT_EQ(storedStore().lastResetDay, "2025-03-10");
  EXPECT_EQ(storedStore().hiddenSlugs, QStringList{"versteckt"});

  AppState& atOnce = start();
  EXPECT_EQ(slugs(background.allProjects()),
            (QStringList{"alpha", "beta", "beta/unter", "sichtbar", "versteckt"}));
  EXPECT_EQ(slugs(background.projects()), (QStringList{"alpha", "beta", "beta/unter", "sichtbar"}));
  EXPECT_EQ(background.allProjects(), atOnce.allProjects());
  EXPECT_EQ(background.projects(), atOnce.projects());
  EXPECT_EQ(background.subpages(), atOnce.subpages());
  EXPECT_EQ(background.tools(), atOnce.tools());
  const auto plan = background.subpage(vault.path("Projekte/Alpha/Plan.md"));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->project.slug, "alpha");
  // The rest of the start follows the listing: the first index build.
  waitForIndex(background);
}
