/*
 * Tests the pages that show a note: project, daily, board and sub-page, first alone and then
 * inside the main window. Most tests build a view over a running service container, hand it to
 * show(), which owns it, and then click its header buttons or change settings and selection.
 * Results are read from the app state's last selection, the path the note page points to, or the
 * vault's file tree. The plain functions for titles and templates are tested without a container,
 * and one test saves screenshots and looks for drawn text in them.
 */
#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/look/HeaderIconButton.h"
#include "app/look/Theme.h"
#include "app/note/NotePageParts.h"
#include "app/note/NotePage.h"
#include "app/pages/NotePages.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/PageRouter.h"
#include "app/shell/ShellPlugins.h"
#include "core/notes/DailyNotes.h"
#include "platform/FileReveal.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppServicesFixture.h"

namespace {

// Every file and folder below the vault, to show that a page wrote nothing.
QStringList tree(const QString& root) {
  // Hidden entries count too, the root is cut off the paths, and the result is sorted because
  // QDirIterator promises no order.
  QStringList out;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out.append(it.next().mid(root.size()));
  out.sort();
  return out;
}

// Local time, and noon unless told otherwise, which keeps the date well away from midnight.
QDateTime day(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

}  // namespace

class NotePagesTest : public AppServicesFixture {
 protected:
  void TearDown() override {
    // The pages are built on *services, so they have to go before the base class takes the
    // container down.
    page.reset();
    AppServicesFixture::TearDown();
  }
  Project project(const QString& slug) const {
    for (const Project& p : services->appState().allProjects())
      if (p.slug == slug) return p;
    ADD_FAILURE() << "no project " << slug.toStdString();
    return {};
  }
  // Takes ownership of the new page and destroys the one shown before. A reference returned by an
  // earlier call is dangling after the next one.
  template <class T>
  T& show(T* made) {
    page.reset(made);
    page->resize(900, 600);
    page->show();
    return *made;
  }
  std::unique_ptr<QWidget> page;
};

TEST(NotePagesTemplate, ProjectNoteOfANestedProject) {
  Project p;
  p.name = "Küche & Bad";
  p.slug = "haus/küche-bad";
  // The slug, slash included, becomes the tag, while the heading takes the name unchanged. The
  // literals are split after \xbc because a hex escape takes in every hex digit that follows, and
  // the "c" of "che" is one.
  EXPECT_EQ(NotePages::projectTemplate(p).toUtf8(),
            QByteArray("---\ntags: [project/haus/k\xc3\xbc"
                       "che-bad, type/vododi]\n---\n# K\xc3\xbc"
                       "che & Bad \xe2\x80\x94 Vododi\n"));
}

TEST(NotePagesTitle, GermanDateWithTheYearOnlyForOtherYears) {
  // What counts is the calendar year, not the distance: 31 December 2025 seen one day later, on 1
  // January 2026, carries its year, while 2 March seen in July of the same year does not.
  const struct {
    QDateTime date;
    QDateTime now;
    const char* title;
  } cases[] = {
      {day(2026, 3, 2), day(2026, 7, 1), "Montag, 2. März"},
      {day(2025, 12, 31), day(2026, 1, 1), "Mittwoch, 31. Dezember 2025"},
      {day(2024, 2, 29), day(2024, 2, 29), "Donnerstag, 29. Februar"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DailyNoteView::title(c.date, c.now), QString::fromUtf8(c.title));
}

TEST_F(NotePagesTest, OpeningPagesWritesNothing) {
  put("Projekte/Alpha/Alpha.md", "# Alpha");
  // A project folder without a main note: its page points to a file that does not exist yet, which
  // is when a careless page would create it.
  vault.mkdir("Projekte/Leer");
  AppState& s = startServices().appState();
  const QStringList before = tree(vault.root());
  {
    auto& p = show(new ProjectBoardView(*services, project("leer")));
    EXPECT_EQ(p.notePage()->filePath(), s.config().vododiFile(project("leer")));
    // Gives delayed work time to run, so that a late write would also show in the tree.
    QTest::qWait(50);
  }
  page.reset();
  {
    auto& d = show(new DailyNoteView(*services, day(2024, 3, 1)));
    EXPECT_EQ(d.notePage()->filePath(), DailyNoteConfig::load(s.config()).url(day(2024, 3, 1)));
    QTest::qWait(50);
  }
  page.reset();
  show(new PageView(*services, BoardPage::work));
  QTest::qWait(50);
  page.reset();
  // Runs deletions that are still queued before the comparison, so writes made while objects are
  // destroyed count as well.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tree(vault.root()), before);
}

TEST_F(NotePagesTest, BoardPageTitleFallsBackToTheBuiltInName) {
  // A name of spaces alone is treated as no name.
  settings->setPrivatePageName("   ");
  startServices();
  auto& p = show(new PageView(*services, BoardPage::privat));
  EXPECT_EQ(p.notePage()->titleLabel()->text(), "Privat");
  // The page is not opened again; its title has to follow the setting while it is shown.
  settings->setPrivatePageName("Zuhause");
  EXPECT_EQ(p.notePage()->titleLabel()->text(), "Zuhause");
}

TEST_F(NotePagesTest, PagesFollowTheStorageSettings) {
  AppState& s = startServices().appState();
  auto& board = show(new PageView(*services, BoardPage::work));
  EXPECT_EQ(board.notePage()->filePath(), BoardPages::url(BoardPage::work, s.config()));
  settings->setFolderRootPath(vault.mkdir("anderswo"));
  s.applyStorageSettings();
  // Without this check the comparison below would also hold if both sides had stayed on the old
  // vault.
  ASSERT_TRUE(s.config().vaultRoot.endsWith("/anderswo"));
  EXPECT_EQ(board.notePage()->filePath(), BoardPages::url(BoardPage::work, s.config()));
  EXPECT_TRUE(board.notePage()->filePath().contains("/anderswo/"));
}

TEST_F(NotePagesTest, DailyStepsAndToday) {
  AppState& s = startServices().appState();
  // Steps across a leap day and a year's end: 1 March 2024 goes back to 29 February, and 31
  // December 2025 goes on to 1 January 2026.
  const struct {
    QDateTime from;
    int step;
    const char* key;
  } steps[] = {{day(2024, 3, 1), -1, "d:2024-02-29"}, {day(2025, 12, 31), 1, "d:2026-01-01"}};
  for (const auto& c : steps) {
    auto& d = show(new DailyNoteView(*services, c.from));
    QTest::mouseClick(c.step < 0 ? d.previousButton() : d.nextButton(), Qt::LeftButton, {},
                      QPoint(14, 14));
    EXPECT_EQ(s.lastSelection(), c.key);
  }

  auto& today = show(new DailyNoteView(*services, QDateTime::currentDateTime()));
  EXPECT_EQ(today.subtitle(), "Heute");
  EXPECT_FALSE(today.todayButton()->isVisible());
  EXPECT_EQ(today.previousButton()->symbol(), "chevron.left");
  EXPECT_EQ(today.nextButton()->help(), "Nächster Tag");

  auto& yesterday = show(new DailyNoteView(*services, QDateTime::currentDateTime().addDays(-1)));
  // The subtitle is optional and absent on a day other than today; the button that leads back to
  // today is shown in that case.
  EXPECT_FALSE(yesterday.subtitle());
  EXPECT_TRUE(yesterday.todayButton()->isVisible());
  QTest::mouseClick(yesterday.todayButton(), Qt::LeftButton);
  const QString key = DailyNoteConfig::dayKey(QDate::currentDate());
  EXPECT_EQ(s.lastSelection(), "d:" + key);
  // Going to a day also puts it first among the recent notes. value(0) gives an empty string when
  // the list is empty, so that case fails here instead of crashing.
  EXPECT_TRUE(s.recentNotes().value(0).contains(key));
}

TEST_F(NotePagesTest, TodayMovesOnAtMidnight) {
  startServices();
  // Half a second before midnight. The view gets a clock that reads this variable by reference, so
  // adding 2 seconds puts it at 00:00:01.5 on 5 May without waiting for a real midnight.
  QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(23, 59, 59, 500));
  auto& d = show(new DailyNoteView(*services, now, nullptr, [&] { return now; }));
  EXPECT_EQ(d.subtitle(), "Heute");
  now = now.addSecs(2);
  // Nothing tells the view that the day changed; it has to notice by itself, hence the wait.
  EXPECT_TRUE(waitUntil([&] { return !d.subtitle(); }));
  EXPECT_TRUE(d.todayButton()->isVisible());
}

TEST_F(NotePagesTest, SubpageRevealsItsFile) {
  put("Projekte/Alpha/Alpha.md", "# Alpha");
  put("Projekte/Alpha/Plan.md", "plan");
  AppState& s = startServices().appState();
  const auto match = s.subpage(vault.path("Projekte/Alpha/Plan.md"));
  ASSERT_TRUE(match);
  auto& p = show(new SubpageView(*services, match->page, match->project));
  EXPECT_EQ(p.revealButton()->help(), "Im Dateimanager zeigen");
  QStringList revealed;
  FileReveal::setHandler([&](const QString& path) { revealed.append(path); });
  QTest::mouseClick(p.revealButton(), Qt::LeftButton, {}, QPoint(14, 14));
  // The handler refers to the local list above, so it must be taken out before the test returns.
  FileReveal::setHandler({});
  EXPECT_EQ(revealed, QStringList({match->page.url}));
}

TEST_F(NotePagesTest, RouterShowsThePages) {
  put("Projekte/Alpha/Alpha.md", "# Alpha");
  put("Projekte/Alpha/Plan.md", "plan");
  startServices();
  MainWindowView view(*services);
  ShellPlugins::installViews(view);
  view.resize(1100, 720);
  view.show();
  AppState& s = services->appState();
  // The raw selection keys: "pg:" with a board page, "p:" with a project's slug, "s:" with a file
  // path and "d:" with a date.
  const struct {
    QString raw;
    const char* object;
  } cases[] = {{"pg:work", "boardPage"},
               {"p:alpha", "projectPage"},
               {"s:" + vault.path("Projekte/Alpha/Plan.md"), "subpagePage"},
               {"d:2024-03-01", "dailyPage"}};
  for (const auto& c : cases) {
    s.setLastSelection(c.raw);
    ASSERT_TRUE(waitUntil([&] {
      return view.router().page()->findChild<QWidget*>(c.object) ||
             view.router().page()->objectName() == c.object ||
             view.router().page()->inherits("NotePageHost");
    })) << c.object;
    EXPECT_TRUE(view.router().page()->inherits("NotePageHost")) << c.object;
  }
}

TEST_F(NotePagesTest, DailyHeaderScreenshots) {
  startServices();
  for (const auto& [name, look] :
       {std::pair{"beige", ScopedLook::beige()}, std::pair{"dark", ScopedLook::dark()}}) {
    ScopedLook scoped(look);
    // On the window's background, as the main window shows it.
    auto* host = new WindowBackground;
    // The host is now owned by the fixture and replaces the one from the previous look; the daily
    // view is its child and is deleted with it.
    page.reset(host);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // Yesterday, because the button examined below is hidden on today's page.
    auto* d = new DailyNoteView(*services, QDateTime::currentDateTime().addDays(-1), host);
    layout->addWidget(d);
    host->resize(1100, 720);
    host->show();
    QTest::qWait(0);
    const QImage shot = host->grab().toImage();
    const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + "/daily-page-" + name + ".png"));
    // The "Heute" button is drawn in the ink at 55 %: some of its pixels differ from the page.
    const QRect button(d->todayButton()->mapTo(host, QPoint(0, 0)), d->todayButton()->size());
    // Widget positions are in logical units, the grabbed image in device pixels: at a ratio of 2,
    // x = 100 is pixel 200.
    const int dpr = int(shot.devicePixelRatio());
    // The button's top left corner serves as the blank colour. The loops stop at the first sampled
    // pixel that differs from it, which is enough to prove that something is drawn.
    const QColor base = shot.pixelColor(button.left() * dpr, button.top() * dpr);
    bool ink = false;
    for (int x = button.left(); x < button.right() && !ink; ++x)
      for (int y = button.top(); y < button.bottom() && !ink; ++y)
        ink = shot.pixelColor(x * dpr, y * dpr) != base;
    EXPECT_TRUE(ink) << name;
    EXPECT_TRUE(d->todayButton()->isVisible());
  }
}
