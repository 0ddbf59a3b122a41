/*
 * Checks the storage tab from its pure text helpers up to a real migration on disk. The tree
 * preview and the migration texts are tested as plain functions from input to text, without a
 * window. The other tests lay out a flat library in the temporary vault, or set folder paths,
 * before opening the tab, and then compare the widgets with the settings, the migration plan and
 * the files. The real run replaces the sync hooks and the reveal handler with recorders, so their
 * calls can be compared as lists.
 */
#include <QPushButton>

#include "app/settingswindow/MigrationSection.h"
#include "app/settingswindow/StorageTreePreview.h"
#include "core/text/CanonicalPath.h"
#include "core/vault/LibraryLayout.h"
#include "platform/FileReveal.h"
#include "tests/app/settingswindow/SettingsWindowFixture.h"

namespace {

using Line = StorageTreePreview::Line;

// Turns the preview into one text: a line per entry, with " | " and the note added where there is
// one. The expected trees below can then be read as they would look.
QString show(const QList<Line>& lines) {
  QStringList out;
  for (const Line& l : lines)
    out << StorageTreePreview::prefixed(l) + (l.note.isEmpty() ? QString() : " | " + l.note);
  return out.join('\n');
}

// Fills the three fields these tests set; the rest of the project keeps its defaults.
Project project(const QString& name, const QString& slug, const QString& dir) {
  Project p;
  p.name = name;
  p.slug = slug;
  p.vaultDir = dir;
  return p;
}

class StorageTabTest : public SettingsWindowFixture {
 protected:
  // Builds the preview's input for a layout. The first list holds Alpha alone, the second also
  // Hidden and a subproject. The expected trees show Alpha as the sample folder but count 2
  // projects, Alpha and Hidden, as "alpha/sub" lies below another project. The two titles after
  // the lists appear in the notes of the page files, and the last path is the home folder
  // shortened to "~".
  StorageTreePreview::Input input(StorageLayout layout, const QString& root, const QString& pad) {
    VaultConfig config;
    config.vaultRoot = root;
    config.mainPad = pad;
    config.layout = layout;
    return {config,
            {project("Alpha", "alpha", "Alpha")},
            {project("Alpha", "alpha", "Alpha"), project("Hidden", "hidden", "Hidden"),
             project("Sub", "alpha/sub", "Alpha/Sub")},
            "Privat",
            "Firma",
            "/home/anna"};
  }

