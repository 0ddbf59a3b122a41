/*
 * Checks how AppState derives its configuration from settings, environment and folders, and how it
 * then loads, reloads and changes projects. The tests set storage and files first and call start()
 * afterwards, because the layout is chosen from what is on disk at that moment. The layout decides
 * where projects come from: folders, or a map file joined with the custom projects of the state
 * file. Later steps compare three traces of a change: the project lists, the stored state file and
 * the file version, which rises by one with a reload.
 */
#include "tests/app/state/AppStateFixture.h"

#include <QDir>

#include "core/text/Files.h"
#include "core/text/Text.h"

// ---- Configuration -----------------------------------------------------------------------

TEST_F(AppStateFixture, FolderStorageWithoutRootUsesDocumentsBelowHome) {
  settings->setStorageSystem(StorageSystem::folder);
  // With no root set, the path falls back to a fixed folder below the home directory.
  settings->setFolderRootPath(std::nullopt);
  settings->setHasCompletedOnboarding(false);
  const VaultConfig c = configNow();
  EXPECT_EQ(c.vaultRoot, home() + "/Documents/Tamblix");
  EXPECT_EQ(c.mainPad, home() + "/Documents/Tamblix/Main.md");
  EXPECT_EQ(c.stateFile, stateFile());
  EXPECT_EQ(c.layout, StorageLayout::libraryFlat);
  // Before onboarding nothing is created.
  EXPECT_FALSE(QFileInfo::exists(c.vaultRoot));
}

