/*
 * Opens files from outside the vault and checks where each one ends up. A path needs one of the
 * accepted extensions, and a file that is already open comes forward where it is, whatever the
 * mode. Otherwise the mode decides between a document window and the main window's list, either
 * passed with the call or taken from the settings, and a second setting decides whether document
 * windows share their tabs. The tests look windows up by path and follow the main window through
 * its list of open files, its last selection and a counter of how often it was shown.
 */
#include <QFileDialog>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/editor/NoteFileEditor.h"
#include "app/look/Theme.h"
#include "app/note/NotePage.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/outside/OutsideFixture.h"

class ExternalFileOpenerTest : public OutsideFixture {};

TEST_F(ExternalFileOpenerTest, KeepsTheFiveExtensionsInAnyCase) {
  const struct {
    QString path;
    bool kept;
  } cases[] = {
      {outside("Notes.MD"), true},  {outside("todo.Text"), true},
      {outside("a.mdown"), true},   {outside("b.markdown"), true},
      {outside("c.txt"), true},     {outside("notes.md.bak"), false},
      {outside("bild.png"), false}, {"https://example.org/x.md", false},
      {outside(".md"), false},  // a hidden file's name alone is no extension
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // Windows from earlier cases stay open, so the difference counts. Files are counted and not
    // windows, which keeps the result free of the tabs setting.
    const int before = windows().fileCount();
    opener->open({c.path}, ExternalFileMode::window);
    EXPECT_EQ(windows().fileCount() - before, c.kept ? 1 : 0);
  }
  // A file URL is a file.
  opener->open({QUrl::fromLocalFile(outside("url.md")).toString()}, ExternalFileMode::window);
  EXPECT_TRUE(windows().windowFor(outsideDir.path() + "/url.md"));

  // The dialog's filter takes the same names, in any case, and nothing else.
  const QStringList patterns = ExternalFileOpener::nameFilterPatterns();
  // The converted pattern is case-sensitive and has to match the whole name. "Notes.MD" therefore
  // passes only because the patterns spell out both cases, as in *.[mM][dD], and "notes.md.bak"
  // fails because something follows the extension.
  const auto matches = [&](const QString& name) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) {
      return QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
          .match(name)
          .hasMatch();
    });
  };
  for (const char* name : {"Notes.MD", "todo.Text", "x.markdown", "y.TXT", "z.mDoWn"})
    EXPECT_TRUE(matches(name)) << name;
  for (const char* name : {"notes.md.bak", "x.mdx", "md"}) EXPECT_FALSE(matches(name)) << name;
}

TEST_F(ExternalFileOpenerTest, AFileOpenAnywhereComesForwardInsteadOfASecondEditor) {
  const QString real = outside("echt/Plan.md");
  // Links the folder, not the file, so the two paths differ in the middle and end in the same
  // name. The folder exists by now, as the note was written into it above.
  ASSERT_TRUE(QFile::link(outsideDir.path() + "/echt", outsideDir.path() + "/alias"));
  const QStringList spellings{outsideDir.path() + "/alias/Plan.md",
                              outsideDir.path() + "/echt/../echt/./Plan.md"};

  // The tabs setting must make no difference to a file that is already open, so the whole check
  // runs with it off and on.
  for (bool tabs : {false, true}) {
    settings->setExternalFilesAsTabs(tabs);
    opener->open({real}, ExternalFileMode::window);
    FileWindow* window = windows().windowFor(real);
    ASSERT_TRUE(window);
    for (const QString& other : spellings) {
      // Either mode: the document window comes forward, nothing else opens.
      for (ExternalFileMode mode : {ExternalFileMode::window, ExternalFileMode::inApp}) {
        opener->open({other}, mode);
        EXPECT_EQ(windows().windows().size(), 1);
        EXPECT_EQ(window->tabs()->count(), 1);
        EXPECT_TRUE(app().openFiles().isEmpty());
      }
    }
    window->close();
    // The window leaves the list only once events have run, and the next pass has to start with
    // none.
    QTRY_VERIFY(windows().windows().isEmpty());
  }

  // Listed and shown in the main window: another spelling shows the listed entry there,
  // in either mode.
  opener->open({real}, ExternalFileMode::inApp);
  EXPECT_EQ(app().openFiles(), QStringList{real});
  auto page = std::make_unique<ExternalFileView>(*services, real, false);
  page->show();
  for (ExternalFileMode mode : {ExternalFileMode::inApp, ExternalFileMode::window}) {
    // Set back before each call, so the selection checked below can only come from this call and
    // not from the pass before.
    app().setLastSelection("start");
    opener->open({spellings.first()}, mode);
    // The entry is selected under the spelling it was listed with, not the one just asked for;
    // otherwise the selection would name an entry that the list does not have.
    EXPECT_EQ(app().lastSelection(), "f:" + real);
    EXPECT_EQ(app().openFiles(), QStringList{real});
    EXPECT_TRUE(windows().windows().isEmpty());
  }
}

