/*
 * Tests how AppState lists, finds, creates and renames the sub-pages of a project, with real files
 * and links in the vault. A replacement for realpath counts path resolutions, which makes the cost
 * of lookups measurable. Most tests list the vault with start(), change files behind its back or
 * through the state, and then compare the disk, the selection, the file version and the status
 * message. A listing is a snapshot: files that the tests write themselves become known at the next
 * reload.
 */
#include <QDir>
#include <QFile>
#include <atomic>
#include <dlfcn.h>
#include <stdlib.h>

#include "core/text/Files.h"
#include "tests/app/state/AppStateFixture.h"

using AppStateSubpages = AppStateFixture;

namespace {

Project projectNamed(const AppState& s, const QString& slug) {
  for (const Project& p : s.allProjects())
    if (p.slug == slug) return p;
  // ASSERT macros return without a value and cannot be used here, so the failure is recorded and
  // an empty project returned.
  ADD_FAILURE() << "no project " << slug.toStdString();
  return {};
}

// Every path key resolves links through realpath: counting its calls counts the paths
// resolved. The program exports its symbols, so this one stands in for the C library's.
std::atomic<int> g_resolved{0};

}  // namespace

extern "C" char* realpath(const char* __restrict path, char* __restrict resolved) noexcept {
  using Real = char* (*)(const char*, char*);
  // RTLD_NEXT finds the definition that follows this one in the search order; calling realpath by
  // name would end in endless recursion. The static keeps the result, so the symbol is looked up
  // once.
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "realpath"));
  // The counter is atomic because background work may resolve paths too. Relaxed order is enough,
  // as no other data depends on it.
  g_resolved.fetch_add(1, std::memory_order_relaxed);
  return real(path, resolved);
}

TEST_F(AppStateSubpages, LookupsResolveNoListedPathAndEachOtherPathOnce) {
  put("Projekte/Alpha/Alpha.md", "main");
  for (int i = 0; i < 20; ++i) put(QStringLiteral("Projekte/Alpha/Seite %1.md").arg(i), "p");
  put("Projekte/Beta/Beta.md", "main");
  put("Projekte/Beta/Notiz.md", "n");
  ASSERT_TRUE(QFile::link(vault.path("Projekte"), vault.path("verweis")));
  AppState& s = start();
  QStringList listed;
  for (const QList<SubPage>& pages : s.subpages())
    for (const SubPage& page : pages) listed.append(page.url);
  // Twenty pages of Alpha and one of Beta; the main notes Alpha.md and Beta.md are not sub-pages.
  ASSERT_EQ(listed.size(), 21);

  // A sidebar refresh asks once per project for the shown page: no listed path is resolved.
  const int before = g_resolved.load();
  for (int round = 0; round < 50; ++round)
    for (const QString& url : listed) ASSERT_TRUE(s.subpage(url)) << url.toStdString();
  // That was 50 rounds of 21 pages, 1050 lookups, all answered by comparing the listed strings.
  EXPECT_EQ(g_resolved.load() - before, 0);

  // Another spelling of a page, and a path that is no page, are resolved once each.
  const QString linked = vault.path("verweis/Beta/Notiz.md");
  const QString other = vault.path("Projekte/Alpha/Alpha.md");
  for (int round = 0; round < 50; ++round) {
    const auto match = s.subpage(linked);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->project.slug, "beta");
    EXPECT_FALSE(s.subpage(other));
  }
  // A hundred lookups cost two resolutions, one for the hit and one for the miss, so a negative
  // answer is remembered as well.
  EXPECT_EQ(g_resolved.load() - before, 2);

  // A new listing forgets what was asked: a page made since is found.
  s.reload();
  const QString later = put("Projekte/Beta/Später.md", "p");
  EXPECT_FALSE(s.subpage(later));
  // The lookup above has just stored a miss for this path. The reload has to drop it, or the page
  // would stay unknown although it is now listed.
  s.reload();
  EXPECT_TRUE(s.subpage(later));
}