  // A flat library with n project folders, each with its old project note.
  QString flatLibrary(int projects) {
    const QString root = vault.mkdir("Bibliothek");
    // The number is padded to two digits, so the folders are P00, P01 and so on, up to P19 for 20
    // projects.
    for (int i = 0; i < projects; ++i)
      put(QStringLiteral("Bibliothek/P%1/Vododi.md").arg(i, 2, 10, QChar('0')), "x\n");
    put("Bibliothek/Main.md", "main\n");
    useFolders(root);
    return root;
  }
};

TEST_F(StorageTabTest, TreeLinesOfTheFourLayouts) {
  const QString root = "/home/anna/Notes";
  struct Case {
    StorageLayout layout;
    QString pad;
    QString expected;
  };
  // The place of the main pad relative to the root decides where the pages are listed. In the root
  // itself they are direct entries, in a folder below it they sit one level deeper under that
  // folder, and outside it they get a block of their own with its own path. The file names stay
  // Privat.md and Arbeit.md; a page's title reaches just the note, as "Firma" on Arbeit.md shows.
  const Case cases[] = {
      {StorageLayout::libraryFlat, root + "/Main.md",
       "Notes/\n└ Privat.md | Seite „Privat“\n└ Arbeit.md | Seite „Firma“\n"
       "└ Alpha/ | Projekte direkt im Ordner (alter Aufbau)\n    └ Vododi.md | Projekt-Vododi"},
      {StorageLayout::library, root + "/Main.md",
       "Notes/\n└ Privat.md | Seite „Privat“\n└ Arbeit.md | Seite „Firma“\n"
       "└ Projekte/ | 2 Projekte, Unterordner = Subprojekte\n    └ Alpha/\n"
       "        └ Alpha.md | Projekt-Vododi\n        └ attachments/ | Bilder, Handschrift\n"
       "└ .tamblix/ | Kennzeichen der Bibliothek (unsichtbar)"},
      {StorageLayout::vaultFolders, root + "/Tamblix/Main.md",
       "Notes/\n└ Tamblix/ | Seiten der Startseite\n    └ Privat.md | Seite „Privat“\n"
       "    └ Arbeit.md | Seite „Firma“\n└ Projects/ | 2 Projekte, Unterordner = Subprojekte\n"
       "    └ Alpha/\n        └ Alpha - Vododi.md | Projekt-Vododi\n"
       "        └ attachments/ | Bilder, Handschrift"},
      // A pages folder beside the root whose name merely begins with the root's is outside.
      {StorageLayout::vaultMap, "/home/anna/Notes Pages/Main.md",
       "Notes/\n└ scripts/project-map.json | Projektliste\n"
       "└ Alpha/Alpha - Vododi.md | Projekt-Vododi\n└ Inbox.md | Capture mit Projekt\n"
       "~/Notes Pages/ | Seiten-Ordner\n└ Privat.md | Seite „Privat“\n└ Arbeit.md | Seite „Firma“"},
      // Two levels inside: the whole relative path at depth 1.
      {StorageLayout::libraryFlat, root + "/a/b/Main.md",
       "Notes/\n└ a/b/ | Seiten der Startseite\n    └ Privat.md | Seite „Privat“\n"
       "    └ Arbeit.md | Seite „Firma“\n└ Alpha/ | Projekte direkt im Ordner (alter Aufbau)\n"
       "    └ Vododi.md | Projekt-Vododi"},
  };
  for (const Case& c : cases) {
    StorageTreePreview::Input in = input(c.layout, root, c.pad);
    EXPECT_EQ(show(StorageTreePreview::lines(in)), c.expected) << toRaw(c.layout).toStdString();
  }
}

TEST_F(StorageTabTest, TreeWithoutAVisibleTopLevelProjectShowsTheExample) {
  StorageTreePreview::Input in = input(StorageLayout::library, "/r/Lib", "/r/Lib/Main.md");
  // A subproject alone does not serve as the sample, so the tree falls back to the invented
  // project "Kunde A".
  in.projects = {project("Sub", "alpha/sub", "Alpha/Sub")};
  EXPECT_TRUE(show(StorageTreePreview::lines(in)).contains("    └ Kunde A/\n        └ Kunde A.md"));
  // The map layout has no such fallback: without a visible top-level project its project line is
  // left out.
  in.config.layout = StorageLayout::vaultMap;
  in.config.mainPad = "/r/Lib/Tamblix/Main.md";
  EXPECT_FALSE(show(StorageTreePreview::lines(in)).contains("Projekt-Vododi"));
}

TEST_F(StorageTabTest, FolderRowsShowHomeAsTildeAndStandardResets) {
  startServices(shellServices());
  settings->setFolderRootPath(home() + "/Notizen");
  openView(SettingsTab::storage);
  // The full text is compared because the label may shorten what it shows when space is short.
  auto* path = child<ElidedLabel>("folderRoot_path");
  EXPECT_EQ(path->fullText(), "~/Notizen");
  auto* standard = child("folderRoot_standard");
  EXPECT_TRUE(standard->isEnabled());
  QTest::mouseClick(standard, Qt::LeftButton);
  // Standard removes the stored path instead of writing the default into it, so the setting is
  // empty again and the label shows the default folder.
  EXPECT_EQ(settings->folderRootPath(), std::nullopt);
  EXPECT_EQ(path->fullText(), "~/Documents/Tamblix");
  EXPECT_FALSE(standard->isEnabled());
  // A home folder's name as a prefix of another folder is no home folder.
  settings->setFolderRootPath(home() + "2/x");
  EXPECT_EQ(path->fullText(), home() + "2/x");

  // The vault system shows its two rows and no migration section.
  QTest::mouseClick(child<SegmentedControl>("storageSystem")->button(1), Qt::LeftButton);
  EXPECT_EQ(settings->storageSystem(), StorageSystem::vault);
  // child() finds hidden widgets too, so these rows still exist after the switch and are merely
  // not shown.
  EXPECT_FALSE(child<QWidget>("folderRoot")->isVisible());
  EXPECT_TRUE(child<QWidget>("vaultPath")->isVisible());
  EXPECT_EQ(child<ElidedLabel>("mainPadDir_path")->fullText(), "~/root/vault/Tamblix");
  EXPECT_FALSE(child<QWidget>("migrationSection")->isVisible());
}

TEST_F(StorageTabTest, MigrationStepTextsAndTheirLimit) {
  using Step = LibraryMigration::Step;
  const QString root = "/lib";
  // Paths are shown relative to the library root. A rename stays within its folder, so its target
  // is the bare file name, and an archived main file names the backup folder as its target.
  EXPECT_EQ(MigrationTexts::stepText(Step::moveFolder("/lib/A", "/lib/Projekte/A"), root),
            "A  →  Projekte/A");
  EXPECT_EQ(MigrationTexts::stepText(
                Step::renameVododi("/lib/Projekte/A/Vododi.md", "/lib/Projekte/A/A.md"), root),
            "Projekte/A/Vododi.md  →  A.md");
  EXPECT_EQ(MigrationTexts::stepText(
                Step::archiveMain("/lib/Main.md", "/lib/.tamblix/backup/Main.md"), root),
            "Main.md (leer)  →  .tamblix/backup");
  // A skip shows the last part of the path and the reason, even for a path outside the root.
  EXPECT_EQ(MigrationTexts::stepText(Step::skip("/elsewhere/X", "Gibt es schon"), root),
            "X: Gibt es schon");
  // Fourteen steps are listed before counting starts, so 14 leaves no extra line, 15 gives 1 and
  // 40 gives 26.
  EXPECT_EQ(MigrationTexts::moreLine(14), "");
  EXPECT_EQ(MigrationTexts::moreLine(15), "+ 1 weitere");
  EXPECT_EQ(MigrationTexts::moreLine(40), "+ 26 weitere");

  LibraryMigration::Result done;
  done.moved = 3;
  done.renamed = 2;
  EXPECT_EQ(MigrationTexts::resultText(done),
            "Umgestellt: 3 Ordner verschoben, 2 Dateien umbenannt.");
  // The skipped part joins the sentence just when something was skipped; the text above has none.
  done.skipped = {"a", "b"};
  EXPECT_EQ(MigrationTexts::resultText(done),
            "Umgestellt: 3 Ordner verschoben, 2 Dateien umbenannt, 2 übersprungen.");
  LibraryMigration::Result failed;
  failed.failed = {"Alpha"};
  EXPECT_EQ(MigrationTexts::resultText(failed),
            "Nicht umgestellt: Alpha — alles ist wieder am alten Platz.");
  // A rollback that left something moved says so.
  failed.pathMap.insert("/lib/B", "/lib/Projekte/B");
  EXPECT_EQ(MigrationTexts::resultText(failed),
            "Nicht umgestellt: Alpha — nicht alles ist zurückverschoben, das Backup liegt bereit.");
}

TEST_F(StorageTabTest, PlansListFourteenStepsAndCountTheRestAndASkipOnlyPlan) {
  // Each project gives a folder move and a rename, and the library one step more: at most 14
  // rows are listed, the rest counted in the "weitere" line.
  for (int projects : {6, 7, 20}) {
    // openView() reuses services and a window that already exist, so both have to go before the
    // next library. The view is a QPointer and becomes null by itself when the window is deleted.
    services.reset();
    delete view;
    const QString root = flatLibrary(projects);
    openView(SettingsTab::storage);
    const auto plan = services->appState().libraryMigrationPlan();
    ASSERT_GE(plan.size(), 2 * projects);
    // A plan of 15 steps gives 14 rows and the line "+ 1 weitere"; a plan of up to 14 gives one
    // row per step and no such line.
    const qsizetype rows = std::min<qsizetype>(plan.size(), 14);
    const QString more =
        plan.size() > 14 ? QString("+ %1 weitere").arg(plan.size() - 14) : QString();
    QWidget* steps = child<QWidget>("migrationSteps");
    EXPECT_EQ(steps->findChildren<QLabel*>("iconLineText").size(), rows) << projects;
    // Uses findChild() directly, because child() reports a failure when nothing is found, and here
    // a missing line is the right result for a short plan.
    auto* moreLine = steps->findChild<QLabel*>("migrationMore");
    EXPECT_EQ(moreLine ? moreLine->text() : QString(), more);
    EXPECT_TRUE(child("migrate")->isEnabled());
    // The next library is made under the same name, so leftover projects would add steps to its
    // plan.
    QDir(root).removeRecursively();
  }
  // A folder "Projekte" that exists already leaves only skips: nothing to press.
  services.reset();
  delete view;
  flatLibrary(1);
  put("Bibliothek/Projekte/P00/Vododi.md", "schon da\n");
  openView(SettingsTab::storage);
  const auto plan = services->appState().libraryMigrationPlan();
  // none_of() is true for an empty range, so an empty plan would otherwise count as one made of
  // skips.
  ASSERT_FALSE(plan.isEmpty());
  // The button is checked just when no step of the plan is a change.
  if (std::none_of(plan.begin(), plan.end(), [](const auto& s) { return s.isChange(); })) {
    EXPECT_FALSE(child("migrate")->isEnabled());
  }
}

TEST_F(StorageTabTest, MigratingARealFlatLibraryReportsAndRestartsSyncBySetting) {
  const QString root = flatLibrary(2);
  SettingsView& v = openView(SettingsTab::storage);
  QStringList syncCalls;
  // Replaced after the window is open, because starting the services installs the real hooks and
  // would overwrite these.
  services->startSync = [&] { syncCalls << "start"; };
  services->stopSync = [&] { syncCalls << "stop"; };
  settings->setSyncEnabled(true);
  // Switching sync on may already have called a hook, and the list should hold just the calls of
  // the migration.
  syncCalls.clear();
  QStringList revealed;
  FileReveal::setHandler([&](const QString& path) { revealed << path; });

  QTest::mouseClick(child("migrate"), Qt::LeftButton);
  EXPECT_TRUE(v.migrating());
  // The section is rebuilt on each change; the old widgets go at the next deferred delete.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(child<QPushButton>("migrate")->text(), "Backup läuft …");
  EXPECT_FALSE(child("migrate")->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !v.migrating(); }, 30000));
  // Sync is stopped before files move and started again afterwards, because the setting is on.
  EXPECT_EQ(syncCalls, (QStringList{"stop", "start"}));
  ASSERT_TRUE(v.migrationOutcome());
  ASSERT_TRUE(v.migrationOutcome()->backup);
  EXPECT_TRUE(QFileInfo::exists(*v.migrationOutcome()->backup));
  EXPECT_TRUE(QFileInfo::exists(root + "/Projekte/P00/P00.md"));
  const QStringList texts = [&] {
    QStringList out;
    for (QLabel* l : child<QWidget>("migrationSection")->findChildren<QLabel*>()) out << l->text();
    return out;
  }();
  EXPECT_TRUE(
      texts.contains("Umgestellt: 2 Ordner verschoben, 2 Dateien umbenannt, 1 übersprungen."))
      << texts.join(" / ").toStdString();
  // Done: only the outcome stays, with the backup's reveal.
  EXPECT_FALSE(v.findChild<QWidget*>("migrationSteps"));
  QTest::mouseClick(child("revealBackup"), Qt::LeftButton);
  EXPECT_EQ(revealed, QStringList{*v.migrationOutcome()->backup});
  // The handler refers to a local list, so it must be taken out before the test ends.
  FileReveal::setHandler({});

  // Sync off: it is kept stopped after a run (here refused: already moved).
  settings->setSyncEnabled(false);
  syncCalls.clear();
  // Called directly, since the finished section has no migrate button left to press.
  v.startMigration();
  ASSERT_TRUE(waitUntil([&] { return !v.migrating(); }, 30000));
  EXPECT_EQ(syncCalls, (QStringList{"stop", "stop"}));
  EXPECT_EQ(v.migrationOutcome()->error, "Schon umgestellt.");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A refused run makes no backup, so there is nothing to reveal. The deferred deletes are sent
  // first, or the button from the first run could still be found.
  EXPECT_FALSE(v.findChild<QWidget*>("revealBackup"));
}

}  // namespace
