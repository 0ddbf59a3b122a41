/*
 * Checks the two sources of projects: folders found by scanning a vault, and mappings read from a
 * JSON file. Both return a list of Project values in a fixed order, which the helpers reduce to
 * slugs or names for comparison. The folder tests build real directories in a temporary vault, the
 * map tests write the JSON file first and then load it with archived projects left out or
 * included.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/vault/FolderProjectLoader.h"
#include "core/vault/ProjectLoader.h"
#include "tests/support/TestSupport.h"

namespace {

// Keeps the list order and repeated entries, because the tests check both.
QStringList slugs(const QList<Project>& projects) {
  QStringList out;
  for (const Project& p : projects) out << p.slug;
  return out;
}

QStringList names(const QList<Project>& projects) {
  QStringList out;
  for (const Project& p : projects) out << p.name;
  return out;
}

}  // namespace

// Letters are lowered, spaces become hyphens and other signs vanish. In "Kunde A & B" the & goes
// but both spaces around it stay, hence two hyphens. A tab is dropped, not turned into a hyphen.
TEST(FolderProjectLoader, Slugify) {
  const struct {
    QString name;
    QString slug;
  } cases[] = {
      {"Über Uns", "über-uns"},
      {"Kunde A & B", "kunde-a--b"},
      {"!!!", ""},
      {"___", ""},
      {" Tab\tX ", "-tabx-"},
      {"e\u0301clair", "e\u0301clair"},  // a combining mark travels with its letter
      {"日本 2024", "日本-2024"},
      {"x² Ⓐ", "x²-ⓐ"},  // other numbers and alphabetic symbols count
  };
  for (const auto& c : cases)
    EXPECT_EQ(FolderProjectLoader::slugify(c.name), c.slug) << c.name.toStdString();
}

TEST(FolderProjectLoader, ScansFoldersOnlySkippingIgnoredHiddenAndLinked) {
  testing_support::TempVault v;
  // The folder "___" has an empty slug, so it is skipped together with "Deep" inside it.
  for (const char* folder : {"Attachments", "Vorlagen", ".git", "Kunde A", "kunde b", "___/Deep"})
    v.mkdir(folder);
  v.write("Notes.md", QByteArray("x"));
  ASSERT_TRUE(QFile::link(v.path("Kunde A"), v.path("Verweis")));
  const QList<Project> projects = FolderProjectLoader::loadProjects(v.root(), 4);
  ASSERT_EQ(projects.size(), 2);
  EXPECT_EQ(projects[0], (Project{"Kunde A", "kunde-a", "folder", "", v.path("Kunde A")}));
  EXPECT_EQ(projects[1].name, "kunde b");
  EXPECT_EQ(projects[1].slug, "kunde-b");
}

TEST(FolderProjectLoader, NestingIsPreOrderAndDepthLimited) {
  testing_support::TempVault v;
  // Epsilon lies on the fifth level, one below the limit of 4 used first. Templates is ignored,
  // and Inner with it.
  v.mkdir("Alpha/Beta/Gamma/Delta/Epsilon");
  v.mkdir("Alpha/Templates/Inner");
  v.mkdir("Alpha/Zeta");
  v.mkdir("Bravo");
  EXPECT_EQ(slugs(FolderProjectLoader::loadProjects(v.root(), 4)),
            (QStringList{"alpha", "alpha/beta", "alpha/beta/gamma", "alpha/beta/gamma/delta",
                         "alpha/zeta", "bravo"}));
  EXPECT_EQ(slugs(FolderProjectLoader::loadProjects(v.root(), 1)), (QStringList{"alpha", "bravo"}));
  // A limit of 0 acts like 1: the top level is listed in either case.
  EXPECT_EQ(slugs(FolderProjectLoader::loadProjects(v.root(), 0)), (QStringList{"alpha", "bravo"}));
}

TEST(FolderProjectLoader, SiblingsSortCaseInsensitivelyWithoutNumbers) {
  // Sorting follows the locale, so it is fixed here to make the order the same on every machine.
  testing_support::ScopedLocale locale("de_DE");
  testing_support::TempVault v;
  for (const char* folder : {"gamma", "Projekt 2", "Beta", "Projekt 10", "alpha", "A B", "a-b"})
    v.mkdir(folder);
  const QList<Project> projects = FolderProjectLoader::loadProjects(v.root(), 4);
  // Equal slugs are not made unique.
  EXPECT_EQ(slugs(projects).count("a-b"), 2);
  // The first two entries are "A B" and "a-b", whose order among themselves is left open. Digits
  // compare as characters, so "Projekt 10" comes before "Projekt 2".
  EXPECT_EQ(names(projects).mid(2),
            (QStringList{"alpha", "Beta", "gamma", "Projekt 10", "Projekt 2"}));
}

TEST(ProjectLoader, ReadsTheMapStrictly) {
  testing_support::TempVault v;
  const QString map = v.path("scripts/project-map.json");
  EXPECT_TRUE(ProjectLoader::loadProjects(map, false).isEmpty());  // missing

  // One malformed mapping empties the whole result, even if the others are fine. A mapping that
  // leads out of the vault is dropped alone, so "E" survives its four neighbours. The archived
  // type is matched with exact case: "Archiviert" counts as an ordinary type.
  const struct {
    const char* what;
    const char* json;
    QStringList names;  // without archived
    QStringList withArchived;
  } cases[] = {
      {"not JSON", "{", {}, {}},
      {"no mappings", R"({"maps":[]})", {}, {}},
      {"one mapping without project",
       R"({"mappings":[{"path":"a","project":"A"},{"path":"b"}]})",
       {},
       {}},
      {"type of the wrong kind", R"({"mappings":[{"path":"a","project":"A","type":3}]})", {}, {}},
      {"archived",
       R"({"mappings":[{"path":"a","project":"A","type":"archiviert"},)"
       R"({"path":"b","project":"B","type":"Archiviert"}]})",
       {"B"},
       {"A", "B"}},
      {"leading out of the vault",
       R"({"mappings":[{"path":"a","project":"A","vault_dir":"../x"},)"
       R"({"path":"b","project":"B","vault_dir":"/etc"},{"path":"c","project":"../c"},)"
       R"({"path":"d","project":"..","vault_dir":null},{"path":"e","project":"E"}]})",
       {"E"},
       {"E"}},
      {"a name with a slash stays inside",
       R"({"mappings":[{"path":"k/acme","project":"Kunde/Acme"}]})",
       {"Kunde/Acme"},
       {"Kunde/Acme"}},
  };
  for (const auto& c : cases) {
    v.write("scripts/project-map.json", QByteArray(c.json));
    EXPECT_EQ(names(ProjectLoader::loadProjects(map, false)), c.names) << c.what;
    EXPECT_EQ(names(ProjectLoader::loadProjects(map, true)), c.withArchived) << c.what;
  }
}

TEST(ProjectLoader, ReportsTheMappingsItRefuses) {
  testing_support::TempVault v;
  const QString map = v.write("scripts/project-map.json", QByteArray(R"({"mappings":[
      {"path":"a","project":"A","vault_dir":"../x"},
      {"path":"k/acme","project":"Kunde/Acme"},
      {"path":"c","project":"../c"},
      {"path":"d","project":"/d"},
      {"path":"e","project":"E","type":"archiviert","vault_dir":"/e"}]})"));
  // Collects the project names of refused mappings, in file order.
  QStringList refused;
  const QList<Project> projects = ProjectLoader::loadProjects(map, false, &refused);
  EXPECT_EQ(names(projects), QStringList{"Kunde/Acme"});
  EXPECT_EQ(projects.first().vaultDir, "Projects/Kunde/Acme");
  EXPECT_EQ(refused, (QStringList{"A", "../c", "/d"}));  // an archived one is not asked for
}

TEST(ProjectLoader, FillsDefaultsAndKeepsFileOrder) {
  testing_support::TempVault v;
  // The slug is the last part of the path with its case kept: "clients/acme/" gives "acme",
  // "a/Haus" gives "Haus". A missing vault_dir becomes "Projects/" plus the name, but an empty one
  // stays empty. A missing or null type becomes "one-timer".
  const QString map = v.write("scripts/project-map.json", QByteArray(R"({"x":1,"mappings":[
      {"path":"clients/acme/","project":"Acme"},
      {"path":"","project":"Root","type":null,"vault_dir":""},
      {"path":"a/Haus","project":"Haus","type":"hauptprojekt","vault_dir":"Projects/Haus"},
      {"path":"x/acme","project":"Acme","extra":true}]})"));
  const QList<Project> projects = ProjectLoader::loadProjects(map, false);
  ASSERT_EQ(projects.size(), 4);
  EXPECT_EQ(projects[0], (Project{"Acme", "acme", "one-timer", "Projects/Acme", std::nullopt}));
  EXPECT_EQ(projects[1], (Project{"Root", "", "one-timer", "", std::nullopt}));
  EXPECT_EQ(projects[2], (Project{"Haus", "Haus", "hauptprojekt", "Projects/Haus", std::nullopt}));
  EXPECT_EQ(projects[3], projects[0]);  // duplicates stay
}