TEST_F(AppStateSubpages, FoundByPathThroughLinksAndInHiddenProjects) {
  put("Projekte/Alpha/Alpha.md", "main");
  put("Projekte/Alpha/Plan.md", "p");
  put("Projekte/Beta/Notiz.md", "n");
  ASSERT_TRUE(QFile::link(vault.path("Projekte"), vault.path("verweis")));
  AppState& s = start();
  s.hideProject(projectNamed(s, "beta"));

  // The path goes through a link and has a "." in it, so it equals the listed one only after being
  // resolved.
  const auto plan = s.subpage(vault.path("verweis/Alpha/./Plan.md"));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->project.slug, "alpha");
  EXPECT_EQ(plan->page.name, "Plan");
  const auto hidden = s.subpage(vault.path("Projekte/Beta/Notiz.md"));
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->project.slug, "beta");
  // The main note lies in the same folder but does not count as a sub-page.
  EXPECT_FALSE(s.subpage(vault.path("Projekte/Alpha/Alpha.md")));
  EXPECT_FALSE(s.subpage(vault.path("Projekte/Alpha/Fehlt.md")));
}

TEST_F(AppStateSubpages, CreatingNeverReplacesAPageAndShowsTheNewOne) {
  vault.mkdir("Projekte/Alpha");
  AppState& s = start();
  const Project alpha = projectNamed(s, "alpha");

  const auto first = s.createSubpage(alpha, "  Ideen ");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, vault.path("Projekte/Alpha/Ideen.md"));
  // The new page is selected and listed by the time the call returns, with no separate reload.
  EXPECT_EQ(s.lastSelection(), "s:" + *first);
  EXPECT_EQ(s.subpages().value("alpha").size(), 1);

  // A new page is empty, so it gets some text here; otherwise overwriting it would go unnoticed.
  ASSERT_TRUE(Files::writeText(*first, "schon da"));
  const auto second = s.createSubpage(alpha, "Ideen");
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, vault.path("Projekte/Alpha/Ideen 2.md"));
  EXPECT_EQ(vault.read("Projekte/Alpha/Ideen.md"), "schon da");
  EXPECT_EQ(vault.read("Projekte/Alpha/Ideen 2.md"), "");
  EXPECT_FALSE(s.statusMessage());

  // Trimming leaves "..", which names a folder and no page. The refusal keeps the selection on the
  // page created before.
  EXPECT_FALSE(s.createSubpage(alpha, " ..  "));
  EXPECT_EQ(s.statusMessage(), "Dieser Name geht nicht als Unterseite.");
  EXPECT_EQ(s.lastSelection(), "s:" + *second);
}