TEST_F(ExternalFileOpenerTest, TabsJoinTheFirstWindowAndWindowsCascade) {
  const QString a = outside("a.md"), b = outside("b.md"), c = outside("c.md");
  settings->setExternalFilesAsTabs(true);
  // No mode is passed, so the settings decide. The file opened last is in front, which is why
  // title and path below are those of c.
  opener->open({a, b, c});
  ASSERT_EQ(windows().windows().size(), 1);
  FileWindow* window = windows().windows().first();
  EXPECT_EQ(window->objectName(), "tamblo-file");
  EXPECT_EQ(window->tabs()->count(), 3);
  EXPECT_TRUE(window->tabs()->tabBar()->isVisible());
  EXPECT_EQ(window->windowTitle(), "c");
  EXPECT_EQ(window->windowFilePath(), c);
  EXPECT_EQ(window->size(), QSize(820, 640));
  EXPECT_EQ(window->minimumSize(), QSize(520, 360));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Centred in the usable screen area: with 1920 x 1080 at the origin that is x = (1920 - 820) / 2
  // = 550 and y = (1080 - 640) / 2 = 220. The next window, 24 further each way, would stand at
  // 574, 244.
  EXPECT_EQ(window->pos(),
            QPoint(area.x() + (area.width() - 820) / 2, area.y() + (area.height() - 640) / 2));

  // Tabs off: a window of its own, cascaded from the first one; one tab hides the bar.
  settings->setExternalFilesAsTabs(false);
  const QString d = outside("d.md");
  opener->open({d});
  FileWindow* second = windows().windowFor(d);
  ASSERT_TRUE(second && second != window);
  EXPECT_EQ(second->pos(), window->pos() + QPoint(24, 24));
  EXPECT_FALSE(second->tabs()->tabBar()->isVisible());
  EXPECT_EQ(second->windowTitle(), "d");
}

TEST_F(ExternalFileOpenerTest, InAppFilesAreListedInOrderAndTheMainWindowComesOnce) {
  const QString a = outside("a.md"), b = outside("b.txt");
  settings->setExternalFileMode(ExternalFileMode::inApp);
  // The PDF is dropped without stopping the others. The list keeps the given order, and the last
  // accepted file is the one selected.
  opener->open({a, b, outside("nein.pdf")});
  EXPECT_EQ(app().openFiles(), (QStringList{a, b}));
  EXPECT_EQ(app().lastSelection(), "f:" + b);
  // Counted per call and not per file: two files were opened, but the window comes forward once.
  EXPECT_EQ(mainWindowShown, 1);
  EXPECT_TRUE(windows().windows().isEmpty());
  // Nothing to open: nothing comes forward.
  opener->open({outside("x.doc")});
  EXPECT_EQ(mainWindowShown, 1);
}

TEST_F(ExternalFileOpenerTest, EveryOpenedFileIsAmongTheRecentFiles) {
  const QString a = outside("mit Leerzeichen.md"), b = outside("b.md");
  opener->open({a}, ExternalFileMode::window);
  opener->open({b}, ExternalFileMode::inApp);
  QFile list(recentList());
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  const QByteArray xml = list.readAll();
  // The list holds encoded URLs, so the blanks in the name appear as %20; a search for the plain
  // path would not find it.
  EXPECT_TRUE(xml.contains(QUrl::fromLocalFile(a).toEncoded()));
  EXPECT_TRUE(xml.contains(QUrl::fromLocalFile(b).toEncoded()));
}