TEST_F(AppStateFixture, FolderStorageAfterOnboardingPreparesOnlyAFreshFolder) {
  struct Case {
    const char* name;
    QStringList files;  // written before
    StorageLayout layout;
  };
  // A missing folder, or one with nothing but an empty Main.md, counts as fresh and is given the
  // library structure. A single other note or a project folder is enough to leave it flat, so
  // existing folders are not rearranged.
  const QList<Case> cases{
      {"missing", {}, StorageLayout::library},
      {"blankMainPad", {"Main.md"}, StorageLayout::library},
      {"notes", {"Notiz.md"}, StorageLayout::libraryFlat},
      {"projectFolder", {"Alpha/Alpha.md"}, StorageLayout::libraryFlat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own root, because preparing a folder leaves a marker and subfolders that
    // would affect the next one.
    const QString root = vault.path(QString("lib-") + c.name);
    for (const QString& f : c.files) put(QString("lib-") + c.name + "/" + f, "");
    useFolders(root, /*onboarded=*/true);
    // As for a folder the user has just chosen: a missing one is created.
    const VaultConfig config =
        AppState::makeConfig(*settings, env, home(), AppState::MissingLibrary::create);
    EXPECT_EQ(config.vaultRoot, root);
    EXPECT_EQ(config.layout, c.layout);
    EXPECT_TRUE(QFileInfo(root).isDir());
    // Marker and Projekte folder belong together: both exist in the library layout and neither in
    // the flat one.
    const bool library = c.layout == StorageLayout::library;
    EXPECT_EQ(LibraryLayout::isStructured(root), library);
    EXPECT_EQ(QFileInfo(root + "/Projekte").isDir(), library);
  }
}

TEST_F(AppStateFixture, FolderStorageBeforeOnboardingCreatesNothing) {
  const QString root = vault.path("later");
  useFolders(root, /*onboarded=*/false);
  EXPECT_EQ(configNow().layout, StorageLayout::libraryFlat);
  EXPECT_FALSE(QFileInfo::exists(root));
}

TEST_F(AppStateFixture, VaultStorageMainPadAndLayout) {
  struct Case {
    const char* name;
    bool padOverride;
    bool mainPadVariable;
    bool projectMap;
    QString mainPad;
    StorageLayout layout;
  };
  const QString pads = vault.mkdir("pads");
  const QString envPad = vault.path("env/Main.md");
  // The override beats the environment variable, and the variable beats the default place below
  // the vault. The layout depends on the map file alone, not on where the main pad lies.
  const QList<Case> cases{
      {"plain", false, false, false, vault.path("Tamblix/Main.md"), StorageLayout::vaultFolders},
      {"variable", false, true, true, envPad, StorageLayout::vaultMap},
      {"override", true, true, false, pads + "/Main.md", StorageLayout::vaultFolders},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useVault(vault.root());
    settings->setMainPadDirOverride(c.padOverride ? std::optional<QString>(pads) : std::nullopt);
    // All cases share one vault and one environment, so the variable and the map of the case
    // before are removed first.
    env.remove("VELLASTRO_MAINPAD");
    if (c.mainPadVariable) env.insert("VELLASTRO_MAINPAD", envPad);
    QFile::remove(vault.path("scripts/project-map.json"));
    // The map may be empty; that the file exists is enough to choose the map layout.
    if (c.projectMap) put("scripts/project-map.json", "{\"mappings\": []}");
    const VaultConfig config = configNow();
    EXPECT_EQ(config.vaultRoot, vault.root());
    EXPECT_EQ(config.mainPad, c.mainPad);
    EXPECT_EQ(config.layout, c.layout);
    EXPECT_EQ(config.stateFile, stateFile());
  }
}

// ---- Loading ---------------------------------------------------------------------------

TEST_F(AppStateFixture, LoadsFolderProjectsInTheLibraryLayouts) {
  struct Case {
    const char* name;
    bool structured;
    QString projectsDir;
  };
  const QList<Case> cases{{"library", true, "Projekte/"}, {"flat", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString root = vault.mkdir(c.name);
    // The marker is what makes the folder structured. Without it, projects are looked for directly
    // below the root, as in the second case.
    if (c.structured) LibraryLayout::writeMarker(root);
    put(QString(c.name) + "/" + c.projectsDir + "Alpha/Notiz.md", "a");
    vault.mkdir(QString(c.name) + "/" + c.projectsDir + "Alpha/Beta");
    useFolders(root);
    // Custom projects of the state file count only with a project map.
    writeStore({std::nullopt, {}, {Project{"Eigen", "eigen", "custom", "Projects/Eigen", {}}}, {}});
    AppState& s = start();
    EXPECT_TRUE(s.usingFolderProjects());
    // A nested project carries its parent's slug in front of its own, and the custom project in
    // the state file does not appear.
    EXPECT_EQ(slugs(s.allProjects()), (QStringList{"alpha", "alpha/beta"}));
    EXPECT_EQ(s.projects(), s.allProjects());
    EXPECT_TRUE(s.hasChildren(s.projects().first()));
  }
}

TEST_F(AppStateFixture, LoadsVaultFolders) {
  useVault(vault.root());
  // Vault storage keeps its projects in Projects, the structured library in Projekte.
  vault.mkdir("Projects/Gamma");
  AppState& s = start();
  EXPECT_EQ(s.config().layout, StorageLayout::vaultFolders);
  EXPECT_TRUE(s.usingFolderProjects());
  EXPECT_EQ(slugs(s.allProjects()), QStringList{"gamma"});
}

TEST_F(AppStateFixture, LoadsTheProjectMapWithCustomAndHiddenProjects) {
  useVault(vault.root());
  put("scripts/project-map.json",
      R"({"mappings": [{"path": "x/p1", "project": "P1", "type": "retainer"},
                               {"path": "x/p2", "project": "P2", "type": "hauptprojekt"}]})");
  put("Projects/P1/P1 - Vododi.md", "main");
  put("Projects/P1/P1 - Extra.md", "sub");
  // Its slug is taken by the map's P1, so this one is dropped on loading. The two below share a
  // slug with each other but not with the map, and both are kept.
  const Project dupOfMap{"P1 eigen", "p1", "custom", "Projects/P1 eigen", {}};
  const Project own1{"Own", "own", "custom", "Projects/Own", {}};
  const Project own2{"Own 2", "own", "custom", "Projects/Own 2", {}};
  // The stored day is the fixture's own, which keeps the daily reset out of this test.
  writeStore({"2025-03-10", {}, {dupOfMap, own1, own2}, {"p1"}});

  AppState& s = start();
  EXPECT_FALSE(s.usingFolderProjects());
  EXPECT_EQ(slugs(s.allProjects()), (QStringList{"p1", "p2", "own", "own"}));
  EXPECT_EQ(s.allProjects().first().name, "P1");
  // Hiding takes p1 out of the visible list while its place in the full list stays.
  EXPECT_EQ(slugs(s.projects()), (QStringList{"p2", "own", "own"}));
  EXPECT_EQ(slugs(s.hiddenProjects()), QStringList{"p1"});
  // A hidden project keeps its sub-pages.
  ASSERT_TRUE(s.subpages().contains("p1"));
  // The file is called "P1 - Extra.md"; the project's name in front is not part of the page's
  // name.
  EXPECT_EQ(s.subpages().value("p1").first().name, "Extra");

  const QList<AppState::ProjectGroup> groups = s.groupedProjects();
  // P1 was the one retainer project and is hidden, so no group is made for that type.
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].type, "hauptprojekt");
  EXPECT_EQ(groups[1].type, "custom");
  EXPECT_EQ(groups[1].projects.size(), 2);
}

