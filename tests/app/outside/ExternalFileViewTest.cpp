/*
 * Checks the page that shows one file from outside the vault, both in a window of its own and
 * inside the main window. The flag passed last tells the two apart and decides about title and
 * close button. Closing goes through the shared app state, while the folder is watched only as
 * long as the page is shown.
 */
#include <QAbstractButton>

#include "app/look/HeaderIconButton.h"
#include "app/note/NotePageParts.h"
#include "app/note/NotePage.h"
#include "platform/FileReveal.h"
#include "tests/app/outside/OutsideFixture.h"

class ExternalFileViewTest : public OutsideFixture {};

TEST_F(ExternalFileViewTest, FolderLineShowsOnlyALeadingHomeAsTilde) {
  // The home folder counts only as whole path parts at the start: /home/anna merely begins with
  // the same letters, and /srv/home/ann has it in the middle. With shots set, the line is fixed
  // and the path plays no part.
  const struct {
    const char* file;
    const char* home;
    bool shots;
    const char* line;
  } cases[] = {
      {"/home/ann/Notizen/a.md", "/home/ann", false, "~/Notizen"},
      {"/home/ann/a.md", "/home/ann", false, "~"},
      {"/home/anna/x/a.md", "/home/ann", false, "/home/anna/x"},
      {"/srv/home/ann/a.md", "/home/ann", false, "/srv/home/ann"},
      {"/srv/a.md", "/home/ann", true, "~/Dokumente/Meetings"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExternalFileView::subtitleFor(c.file, c.home, c.shots), c.line) << c.file;
}

TEST_F(ExternalFileViewTest, WindowAndMainWindowPagesDifferInTitleAndClose) {
  const QString file = outside("Besprechung.md");
  ExternalFileView standalone(*services, file, true);
  EXPECT_FALSE(standalone.closeButton());
  EXPECT_FALSE(standalone.notePage()->titleLabel()->isVisibleTo(&standalone));

  // The file has to be in the list first, so that closing has an entry to take out.
  app().openFile(file);
  ExternalFileView page(*services, file, false);
  page.show();
  ASSERT_TRUE(page.closeButton());
  EXPECT_EQ(page.closeButton()->toolTip(), "Datei schließen (bleibt auf der Platte)");
  EXPECT_TRUE(page.notePage()->titleLabel()->isVisible());
  EXPECT_EQ(page.notePage()->titleLabel()->text(), "Besprechung");

  QStringList revealed;
  // Catches the call, so no file manager opens. It is cleared right after the click, because the
  // handler holds a reference to a local list.
  FileReveal::setHandler([&](const QString& p) { revealed.append(p); });
  page.revealButton()->click();
  FileReveal::setHandler({});
  EXPECT_EQ(revealed, QStringList{file});
  EXPECT_EQ(page.revealButton()->toolTip(), "Im Dateimanager zeigen");

  // Closing leaves the main window's list only; the file stays.
  page.closeButton()->click();
  EXPECT_TRUE(app().openFiles().isEmpty());
  EXPECT_EQ(app().lastSelection(), "start");
  EXPECT_TRUE(QFile::exists(file));
}

TEST_F(ExternalFileViewTest, WatchesItsFolderButNotTheFoldersBelow) {
  const QString file = outside("a.md");
  outside("unten/tief/b.md");
  ExternalFileView view(*services, file, true);
  EXPECT_FALSE(view.watcher());
  view.show();
  ASSERT_TRUE(view.watcher());
  EXPECT_EQ(view.watcher()->watchedFolderCount(), 1);

  // Another program writes beside the file: one reload a moment later.
  const qint64 version = app().fileVersion();
  QFile other(outsideDir.path() + "/neu.md");
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("x");
  other.close();
  // The watcher reports through the event loop and with a delay, so the test waits.
  EXPECT_TRUE(waitUntil([&] { return app().fileVersion() > version; }));

  view.hide();
  EXPECT_FALSE(view.watcher());
}