TEST_F(ExternalFileOpenerTest, ClosingSavesAndReopeningMakesANewWindow) {
  const QString a = outside("a.md", "alt\n"), b = outside("b.md", "b\n");
  settings->setExternalFilesAsTabs(true);
  opener->open({a, b}, ExternalFileMode::window);
  FileWindow* window = windows().windowFor(a);
  ASSERT_TRUE(window);
  NoteFileEditor* editorA = window->viewAt(0)->notePage()->editor();
  editorA->editor()->textView()->selectAll();
  editorA->editor()->textView()->insertPlainText("neu\n");
  // Shows that the text is not yet on disk, so the content read after closeTab proves that closing
  // saved it.
  ASSERT_TRUE(editorA->hasUnsavedChanges());

  // Closing a tab saves its file at once and forgets it; the window stays.
  window->closeTab(0);
  EXPECT_EQ(readText(a), "neu\n");
  EXPECT_FALSE(windows().windowFor(a));
  EXPECT_EQ(window->tabs()->count(), 1);
  EXPECT_EQ(window->windowTitle(), "b");

  // Fetched anew after the tab was closed: b has moved to index 0 and is now the current view.
  NoteFileEditor* editorB = window->currentView()->notePage()->editor();
  editorB->editor()->textView()->selectAll();
  editorB->editor()->textView()->insertPlainText("b2\n");
  // Turns null when the window is deleted, while the plain pointer would be left dangling.
  QPointer<FileWindow> weak = window;
  window->close();
  // Saving and forgetting are done by the time close returns. The window itself is deleted later
  // from the event loop, which is why that check alone waits.
  EXPECT_EQ(readText(b), "b2\n");
  EXPECT_FALSE(windows().windowFor(b));
  QTRY_VERIFY(!weak);

  opener->open({b}, ExternalFileMode::window);
  EXPECT_TRUE(windows().windowFor(b));
  EXPECT_NE(windows().windowFor(b), weak.data());
}

TEST_F(ExternalFileOpenerTest, TheOpenDialogOpensWhatIsChosenInTheGivenMode) {
  const QString a = outside("Notes.MD");
  QString title;
  QStringList filters;
  QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
  // Takes the place of running the dialog: it receives the dialog fully set up, notes its settings
  // and returns the chosen paths. Nothing is shown, so the test does not block.
  opener->runDialog = [&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    filters = dialog.nameFilters();
    fileMode = dialog.fileMode();
    // A file the filter would not list is returned on purpose: the opener has to check the
    // extensions again and not rely on the dialog.
    return QStringList{a, outside("nein.odt")};
  };
  opener->presentOpenPanel(ExternalFileMode::inApp);
  EXPECT_EQ(title, "Markdown-Datei öffnen");
  EXPECT_EQ(fileMode, QFileDialog::ExistingFiles);
  ASSERT_EQ(filters.size(), 1);
  EXPECT_TRUE(filters.first().contains("*.[mM][dD]"));
  EXPECT_EQ(app().openFiles(), QStringList{a});

  // Cancelled: nothing happens.
  opener->runDialog = [](QFileDialog&) { return QStringList{}; };
  opener->presentOpenPanel();
  EXPECT_EQ(app().openFiles(), QStringList{a});
  EXPECT_TRUE(windows().windows().isEmpty());
}

// A document window with two tabs in every look; PNGs go to screenshots/.
TEST_F(ExternalFileOpenerTest, Screenshots) {
  QDir().mkpath("screenshots");
  struct L {
    const char* name;
    LookPalette look;
  };
  const QString a = outside("Besprechung.md", "# Besprechung\n→ Termin klären\n✓ Protokoll\n");
  const QString b = outside("Ideen.txt", "Ideen\n");
  settings->setExternalFilesAsTabs(true);
  opener->open({a, b}, ExternalFileMode::window);
  FileWindow* window = windows().windowFor(a);
  ASSERT_TRUE(window);
  // The file opened last is in front, so the first tab has to be chosen for the picture.
  window->tabs()->setCurrentIndex(0);
  for (const L& l : {L{"light", ScopedLook::light()}, L{"beige", ScopedLook::beige()},
                     L{"dark", ScopedLook::dark()}}) {
    ScopedLook look(l.look);
    SCOPED_TRACE(l.name);
    // Gives the window time to repaint in the new look before it is grabbed.
    QTest::qWait(30);
    const QImage img = window->grab().toImage();
    img.save(QStringLiteral("screenshots/file-window-%1.png").arg(l.name));
    // The grabbed image is measured in device pixels: at a ratio of 2 it is 1640 x 1280.
    EXPECT_EQ(img.size(), QSize(820, 640) * img.devicePixelRatio());
    // The tab bar shows both files inside the window, below the 6 px margin.
    QTabBar* bar = window->tabs()->tabBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar's own position is relative to the tab widget, so it is mapped to the window before
    // it is compared with the window's rectangle.
    const QRect barRect(bar->mapTo(window, QPoint()), bar->size());
    EXPECT_TRUE(window->rect().contains(barRect));
    EXPECT_GE(barRect.top(), 6);
    EXPECT_EQ(bar->tabText(0), "Besprechung");
    EXPECT_EQ(bar->tabText(1), "Ideen");
    // Above the bar the window background shows.
    const QColor top = img.pixelColor(window->width() / 2, 2);
    // Lightness runs from 0 to 255. The allowance of 40 leaves room for slight differences in
    // shade but still tells a dark background from a light one.
    EXPECT_LE(std::abs(top.lightness() - Theme::contentBackground().lightness()), 40);
  }
}
