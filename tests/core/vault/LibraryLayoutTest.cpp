/*
 * Covers the rules that tell one storage layout from another: what a project's file is called, how
 * a folder is marked as a structured library, and when a folder is empty enough to become one. It
 * also checks when an earlier default location must be kept. Layout checks run on real temporary
 * folders, while the default locations are worked out from strings and an existence callback.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/vault/LibraryLayout.h"
#include "core/vault/StorageDefaults.h"
#include "tests/support/TestSupport.h"

TEST(LibraryLayout, ProjectFileNames) {
  EXPECT_EQ(LibraryLayout::vododiName("Garten", StorageLayout::vaultFolders), "Garten - Vododi.md");
  EXPECT_EQ(LibraryLayout::vododiName(" Garten ", StorageLayout::library), " Garten .md");
  EXPECT_EQ(LibraryLayout::vododiName("Garten", StorageLayout::libraryFlat), "Garten.md");
}

TEST(LibraryLayout, MarkerIsItsExistenceAndFixedBytes) {
  testing_support::TempVault v;
  // Neither folder exists, so writing the marker has to create the whole path. An older marker
  // with other content is overwritten below.
  const QString root = v.path("neu/lib");
  EXPECT_EQ(LibraryLayout::markerURL(root), root + "/.tamblix/library.json");
  EXPECT_FALSE(LibraryLayout::isStructured(root));
  ASSERT_TRUE(LibraryLayout::writeMarker(root));
  const QByteArray marker("{\"version\": 2, \"layout\": \"library\"}\n");
  EXPECT_EQ(v.read("neu/lib/.tamblix/library.json"), marker);
  EXPECT_EQ(marker.size(), 36);
  EXPECT_TRUE(LibraryLayout::isStructured(root));
  v.write("neu/lib/.tamblix/library.json", QByteArray("alt"));
  ASSERT_TRUE(LibraryLayout::writeMarker(root));
  EXPECT_EQ(v.read("neu/lib/.tamblix/library.json"), marker);

  // The marker's content plays no part in the check, only that something exists at its path.
  v.mkdir("b/.tamblix/library.json");  // even a folder of that name counts
  EXPECT_TRUE(LibraryLayout::isStructured(v.path("b")));

  // A file named .tamblix makes it impossible to create the folder, so the result must be false
  // and carry a reason.
  v.write("c/.tamblix", QByteArray("a file in the way"));
  const auto failed = LibraryLayout::writeMarker(v.path("c"));
  EXPECT_FALSE(failed);
  EXPECT_FALSE(failed.error.isEmpty());
}

TEST(LibraryLayout, FreshFolders) {
  // Hidden entries and files other than Markdown do not matter. Any visible sub-folder or Markdown
  // file does, whatever the case of its extension; the one exception is a file named exactly
  // Main.md holding only whitespace. Bytes that are not UTF-8 cannot be taken as blank.
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // name, content (null = folder)
    bool fresh;
  } cases[] = {
      {"empty", {}, true},
      {"hidden folder and photo", {{".obsidian", nullptr}, {"photo.png", "x"}}, true},
      {"blank main pad", {{"Main.md", "  \n\t\n"}}, true},
      {"main pad with text", {{"Main.md", "Wort"}}, false},
      {"other note", {{"notes.MD", ""}}, false},
      {"main pad spelled otherwise", {{"main.md", ""}}, false},
      {"empty sub-folder", {{"Sub", nullptr}}, false},
      {"main pad not UTF-8", {{"Main.md", "\xff"}}, false},
  };
  for (const auto& c : cases) {
    testing_support::TempVault v;
    // Null content stands for a folder. Both arms are cast to void so that the conditional has one
    // type and the results are dropped.
    for (const auto& [name, content] : c.files)
      content ? (void)v.write(name, QByteArray(content)) : (void)v.mkdir(name);
    EXPECT_EQ(LibraryLayout::isFreshForLibrary(v.root()), c.fresh) << c.what;
  }
  testing_support::TempVault v;
  EXPECT_TRUE(LibraryLayout::isFreshForLibrary(v.path("missing")));
  // Missing means different things here: a missing folder is fresh, but a missing file is not
  // blank.
  EXPECT_FALSE(LibraryLayout::isBlankFile(v.path("missing")));
}

TEST(StorageDefaults, PinnedFoldersKeepAnEarlierDefault) {
  const QString home = "/home/u";
  const struct {
    // A stored choice switches pinning off for both folders. The pages folder alone is not enough:
    // it is pinned only when a known page such as Arbeit.md lies in it, and the result is then the
    // folder, not the page.
    std::optional<QString> stored;
    std::set<QString> existing;
    std::optional<QString> folderRoot;
    std::optional<QString> pagesDir;
  } cases[] = {
      {std::nullopt, {}, std::nullopt, std::nullopt},
      {std::nullopt,
       {"/home/u/Documents/Tamblo", "/home/u/root/notizvododi/Arbeit.md"},
       "/home/u/Documents/Tamblo",
       "/home/u/root/notizvododi"},
      {"/elsewhere",
       {"/home/u/Documents/Tamblo", "/home/u/root/notizvododi/Main.md"},
       std::nullopt,
       std::nullopt},
      {std::nullopt, {"/home/u/root/notizvododi"}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto exists = [&](const QString& p) { return c.existing.count(p) > 0; };
    EXPECT_EQ(StorageDefaults::pinnedFolderRoot(home, c.stored, exists), c.folderRoot);
    EXPECT_EQ(StorageDefaults::pinnedPagesDir(home, c.stored, exists), c.pagesDir);
  }
}
