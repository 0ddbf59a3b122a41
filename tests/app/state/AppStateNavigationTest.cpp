/*
 * Checks what opening notes, files and days does to the navigation: the selection, written as a
 * prefix and a slug, path or day, the recent notes, the open files and the request to jump to a
 * line. Most notes are made in memory, because opening one does not need its file. Two lists are
 * also read back from the preference store, to show that they are saved. Files are told apart by
 * their resolved path, while the selection keeps the path as it was written or listed.
 */
#include <QFile>

#include "tests/app/state/AppStateFixture.h"

using AppStateNavigation = AppStateFixture;

namespace {

IndexedNote note(const QString& id, const QString& url, NoteKind kind) {
  return IndexedNote(NoteSource{id, url, "Titel", kind, {}, {}}, {}, {});
}

// A key that was never stored gives an empty list.
QStringList storedStrings(UserDefaults& d, const QString& key) {
  QStringList out;
  for (const QVariant& v : d.array(key).value_or(QVariantList{})) out.append(v.toString());
  return out;
}

}  // namespace

TEST_F(AppStateNavigation, OpeningANoteNavigatesByItsKind) {
  AppState& s = start();
  const QString sub = vault.path("Projekte/Alpha/Seite.md");
  const QString outside = aux.path() + "/draussen/x.md";
  // Pages, projects and days are named by the rest of their id, so "vododi/kunden/alpha" gives
  // "p:kunden/alpha"; sub-pages and files are named by their path.
  struct Case {
    IndexedNote note;
    QString selection;
  } cases[] = {
      {note("page/private", vault.path("Privat.md"), NoteKind::page), "pg:private"},
      {note("page/work", vault.path("Arbeit.md"), NoteKind::page), "pg:work"},
      {note("vododi/kunden/alpha", vault.path("a.md"), NoteKind::project), "p:kunden/alpha"},
      {note("sub/alpha/Seite", sub, NoteKind::subpage), "s:" + sub},
      {note("daily/2025-03-10", vault.path("Tagesnotizen/2025-03-10.md"), NoteKind::daily),
       "d:2025-03-10"},
      {note("file:" + outside, outside, NoteKind::file), "f:" + outside},
  };
  int shown = 0;
  s.onShowMainWindow = [&] { ++shown; };
  for (const Case& c : cases) {
    s.open(c.note);
    EXPECT_EQ(s.lastSelection(), c.selection);
    EXPECT_EQ(s.recentNotes().value(0), c.note.id());
  }
  // Once for each of the six notes.
  EXPECT_EQ(shown, 6);
  EXPECT_EQ(s.openFiles(), QStringList{outside});  // only the outside file is listed
  // No line was given, so there is nothing to jump to.
  EXPECT_FALSE(s.jumpRequest());
}

TEST_F(AppStateNavigation, EveryJumpRequestDiffersFromTheLast) {
  AppState& s = start();
  vault.mkdir("echt");
  // Seite.md itself is never written; the folder's link is enough to make the written path and the
  // resolved one differ.
  ASSERT_TRUE(QFile::link(vault.path("echt"), vault.path("link")));
  const IndexedNote viaLink =
      note("sub/alpha/Seite", vault.path("link/../link/Seite.md"), NoteKind::subpage);

  s.open(viaLink, 4);
  ASSERT_TRUE(s.jumpRequest());
  EXPECT_EQ(*s.jumpRequest(), (AppState::JumpRequest{
                                  LibraryMigration::canonical(vault.path("echt/Seite.md")), 4, 1}));
  // The page is named by the path as written; only the jump uses the canonical key.
  EXPECT_EQ(s.lastSelection(), "s:" + viaLink.source.url);

  s.open(viaLink, 4);
  // Same note and same line as before: the token alone makes the two requests unequal.
  EXPECT_EQ(s.jumpRequest()->token, 2);
  s.open(viaLink);  // no line: the request stays
  EXPECT_EQ(s.jumpRequest()->token, 2);
}

TEST_F(AppStateNavigation, RecentNotesAreCappedMostRecentFirst) {
  AppState& s = start();
  for (int i = 1; i <= 12; ++i) s.rememberRecent(QString("n%1").arg(i));
  EXPECT_EQ(s.recentNotes().size(), 12);
  EXPECT_EQ(s.recentNotes().first(), "n12");

  // The list is full at 12, so n13 pushes out n1, the oldest.
  s.rememberRecent("n13");
  QStringList ids = storedStrings(*defaults, "recentNotes");
  EXPECT_EQ(ids.size(), 12);
  EXPECT_EQ(ids.first(), "n13");
  EXPECT_FALSE(ids.contains("n1"));

  s.rememberRecent("n5");  // moves to the front, the list does not grow
  ids = storedStrings(*defaults, "recentNotes");
  EXPECT_EQ(ids.size(), 12);
  EXPECT_EQ(ids.first(), "n5");
  EXPECT_EQ(ids.count("n5"), 1);
  EXPECT_EQ(ids.at(1), "n13");
}

TEST_F(AppStateNavigation, OpenFilesAreListedOnceAndClosedByTheirFile) {
  AppState& s = start();
  const QString real = vault.write("docs/a.md", QString("a"));
  ASSERT_TRUE(QFile::link(vault.path("docs"), vault.path("alias")));
  const QString other = vault.write("docs/b.md", QString("b"));

  s.openFile(real);
  s.openFile(vault.path("alias/./a.md"));  // the same file through a link
  // The first spelling stays, and the second path adds no entry.
  EXPECT_EQ(s.openFiles(), QStringList{real});
  // The listed entry is shown, so the page router finds it.
  EXPECT_EQ(s.lastSelection(), "f:" + real);
  // The path given differs from the listed one, so the file must be matched by what it resolves
  // to.
  s.closeFile(vault.path("alias/a.md"));  // and closed through the link, it leaves its page
  EXPECT_EQ(s.lastSelection(), "start");
  s.openFile(real);
  s.openFile(other);
  EXPECT_EQ(storedStrings(*defaults, "openFiles"), (QStringList{real, other}));

  // Closing another file than the one shown keeps the selection.
  s.closeFile(vault.path("alias/a.md"));
  EXPECT_EQ(s.openFiles(), QStringList{other});
  EXPECT_EQ(s.lastSelection(), "f:" + other);

  int flushed = 0;
  auto buffer = std::make_shared<EditorBuffer>(other, "b");
  buffer->onFlush = [&] { ++flushed; };
  s.registerEditorBuffer(buffer);
  s.closeFile(other);
  // Closing saves the editor's text first, and does so once.
  EXPECT_EQ(flushed, 1);
  EXPECT_TRUE(s.openFiles().isEmpty());
  EXPECT_EQ(s.lastSelection(), "start");
}

TEST_F(AppStateNavigation, OpeningADailyNoteCreatesNothing) {
  AppState& s = start();
  // Half an hour before midnight: the day must be the local one, since west of Greenwich UTC can
  // already be at 10 March.
  s.openDailyNote(testing_support::local(2025, 3, 9, 23, 30));
  EXPECT_EQ(s.lastSelection(), "d:2025-03-09");
  EXPECT_EQ(s.recentNotes().value(0), "daily/2025-03-09");
  EXPECT_FALSE(vault.exists("Tagesnotizen"));
}