TEST_F(AppStateFixture, AMapProjectWithASlashLoadsAndOneLeadingOutIsReported) {
  useVault(vault.root());
  put("scripts/project-map.json",
      R"({"mappings": [{"path": "k/acme", "project": "Kunde/Acme", "type": "retainer"},
                               {"path": "x/weg", "project": "../Weg"}]})");
  put("Projects/Kunde/Acme/Kunde/Acme - Vododi.md", "main");
  AppState& s = start();
  // One bad entry does not stop the load: the other project is there, and the skipped one is named
  // in the message.
  EXPECT_EQ(slugs(s.allProjects()), QStringList{"acme"});
  EXPECT_EQ(s.allProjects().first().name, "Kunde/Acme");
  EXPECT_EQ(s.statusMessage(),
            "Projekt „../Weg“ übersprungen: sein Ordner läge außerhalb des Vault-Ordners.");
}

TEST_F(AppStateFixture, OpenFilesAreReadAsStoredAndWrittenBack) {
  // The 7 is not a string and is dropped. A file that does not exist and a relative path are kept,
  // since nothing is checked against the disk.
  defaults->setValue("openFiles", QVariantList{"/nirgends/a.md", 7, "rel/b.md"});
  AppState& s = start();
  EXPECT_EQ(s.openFiles(), (QStringList{"/nirgends/a.md", "rel/b.md"}));
  EXPECT_EQ(defaults->array("openFiles"), (QVariantList{"/nirgends/a.md", "rel/b.md"}));
}

// ---- Daily reset -----------------------------------------------------------------------

TEST_F(AppStateFixture, DailyResetStripsFlamesOfVisibleProjectsOnce) {
  put("Projekte/Sichtbar/Todos.md", "## Offen\n- [ ] 🔥 Eins\n");
  put("Projekte/Versteckt/Todos.md", "## Offen\n- [ ] 🔥 Zwei\n");
  // One day before the fixture's day, so the reset is due at start-up.
  writeStore({"2025-03-09", {}, {}, {"versteckt"}});

  start();
  EXPECT_FALSE(QString::fromUtf8(vault.read("Projekte/Sichtbar/Todos.md")).contains("🔥"));
  EXPECT_TRUE(QString::fromUtf8(vault.read("Projekte/Versteckt/Todos.md")).contains("🔥"));
  EXPECT_EQ(storedStore().lastResetDay, "2025-03-10");
  EXPECT_EQ(storedStore().hiddenSlugs, QStringList{"versteckt"});

  // The same day again: no reset and the state file is not written.
  put("Projekte/Sichtbar/Todos.md", "## Offen\n- [ ] 🔥 Drei\n");
  // The same content as before, but spaced by hand, so that any rewrite of the file would change
  // its bytes even if the values stayed equal.
  const QByteArray before = R"({ "lastResetDay" : "2025-03-10", "hiddenSlugs": ["versteckt"] })";
  Files::writeAtomic(stateFile(), before);
  // Starts a new state on the same vault, as after a restart on the same day.
  start();
  EXPECT_TRUE(QString::fromUtf8(vault.read("Projekte/Sichtbar/Todos.md")).contains("🔥"));
  EXPECT_EQ(Files::read(stateFile()), before);
}

// ---- Reload ----------------------------------------------------------------------------

TEST_F(AppStateFixture, ReloadRaisesTheFileVersionOnlyAndSchedulesTheIndex) {
  put("Projekte/Alpha/Seite.md", "s");
  AppState& s = start();
  // The start-up build has to be installed first, or its signal would be counted as that of the
  // reload below.
  waitForIndex(s);
  int reloaded = 0;
  s.onReloaded = [&] { ++reloaded; };
  QSignalSpy subpages(&s, &AppState::subpagesChanged);
  QSignalSpy tools(&s, &AppState::toolsChanged);
  QSignalSpy index(&s, &AppState::indexVersionChanged);
  const qint64 version = s.fileVersion();

  s.reload();
  EXPECT_EQ(s.fileVersion(), version + 1);
  EXPECT_EQ(reloaded, 1);
  // The listing came out the same, so no signal is sent; views would otherwise refresh at every
  // reload.
  EXPECT_EQ(subpages.count(), 0);
  EXPECT_EQ(tools.count(), 0);
  EXPECT_EQ(index.count(), 0);  // not yet: after the delay
  ASSERT_TRUE(index.wait(5000));
  EXPECT_EQ(s.indexVersion(), 2);

  // A new sub-page shows up at the next reload; a new project folder does not.
  put("Projekte/Alpha/Neu.md", "n");
  vault.mkdir("Projekte/Gamma");
  s.reload();
  // The first reload sent none, so this single signal belongs to the new page.
  EXPECT_EQ(subpages.count(), 1);
  EXPECT_EQ(s.subpages().value("alpha").size(), 2);
  EXPECT_EQ(slugs(s.allProjects()), QStringList{"alpha"});
}

