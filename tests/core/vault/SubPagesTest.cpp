/*
 * Checks which files of a project count as its sub pages, and which file name a new or renamed
 * page gets. The storage layout and the kind of project decide the naming: with a prefix, every
 * page file begins with the project name and " - ", otherwise the bare file name is the page name.
 * Main notes are kept apart from pages in listing, creating and renaming. The tests create real
 * files, since listing and the search for a free name depend on what is on disk.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/vault/SubPages.h"
#include "tests/support/TestSupport.h"

namespace {

VaultConfig configFor(const testing_support::TempVault& v, StorageLayout layout) {
  return v.config(layout);
}

// The missing folder path marks a project from the map, whose files are found through its vault
// folder.
Project mapProject(const QString& name) {
  return Project{name, name.toLower(), "one-timer", "Projects/" + name, std::nullopt};
}

// The slug is always "p", so only the path and the name taken from its last part differ between
// projects.
Project folderProject(const testing_support::TempVault& v, const QString& relative) {
  return Project{relative.section(u'/', -1), "p", "folder", "", v.path(relative)};
}

QStringList pageNames(const QList<SubPage>& pages) {
  QStringList out;
  for (const SubPage& p : pages) out << p.name;
  return out;
}

void touch(const testing_support::TempVault& v, const QString& folder,
           std::initializer_list<const char*> files) {
  for (const char* file : files) v.write(folder + "/" + file, QByteArray());
}

}  // namespace

TEST(SubPages, MapProjectPagesCarryThePrefix) {
  testing_support::TempVault v;
  touch(v, "Projects/Acme",
        {"Acme - Vododi.md", "Acme - Todos.md", "Acme - Plan.md", "Acme - notes.md",
         "Acme -Idee.md", "Acme - .md", "Other.md", "Acme - Plan (Konflikt 2024-01-01 10-00).md"});
  const QList<SubPage> pages =
      SubPages::list(mapProject("Acme"), configFor(v, StorageLayout::vaultMap));
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0], (SubPage{v.path("Projects/Acme/Acme - Plan.md"), "Plan", "acme"}));
  EXPECT_EQ(pages[0].noteId(), "sub/acme/Plan");
  EXPECT_EQ(pages[0].id(), pages[0].url);
}

TEST(SubPages, FolderProjectPagesAreTheOtherNotes) {
  testing_support::ScopedLocale locale("de_DE");
  testing_support::TempVault v;
  touch(v, "Garten",
        {"Vododi.md", "Todos.md", "Plan.MD", "Plan.alt.md", ".hidden.md", "Seite 10.md",
         "seite 2.md", "Seite 1.md"});
  // A directory is not a page, even if its name ends in .md.
  v.mkdir("Garten/Archiv.md");
  // The main note reached through a link is still the main note.
  ASSERT_TRUE(QFile::link(v.path("Garten/Vododi.md"), v.path("Garten/Verweis.md")));
  // Numbers in page names sort by value, so "seite 2" comes before "Seite 10". Case matters
  // neither for the order nor for the extension.
  EXPECT_EQ(pageNames(SubPages::list(folderProject(v, "Garten"),
                                     configFor(v, StorageLayout::libraryFlat))),
            (QStringList{"Plan", "Plan.alt", "Seite 1", "seite 2", "Seite 10"}));
}

TEST(SubPages, LayoutDecidesTheMainNote) {
  testing_support::TempVault v;
  touch(v, "Projekte/Garten", {"Garten.md", "Idee.md", "Garten - Plan.md"});
  const Project garten = folderProject(v, "Projekte/Garten");
  // In this layout Garten.md is the main note, and "Garten - Plan" is an ordinary name that keeps
  // its prefix.
  EXPECT_EQ(pageNames(SubPages::list(garten, configFor(v, StorageLayout::library))),
            (QStringList{"Garten - Plan", "Idee"}));
  // In an existing vault the project's notes carry its folder name as prefix.
  EXPECT_EQ(pageNames(SubPages::list(garten, configFor(v, StorageLayout::vaultFolders))),
            (QStringList{"Plan"}));
}

// Leading dots go before the extension does, which is why ".md" ends as "md" and not as nothing.
// Only one extension is removed, so "Plan.md.md" keeps the other.
TEST(SubPages, Sanitize) {
  const struct {
    QString in;
    QString out;
  } cases[] = {{"a/b:c\\d", "a-b-c-d"},
               {"zwei\nZeilen", "zwei Zeilen"},
               {"..versteckt", "versteckt"},
               {"Notiz.MD", "Notiz"},
               {" \t\u00a0", ""},
               {".md", "md"},
               {" Plan.md.md ", "Plan.md"}};
  for (const auto& c : cases) EXPECT_EQ(SubPages::sanitize(c.in), c.out) << c.in.toStdString();
}

TEST(SubPages, NewFilesAreFreeAndNeverTheMainNote) {
  testing_support::TempVault v;
  // Plan and Plan 2 are taken, so the search for a free name has to arrive at 3.
  touch(v, "Projects/Acme", {"Acme - Plan.md", "Acme - Plan 2.md"});
  const VaultConfig map = configFor(v, StorageLayout::vaultMap);
  const Project acme = mapProject("Acme");
  const struct {
    QString name;
    std::optional<QString> file;
  } cases[] = {
      {"Plan", "Acme - Plan 3.md"},   {"Neu", "Acme - Neu.md"}, {"Todos", std::nullopt},
      {"todos.md", std::nullopt},     {"   ", std::nullopt},    {"Todos 2", "Acme - Todos 2.md"},
      {"../../x", "Acme - -..-x.md"},
  };
  // "../../x" first becomes "..-..-x" and then loses its leading dots, so the result stays inside
  // the project folder.
  for (const auto& c : cases) {
    const auto url = SubPages::newURL(acme, c.name, map);
    EXPECT_EQ(url, c.file ? std::optional(v.path("Projects/Acme/") + *c.file) : std::nullopt)
        << c.name.toStdString() << " -> " << url.value_or("none").toStdString();
  }
  // A project whose folder leads out of the vault gets no page.
  const Project outside{"X", "x", "custom", "../elsewhere", std::nullopt};
  EXPECT_EQ(SubPages::newURL(outside, "Plan", map), std::nullopt);

  const VaultConfig library = configFor(v, StorageLayout::library);
  v.mkdir("Projekte/Acme");
  const Project folder = folderProject(v, "Projekte/Acme");
  EXPECT_EQ(SubPages::newURL(folder, "Acme", library), v.path("Projekte/Acme/Acme 2.md"));
  // A differently composed spelling of the main note's name is still the main note.
  v.mkdir("Projekte/Caf\u00e9");
  const Project cafe = folderProject(v, "Projekte/Caf\u00e9");
  EXPECT_EQ(SubPages::newURL(cafe, "Cafe\u0301", library),
            v.path("Projekte/Caf\u00e9/Cafe\u0301 2.md"));
}

TEST(SubPages, RenameNeedsANewName) {
  testing_support::TempVault v;
  touch(v, "Projekte/Garten", {"Plan.md"});
  const Project garten = folderProject(v, "Projekte/Garten");
  const VaultConfig cfg = configFor(v, StorageLayout::library);
  const SubPage plan{v.path("Projekte/Garten/Plan.md"), "Plan", "p"};
  // The name is cleaned before it is compared, so an added extension or outer spaces do not make
  // it a new one.
  EXPECT_EQ(SubPages::renamedURL(plan, "Plan.md", garten, cfg), std::nullopt);
  EXPECT_EQ(SubPages::renamedURL(plan, " Plan ", garten, cfg), std::nullopt);
  EXPECT_EQ(SubPages::renamedURL(plan, "Vododi", garten, cfg), std::nullopt);
  const SubPage cafe{v.path("Projekte/Garten/Caf\u00e9.md"), "Caf\u00e9", "p"};
  // Both spellings of é count as the same name, so there is nothing to rename.
  EXPECT_EQ(SubPages::renamedURL(cafe, "Cafe\u0301", garten, cfg), std::nullopt);
  // Linux tells case apart, so the lower-case name is free.
  EXPECT_EQ(SubPages::renamedURL(plan, "plan", garten, cfg), v.path("Projekte/Garten/plan.md"));
}