TEST_F(AppStateSubpages, CreatingFromATemplateFillsTheCleanedName) {
  vault.mkdir("Projekte/Alpha");
  const QString tpl = put("Vorlagen/Seite.md", "# {{title}}\n{{date:DD.MM.YYYY}}\n");
  AppState& s = start();
  // A slash would lead into a folder, so it becomes a hyphen: "A/B" gives the file A-B.md, and the
  // title in the template is filled with "A-B" too.
  const auto url = s.createSubpage(projectNamed(s, "alpha"), "A/B", tpl);
  ASSERT_TRUE(url);
  EXPECT_EQ(*url, vault.path("Projekte/Alpha/A-B.md"));
  EXPECT_EQ(vault.read("Projekte/Alpha/A-B.md"), "# A-B\n10.03.2025\n");

  // An unreadable template gives an empty page, silently.
  const auto empty = s.createSubpage(projectNamed(s, "alpha"), "Leer", vault.path("weg.md"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(vault.read("Projekte/Alpha/Leer.md"), "");
  EXPECT_FALSE(s.statusMessage());
}

TEST_F(AppStateSubpages, ANameHeldByALinkIsNeverWrittenThrough) {
  put("Projekte/Alpha/Alpha.md", "main");
  AppState& s = start();
  // The link's target does not exist. QFile::exists follows links and would call the name free,
  // and a write would then create the target outside the project.
  ASSERT_TRUE(QFile::link(aux.path() + "/nirgends.md", vault.path("Projekte/Alpha/Neu.md")));
  const auto url = s.createSubpage(projectNamed(s, "alpha"), "Neu");
  ASSERT_TRUE(url);
  EXPECT_EQ(*url, vault.path("Projekte/Alpha/Neu 2.md"));
  EXPECT_FALSE(QFile::exists(aux.path() + "/nirgends.md"));
}

TEST_F(AppStateSubpages, ACreateThatCannotWriteReportsAndSelectsNothing) {
  put("Projekte/Alpha/Alpha.md", "main");
  AppState& s = start();
  s.setLastSelection("start");
  // The project folder has been replaced by a file since it was listed.
  const Project alpha = projectNamed(s, "alpha");
  // The project was copied while its folder existed, so the create call below still aims at a
  // folder that is now a file.
  QDir(vault.path("Projekte/Alpha")).removeRecursively();
  put("Projekte/Alpha", "Datei");
  EXPECT_FALSE(s.createSubpage(alpha, "Neu"));
  ASSERT_TRUE(s.statusMessage());
  EXPECT_TRUE(s.statusMessage()->startsWith("Unterseite konnte nicht angelegt werden: "));
  // The new page is selected only after a successful write, so the old selection stands.
  EXPECT_EQ(s.lastSelection(), "start");
  EXPECT_EQ(vault.read("Projekte/Alpha"), "Datei");
}

TEST_F(AppStateSubpages, RenamingMovesTheFileAndTheShownSelection) {
  put("Projekte/Alpha/Alpha.md", "main");
  put("Projekte/Alpha/Alt.md", "alt");
  put("Projekte/Alpha/Anders.md", "anders");
  AppState& s = start();
  const Project alpha = projectNamed(s, "alpha");
  // Held by value, because the reload after a rename replaces the listing it came from.
  const SubPage page = s.subpage(vault.path("Projekte/Alpha/Alt.md"))->page;

  auto buffer = std::make_shared<EditorBuffer>(page.url, "alt, bearbeitet");
  // The buffer is captured by reference; a copied shared pointer inside its own callback would
  // keep the buffer alive forever.
  buffer->onFlush = [&] { Files::writeText(page.url, buffer->text()); };
  s.registerEditorBuffer(buffer);
  s.setLastSelection("s:" + page.url);
  const qint64 version = s.fileVersion();

  // Trimming gives "Alt" again, so the call ends before moving, reloading or raising the version.
  s.renameSubpage(page, alpha, "  Alt ");  // the same clean name: nothing happens
  EXPECT_EQ(s.fileVersion(), version);

  s.renameSubpage(page, alpha, "Anders");  // taken: the next free numbered name
  EXPECT_FALSE(vault.exists("Projekte/Alpha/Alt.md"));
  // The disk had "alt" until the rename, so the edited text shows that the editor was flushed
  // before the file was moved.
  EXPECT_EQ(vault.read("Projekte/Alpha/Anders 2.md"), "alt, bearbeitet");
  EXPECT_EQ(vault.read("Projekte/Alpha/Anders.md"), "anders");
  EXPECT_EQ(s.lastSelection(), "s:" + vault.path("Projekte/Alpha/Anders 2.md"));
  // The rename that did nothing and the one that moved the file add up to a single step.
  EXPECT_EQ(s.fileVersion(), version + 1);
  EXPECT_TRUE(s.subpage(vault.path("Projekte/Alpha/Anders 2.md")));

  // Renaming a page that is not shown leaves the selection alone.
  const SubPage other = s.subpage(vault.path("Projekte/Alpha/Anders.md"))->page;
  s.renameSubpage(other, alpha, "Drittes");
  EXPECT_EQ(s.lastSelection(), "s:" + vault.path("Projekte/Alpha/Anders 2.md"));
  EXPECT_TRUE(vault.exists("Projekte/Alpha/Drittes.md"));
}

TEST_F(AppStateSubpages, AFailedRenameChangesNothing) {
  put("Projekte/Alpha/Alpha.md", "main");
  AppState& s = start();
  const Project alpha = projectNamed(s, "alpha");
  // A page listed a moment ago whose file has gone since.
  const SubPage gone{vault.path("Projekte/Alpha/Weg.md"), "Weg", "alpha"};
  s.setLastSelection("s:" + gone.url);
  const qint64 version = s.fileVersion();
  s.renameSubpage(gone, alpha, "Neu");
  ASSERT_TRUE(s.statusMessage());
  EXPECT_TRUE(s.statusMessage()->startsWith("Umbenennen fehlgeschlagen: "));
  // The selection follows a page only when the move worked; otherwise it would point to a file
  // that does not exist.
  EXPECT_EQ(s.lastSelection(), "s:" + gone.url);
  EXPECT_EQ(s.fileVersion(), version);
  EXPECT_FALSE(vault.exists("Projekte/Alpha/Neu.md"));
}