// ---- Storage settings ------------------------------------------------------------------

TEST_F(AppStateFixture, StorageChangesRebuildOnlyWhenTheyMatter) {
  vault.mkdir("Projekte/Alpha");
  AppState& s = start();
  QSignalSpy config(&s, &AppState::configChanged);

  s.applyStorageSettings();  // nothing changed
  // Applying equal settings must not rebuild, as that would throw away the loaded state for
  // nothing.
  EXPECT_EQ(config.count(), 0);

  const QString other = vault.mkdir("anderswo");
  vault.mkdir("anderswo/Delta");
  settings->setFolderRootPath(other);
  s.applyStorageSettings();
  EXPECT_EQ(config.count(), 1);
  EXPECT_EQ(s.config().vaultRoot, other);
  // The new root has no marker and so is flat, which is why Delta is found directly below it.
  EXPECT_EQ(s.config().layout, StorageLayout::libraryFlat);
  EXPECT_EQ(slugs(s.allProjects()), QStringList{"delta"});

  // Vault storage with folders: the folder projects always disagree with "vault".
  useVault(vault.root());
  s.applyStorageSettings();
  EXPECT_EQ(s.config().layout, StorageLayout::vaultFolders);
  EXPECT_TRUE(s.usingFolderProjects());
  s.applyStorageSettings();
  // One for the new folder, one for the change to vault storage and one for the repeated call: in
  // this layout even unchanged settings rebuild.
  EXPECT_EQ(config.count(), 3);
}

// ---- Custom, hidden and grouped projects ---------------------------------------------

