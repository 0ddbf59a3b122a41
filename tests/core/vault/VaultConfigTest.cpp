/*
 * Checks how a vault configuration is built from environment values, and which paths follow from
 * it under each storage layout. The small helpers build configurations and projects from plain
 * strings, so the tests of derived paths need nothing on disk. The tests of folder notes and of
 * containment work in temporary folders instead, because their answers depend on existing files
 * and symbolic links.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "core/vault/VaultConfig.h"
#include "tests/support/TestSupport.h"

namespace {

// Kept by hand: a new layout is missed by the loops over this list until it is added here.
const StorageLayout allLayouts[] = {StorageLayout::libraryFlat, StorageLayout::library,
                                    StorageLayout::vaultMap, StorageLayout::vaultFolders};

// The main pad lies outside every root passed in, so a board page wrongly derived from the vault
// root would show up as a wrong path.
VaultConfig config(const QString& root, StorageLayout layout) {
  return VaultConfig{root, "/a/b/Main.md", "/s/state.json", layout};
}

// Describes a project by a folder relative to the vault root; the last field stays unset, which
// tells it apart from a folder project.
Project mapProject(const QString& name, const QString& vaultDir) {
  return Project{name, name.toLower(), "one-timer", vaultDir, std::nullopt};
}

// The name is the last part of the path, so a folder ending in "Projekte/Garten" gives "Garten".
Project folderProject(const QString& folder) {
  return Project{QDir(folder).dirName(), "x", "folder", "", folder};
}

}  // namespace

TEST(VaultConfig, StandardTakesDefaultsAndVerbatimOverrides) {
  const QString home = QDir::homePath();
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const VaultConfig plain = VaultConfig::standard(QMap<QString, QString>{});
  EXPECT_EQ(plain, (VaultConfig{home + "/root/vault", home + "/root/notizvododi/Main.md",
                                data + "/Vellastro/state.json", StorageLayout::vaultMap}));

  // Overriding one location must leave the other two at their defaults.
  const VaultConfig vault = VaultConfig::standard({{"VELLASTRO_VAULT", "/tmp/v"}});
  EXPECT_EQ(vault.vaultRoot, "/tmp/v");
  EXPECT_EQ(vault.mainPad, plain.mainPad);
  EXPECT_EQ(vault.stateFile, plain.stateFile);

  // No tilde expansion: a relative value is taken from the current folder.
  const VaultConfig other = VaultConfig::standard(
      {{"VELLASTRO_MAINPAD", "~/pad/Main.md"}, {"VELLASTRO_STATE", "/x/s.json"}});
  EXPECT_EQ(other.mainPad, QDir::currentPath() + "/~/pad/Main.md");
  EXPECT_EQ(other.stateFile, "/x/s.json");
  EXPECT_EQ(VaultConfig::standard({{"VELLASTRO_VAULT", ""}}).vaultRoot, QDir::currentPath());
}

TEST(VaultConfig, LayoutRawValues) {
  for (StorageLayout layout : allLayouts) EXPECT_EQ(fromRaw<StorageLayout>(toRaw(layout)), layout);
  EXPECT_EQ(toRaw(StorageLayout::vaultFolders), "vaultFolders");
  // Matching is exact: a capital letter or a trailing space gives no layout at all rather than the
  // nearest one.
  for (const char* bad : {"Library", "", "library "})
    EXPECT_EQ(fromRaw<StorageLayout>(bad), std::nullopt) << bad;
  EXPECT_FALSE(isFolderBased(StorageLayout::vaultMap));
  EXPECT_TRUE(isFolderBased(StorageLayout::library));
}

TEST(VaultConfig, DerivedLocations) {
  // Only the projects root differs by layout. The other paths are expected to be the same in every
  // round.
  const struct {
    StorageLayout layout;
    QString projectsRoot;
  } cases[] = {{StorageLayout::libraryFlat, "/v"},
               {StorageLayout::library, "/v/Projekte"},
               {StorageLayout::vaultMap, "/v"},
               {StorageLayout::vaultFolders, "/v/Projects"}};
  for (const auto& c : cases) {
    const VaultConfig cfg = config("/v", c.layout);
    EXPECT_EQ(cfg.projectsRoot(), c.projectsRoot);
    // The board pages follow the main pad, wherever the vault is.
    EXPECT_EQ(cfg.privatePage(), "/a/b/Privat.md");
    EXPECT_EQ(cfg.workPage(), "/a/b/Arbeit.md");
    EXPECT_EQ(cfg.inbox(), "/v/Inbox.md");
    EXPECT_EQ(cfg.projectMap(), "/v/scripts/project-map.json");
    // The file goes into the vault-relative folder and its name starts with the project name. That
    // holds even for the layout whose projects root is "/v/Projekte", so this path is not built
    // from projectsRoot().
    const Project haus = mapProject("Haus", "Projects/Haus");
    EXPECT_EQ(cfg.vododiFile(haus), "/v/Projects/Haus/Haus - Vododi.md");
    EXPECT_EQ(cfg.todosFile(haus), "/v/Projects/Haus/Haus - Todos.md");
    EXPECT_EQ(cfg.vododiFile(mapProject("Root", "")), "/v/Root - Vododi.md");
  }
  // A trailing slash must not turn "Main.md" into a folder: the page still belongs beside it, in
  // "/a/b".
  const VaultConfig slashed{"/v", "/a/b/Main.md/", "/s/state.json", StorageLayout::vaultMap};
  EXPECT_EQ(slashed.privatePage(), "/a/b/Privat.md");
}

TEST(VaultConfig, FolderProjectNoteDependsOnLayoutAndOldVododi) {
  testing_support::TempVault v;
  const QString folder = v.mkdir("Projekte/Garten");
  const Project garten = folderProject(folder);
  const struct {
    StorageLayout layout;
    const char* withoutVododi;
  } cases[] = {{StorageLayout::libraryFlat, "Vododi.md"},
               {StorageLayout::library, "Garten.md"},
               {StorageLayout::vaultMap, "Vododi.md"},
               {StorageLayout::vaultFolders, "Garten - Vododi.md"}};
  // This loop has to run before Vododi.md is written below, because that file overrides the name
  // chosen by the layout.
  for (const auto& c : cases) {
    const VaultConfig cfg = config(v.root(), c.layout);
    EXPECT_EQ(cfg.vododiFile(garten), folder + "/" + c.withoutVododi);
    EXPECT_EQ(cfg.todosFile(garten), folder + "/Todos.md");
  }
  // The file's existence decides, not its content. From here on even the library layout, which
  // gave "Garten.md" above, must answer "Vododi.md".
  v.write("Projekte/Garten/Vododi.md", QByteArray());
  for (StorageLayout layout : allLayouts)
    EXPECT_EQ(config(v.root(), layout).vododiFile(garten), folder + "/Vododi.md");
}

TEST(VaultConfig, ContainsProjectKeepsEveryPathInsideTheVault) {
  testing_support::TempVault v;
  testing_support::TempVault outside;
  v.mkdir("Projects/Haus");
  v.mkdir("Projekte/Garten");
  v.mkdir("Projekte/Weg");
  // The link lies inside the vault but leads out of it, so comparing path text alone would accept
  // it. The assertion matters: without the link this would be just a missing folder, and those
  // count as inside.
  ASSERT_TRUE(QFile::link(outside.root(), v.path("Projects/Link")));
  ASSERT_TRUE(QFile::link(outside.path("x.md"), v.path("Projekte/Weg/Todos.md")));
  const VaultConfig map = config(v.root(), StorageLayout::vaultMap);
  const VaultConfig library = config(v.root(), StorageLayout::library);
  // Missing folders may be inside, since a project can be checked before its folder exists.
  // "Projects/../../x" goes down one level and up two, so it ends beside the vault. Project names
  // become part of file names and are therefore checked like folders, yet a slash alone, as in
  // "Kunde/Acme", is allowed.
  const struct {
    const char* what;
    VaultConfig cfg;
    Project project;
    bool inside;
  } cases[] = {
      {"map folder", map, mapProject("Haus", "Projects/Haus"), true},
      {"missing map folder", map, mapProject("Neu", "Projects/Neu"), true},
      {"vault root", map, mapProject("Haus", ""), true},
      {"dot-dot folder", map, mapProject("Haus", "Projects/../../x"), false},
      {"absolute folder", map, mapProject("Haus", "/etc"), false},
      {"dot-dot name", map, mapProject("../../x", "Projects"), false},
      {"absolute name", map, mapProject("/x", "Projects"), false},
      {"nested name", map, mapProject("Kunde/Acme", "Projects/Kunde/Acme"), true},
      {"linked folder", map, mapProject("Haus", "Projects/Link"), false},
      {"folder project", library, folderProject(v.path("Projekte/Garten")), true},
      {"projects root itself", library, folderProject(v.path("Projekte")), false},
      {"folder elsewhere", library, folderProject(outside.root()), false},
      {"linked note", library, folderProject(v.path("Projekte/Weg")), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.cfg.containsProject(c.project), c.inside) << c.what;
}