TEST_F(AppStateFixture, CustomProjectsInTheMapLayout) {
  useVault(vault.root());
  put("scripts/project-map.json", R"({"mappings": [{"path": "x/geheim", "project": "Geheim"}]})");
  writeStore({"2025-03-10", {}, {}, {"geheim"}});
  AppState& s = start();

  struct Case {
    QString typed;
    std::optional<QString> slug;  // none: refused
    QString message;
  };
  // Slugs are in lower case with hyphens for spaces, and other signs fall away: "C++ v1.0" becomes
  // "c-v10". For "+++" and ".." nothing is left, and that is refused with the message for a name
  // in use. "a/b" gives the free slug "ab" but is refused because the name also serves as a folder
  // name.
  const QList<Case> cases{
      {"  Mein Projekt \n", "mein-projekt", ""},
      {"Über Café", "über-café", ""},
      {"C++ v1.0", "c-v10", ""},
      {"+++", std::nullopt, "Projekt „+++“ existiert schon"},
      {"Geheim", std::nullopt, "Projekt „Geheim“ existiert schon"},  // a hidden slug
      {"mein projekt", std::nullopt, "Projekt „mein projekt“ existiert schon"},
      {"..", std::nullopt, "Projekt „..“ existiert schon"},
      {"a/b", "ab", "Projektname „a/b“ geht nicht als Ordnername"},
      {"x/../../y", "xy", "Projektname „x/../../y“ geht nicht als Ordnername"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Cleared for each case, so that a message from the one before cannot satisfy the check.
    s.setStatusMessage(std::nullopt);
    const bool added = s.addCustomProject(c.typed);
    // A slug together with a message stands for a name whose slug would be fine but which is
    // refused all the same.
    if (c.slug && c.message.isEmpty()) {
      ASSERT_TRUE(added);
      const Project& p = s.allProjects().last();
      EXPECT_EQ(p.slug, *c.slug);
      EXPECT_EQ(p.name, Text::trimmedWithLineBreaks(c.typed));
      EXPECT_EQ(p.type, "custom");
      EXPECT_EQ(p.vaultDir, "Projects/" + p.name);
      EXPECT_EQ(storedStore().customProjects.last(), p);
      EXPECT_FALSE(s.statusMessage());
    } else {
      EXPECT_FALSE(added);
      EXPECT_EQ(s.statusMessage().value_or(""), c.message);
    }
  }
  EXPECT_FALSE(s.addCustomProject(" \n "));

  // Position 0 is the map's project, so this is "Mein Projekt". It is a copy, because removing it
  // changes the list.
  const Project mine = s.allProjects().at(1);
  s.removeCustomProject(mine);
  EXPECT_FALSE(slugs(s.allProjects()).contains(mine.slug));
  // Three names were accepted above and one is removed again.
  EXPECT_EQ(storedStore().customProjects.size(), 2);
  s.removeCustomProject(s.allProjects().first());  // a map project: nothing happens
  EXPECT_EQ(s.allProjects().first().slug, "geheim");
}

TEST_F(AppStateFixture, NewFolderProjectsStayUnderTheProjectsRoot) {
  vault.mkdir("Projekte/Eltern");
  AppState& s = start();
  const Project parent = s.allProjects().first();

  // The name is trimmed and the folder made below the parent, which gives the slug "eltern/kind".
  EXPECT_TRUE(s.addCustomProject(" Kind ", parent));
  EXPECT_TRUE(QFileInfo(vault.path("Projekte/Eltern/Kind")).isDir());
  EXPECT_EQ(slugs(s.allProjects()), (QStringList{"eltern", "eltern/kind"}));
  EXPECT_TRUE(s.hasChildren(parent));

  // Unlike in the map layout, a slash is allowed here and creates both folder levels.
  EXPECT_TRUE(s.addCustomProject("Neu/Tief"));
  EXPECT_TRUE(QFileInfo(vault.path("Projekte/Neu/Tief")).isDir());

  const qint64 version = s.fileVersion();
  EXPECT_FALSE(s.addCustomProject("Eltern"));
  EXPECT_EQ(s.statusMessage(), "Ordner „Eltern“ existiert schon");
  EXPECT_EQ(s.fileVersion(), version);  // no reload

  // Four ways out of the projects root: one step up, a climb after a harmless start, an absolute
  // path and the bare parent. Each must be refused before a folder is made.
  for (const QString& escape :
       {QString("../Raus"), QString("a/../../Raus"), vault.path("Raus"), QString("..")}) {
    SCOPED_TRACE(escape.toStdString());
    s.setStatusMessage(std::nullopt);
    EXPECT_FALSE(s.addCustomProject(escape));
    EXPECT_TRUE(s.statusMessage().value_or("").contains("außerhalb"));
  }
  EXPECT_FALSE(QFileInfo::exists(vault.path("Raus")));
  // Also rules out that the climbing part was merely cut off and the rest created inside the root.
  EXPECT_FALSE(QFileInfo::exists(vault.path("Projekte/Raus")));

  // A file in the way of the folder.
  put("Projekte/Datei", "x");
  // Below a plain file no folder can be created, so the system's error is reported after this
  // prefix.
  EXPECT_FALSE(s.addCustomProject("Datei/Unter"));
  EXPECT_TRUE(s.statusMessage().value_or("").startsWith("Ordner konnte nicht erstellt werden: "));
}

TEST_F(AppStateFixture, HidingAndShowingProjects) {
  vault.mkdir("Projekte/Alpha");
  vault.mkdir("Projekte/Beta");
  AppState& s = start();
  const Project alpha = s.allProjects().first();

  s.hideProject(alpha);
  EXPECT_EQ(slugs(s.projects()), QStringList{"beta"});
  EXPECT_EQ(slugs(s.hiddenProjects()), QStringList{"alpha"});
  EXPECT_EQ(storedStore().hiddenSlugs, QStringList{"alpha"});
  // Folder projects all have the type "folder" and therefore form a single group, here with beta
  // alone.
  EXPECT_EQ(s.groupedProjects(), (QList<AppState::ProjectGroup>{{"folder", s.projects()}}));

  // Hiding again changes nothing: no reload, no write.
  QFile::remove(stateFile());
  const qint64 version = s.fileVersion();
  s.hideProject(alpha);
  EXPECT_EQ(s.fileVersion(), version);
  EXPECT_FALSE(QFileInfo::exists(stateFile()));

  s.unhideProject(alpha);
  EXPECT_EQ(slugs(s.projects()), (QStringList{"alpha", "beta"}));
  // Showing a project that is not hidden still writes and reloads.
  QFile::remove(stateFile());
  s.unhideProject(alpha);
  EXPECT_TRUE(QFileInfo::exists(stateFile()));
  // Counted from before the repeated hiding, which added nothing; each of the two calls to show
  // the project reloaded once.
  EXPECT_EQ(s.fileVersion(), version + 2);

  s.hideProject(alpha);
  s.hideProject(s.allProjects().at(1));
  // With both projects hidden there is no group at all, not one with an empty list.
  EXPECT_TRUE(s.groupedProjects().isEmpty());
}
