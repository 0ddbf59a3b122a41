/*
 * Checks the terminal drawer inside a nested pair of areas: how high it is, which of the two shows
 * it, and what becomes of the session's view and shell when it goes. The tests steer it through
 * the registry's open flag, the page target and the drawer's own buttons, then read back the
 * areas, the stored defaults and the registry's visible key. Sessions are held by the registry and
 * not by a window, so windows come and go while a shell runs on.
 */
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>

#include "app/look/HeaderIconButton.h"
#include "app/terminal/TerminalDrawer.h"
#include "app/terminal/TerminalDrawerArea.h"
#include "app/terminal/TerminalStyle.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/terminal/TerminalFixture.h"

namespace {

// A page with its drawer area inside the detail area's pinned one, as the window nests them.
struct Window {
  // The areas are nested and parented before root is shown, because a child added to a visible
  // widget stays hidden until it is shown itself. root owns pinned, so the pointers hold only as
  // long as the Window lives.
  Window(TerminalSessions& registry, UserDefaults& defaults, int height) {
    root.resize(700, height);
    pinned = new TerminalDrawerArea(TerminalDrawerArea::Placement::pinned, registry, defaults);
    page = new TerminalDrawerArea(TerminalDrawerArea::Placement::page, registry, defaults);
    page->setContent(new QWidget);
    pinned->setContent(page);
    pinned->setParent(&root);
    pinned->setGeometry(root.rect());
    root.show();
  }
  QWidget root;
  TerminalDrawerArea* pinned;
  TerminalDrawerArea* page;
};

// Plays a left-button drag of dy pixels; a positive dy goes down and makes the drawer lower. Each
// move is measured from the start point and not from the last move, so dy = 80 passes 20, 40, 60
// and 80.
void drag(QWidget* handle, int dy) {
  const QPointF start(50, 4);
  const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  for (int step = 1; step <= 4; ++step)
    send(QEvent::MouseMove, start + QPointF(0, dy * step / 4.0), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start + QPointF(0, dy), Qt::NoButton);
}

}  // namespace

using TerminalDrawerTest = TerminalFixture;

TEST_F(TerminalDrawerTest, HeightsFollowTheStoredValueWithinTheirBounds) {
  struct Case {
    int page;
    std::optional<double> stored;
    int shown;
  };
  // The ceiling is 70 % of the page, the floor is 120, and the floor wins: a page of 140 allows 98
  // and still shows 120. With nothing stored the default of 280 is cut to 210 on a page of 300,
  // while a page of 500 allows 350 and shows 280 unchanged.
  const QList<Case> cases{
      {140, 280, 120}, {600, 50, 120}, {300, std::nullopt, 210}, {500, 280, 280}};
  for (const Case& c : cases) {
    if (c.stored)
      defaults->setValue(TerminalSessions::heightKey, *c.stored);
    else
      defaults->remove(TerminalSessions::heightKey);
    registry->setDrawerOpen(true);
    Window w(*registry, *defaults, c.page);
    w.page->setPageTarget(alpha);
    ASSERT_TRUE(w.page->drawer());
    EXPECT_EQ(w.page->drawer()->height(), c.shown) << c.page;
    EXPECT_EQ(w.page->content()->height(), c.page - c.shown) << c.page;
  }
}

TEST_F(TerminalDrawerTest, DraggingStartsFromTheStoredHeight) {
  registry->setDrawerOpen(true);
  Window w(*registry, *defaults, 300);  // at most 210
  w.page->setPageTarget(alpha);
  drag(w.page->handle(), 50);  // 280 − 50 is still above 210
  EXPECT_EQ(defaults->real(TerminalSessions::heightKey), 210);
  EXPECT_FALSE(w.page->handle()->capsuleShown());
  defaults->setValue(TerminalSessions::heightKey, 280.0);
  // Shown is 210, stored is 280. The drag counts from the stored value, so 280 − 80 gives 200;
  // counting from the shown height would give 130.
  drag(w.page->handle(), 80);
  EXPECT_EQ(defaults->real(TerminalSessions::heightKey), 200);
  EXPECT_EQ(w.page->drawer()->height(), 200);
  drag(w.page->handle(), 500);
  EXPECT_EQ(defaults->real(TerminalSessions::heightKey), 120);
  drag(w.page->handle(), -400);
  EXPECT_EQ(defaults->real(TerminalSessions::heightKey), 210);

  Window low(*registry, *defaults, 140);  // at most 98: exactly 120
  low.page->setPageTarget(alpha);
  drag(low.page->handle(), -30);
  EXPECT_EQ(defaults->real(TerminalSessions::heightKey), 120);
}

TEST_F(TerminalDrawerTest, PinningMovesTheDrawerAndChangesTheHeader) {
  Window w(*registry, *defaults, 600);
  w.page->setPageTarget(alpha);
  EXPECT_FALSE(w.page->drawer());  // nothing stored under "terminalOpen"
  registry->setDrawerOpen(true);
  TerminalDrawer* drawer = w.page->drawer();
  ASSERT_TRUE(drawer);
  EXPECT_FALSE(w.pinned->drawer());
  EXPECT_EQ(drawer->title(), "Terminal");
  EXPECT_EQ(drawer->pinButton()->symbol(), "pin");
  EXPECT_EQ(drawer->pinButton()->help(), "Anheften — auf jeder Seite zeigen");
  EXPECT_EQ(registry->visibleKey(), "alpha");

  // The click empties the page's area and fills the pinned one, so the drawer is fetched anew from
  // there and the old pointer is not used again. The title now names the project, as the page
  // around it may belong to another.
  drawer->pinButton()->click();
  EXPECT_FALSE(w.page->drawer());
  ASSERT_TRUE(w.pinned->drawer());
  EXPECT_EQ(w.pinned->drawer()->title(), "Terminal · Alpha");
  EXPECT_EQ(w.pinned->drawer()->pinButton()->symbol(), "pin.fill");
  EXPECT_EQ(registry->visibleKey(), "alpha");

  // Another page still shows the pinned terminal.
  w.page->setPageTarget(beta);
  EXPECT_FALSE(w.page->drawer());
  EXPECT_EQ(w.pinned->drawer()->target(), alpha);

  // Unpinning goes back to the current page's own target. The page has moved to beta meanwhile, so
  // beta appears and not the alpha that was pinned.
  w.pinned->drawer()->pinButton()->click();
  EXPECT_FALSE(w.pinned->drawer());
  ASSERT_TRUE(w.page->drawer());
  EXPECT_EQ(w.page->drawer()->target(), beta);
  EXPECT_EQ(registry->visibleKey(), "beta");

  w.page->drawer()->closeButton()->click();
  EXPECT_FALSE(open());
  EXPECT_FALSE(w.page->drawer());
  EXPECT_FALSE(registry->visibleKey());
  EXPECT_TRUE(registry->existing("beta")->view()->isRunning());  // closing keeps the shell
}

TEST_F(TerminalDrawerTest, ADrawerThatGoesLeavesViewAndShellAlive) {
  registry->setDrawerOpen(true);
  // A QPointer turns null when its object is destroyed, so each ASSERT_TRUE(view) below proves
  // that the view outlived its drawer.
  QPointer<SessionTerminalView> view;
  {
    Window w(*registry, *defaults, 500);
    w.page->setPageTarget(alpha);
    view = registry->existing("alpha")->view();
    ASSERT_EQ(view->parentWidget(), w.page->drawer()->container());
    w.page->setPageTarget(std::nullopt);  // moving to a page without a terminal
    QCoreApplication::processEvents();
    ASSERT_TRUE(view);
    w.page->setPageTarget(alpha);
    EXPECT_EQ(view->parentWidget(), w.page->drawer()->container());
  }  // the whole window goes
  QCoreApplication::processEvents();
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->parentWidget());
  EXPECT_TRUE(view->isRunning());
  EXPECT_EQ(registry->existing("alpha")->view(), view);
}

TEST_F(TerminalDrawerTest, EndedRestartedAndEndedForGood) {
  registry->setDrawerOpen(true);
  // The session exists before the window does, so the drawer shows this ended shell instead of
  // starting one.
  registry->demoSession(alpha, "exit 130");
  Window w(*registry, *defaults, 500);
  w.page->setPageTarget(alpha);
  TerminalDrawer* drawer = w.page->drawer();
  ASSERT_TRUE(waitUntil([&] { return !drawer->stateText().isEmpty(); }, 15000));
  EXPECT_EQ(drawer->stateText(), "Beendet (Code 130)");
  EXPECT_TRUE(drawer->restartTextButton()->isVisible());
  EXPECT_FALSE(drawer->restartButton()->isVisible());

  drawer->restartTextButton()->click();
  EXPECT_EQ(drawer->stateText(), "");
  EXPECT_TRUE(drawer->restartButton()->isVisible());
  TerminalSession* fresh = registry->existing("alpha");
  EXPECT_EQ(fresh->view()->parentWidget(), drawer->container());
  QCoreApplication::processEvents();
  EXPECT_FALSE(fresh->view()->hasFocus());  // a restart moves no focus
  EXPECT_EQ(drawer->height(), 280);

  // The quotes keep the typed command from matching: the terminal echoes alt''e, and only the
  // command's output reads "alte Zeile".
  fresh->view()->sendText("echo alt''e Zeile\r");
  ASSERT_TRUE(waitScreen(fresh, "alte Zeile"));
  drawer->endButton()->click();
  EXPECT_FALSE(open());
  EXPECT_FALSE(registry->existing("alpha"));
  QCoreApplication::processEvents();
  // The page still targets alpha, so opening the drawer is enough to start a new session. Its
  // empty scrollback and screen show that nothing of the ended one was carried over.
  registry->setDrawerOpen(true);
  TerminalSession* again = registry->existing("alpha");
  ASSERT_TRUE(again);
  EXPECT_NE(again, fresh);
  const auto& screen = again->view()->screen();
  EXPECT_EQ(screen.scrollbackCount(), 0);
  EXPECT_FALSE(screen.text({0, 0}, {screen.columns() - 1, screen.rows() - 1}).contains("alte"));
}

TEST_F(TerminalDrawerTest, SwitchingPagesLeavesTheNewTerminalMarkedInView) {
  registry->setDrawerOpen(true);
  Window a(*registry, *defaults, 500);
  a.page->setPageTarget(alpha);
  Window b(*registry, *defaults, 500);
  b.page->setPageTarget(beta);  // shown before the old one goes
  EXPECT_EQ(registry->visibleKey(), "beta");
  // The old drawer leaves after the new one has marked itself. Its leaving must not clear a
  // visible key that is no longer its own, or beta would count as out of view.
  a.page->setPageTarget(std::nullopt);
  QCoreApplication::processEvents();
  EXPECT_EQ(registry->visibleKey(), "beta");
}

TEST_F(TerminalDrawerTest, Screenshot) {
  registry->setDrawerOpen(true);
  TerminalSession* s = registry->demoSession(alpha, "printf 'HALLO-TAMBLIX\\n'; sleep 30");
  ASSERT_TRUE(waitScreen(s, "HALLO-TAMBLIX"));
  const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(dir);
  const QList<std::pair<QString, LookPalette>> looks{
      {"dark", ScopedLook::dark()}, {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}};
  for (const auto& [name, look] : looks) {
    ScopedLook scoped(look);
    // The session and its view are made once and outlive each round's window, so the colours are
    // applied again before the next window takes the view.
    registry->applyTheme();
    Window w(*registry, *defaults, 420);
    w.page->setPageTarget(alpha);
    QCoreApplication::processEvents();
    const QImage image = w.root.grab().toImage();
    ASSERT_TRUE(image.save(dir + "/terminal-drawer-" + name + ".png"));
    // The drawer sits at the bottom with its default height, which fits because 70 % of 420 is
    // 294. Its top edge is therefore at 140.
    const int top = 420 - 280;
    const QColor background = TerminalStyle::shownBackground();
    const QColor ink = TerminalStyle::headerInk();
    EXPECT_EQ(ink, name == "dark" ? QColor(Qt::white) : QColor(Qt::black)) << name.toStdString();
    QColor headerInk = ink;
    headerInk.setAlphaF(0.04f);
    const QColor header = Theme::composite(background, headerInk);
    const QColor seen = image.pixelColor(300, top + 3);
    EXPECT_LE(std::abs(seen.red() - header.red()) + std::abs(seen.green() - header.green()) +
                  std::abs(seen.blue() - header.blue()),
              6)
        << name.toStdString() << " " << seen.name().toStdString() << " "
        << header.name().toStdString();
    // The printed line: some pixel of its row is drawn near the foreground colour.
    const QSize cell = s->view()->cellSize();
    const int rowY = top + TerminalDrawer::headerHeight + 6;
    const QColor fg = TerminalStyle::foreground(AppSettings::shared(), look);
    const QColor fgShown = Theme::composite(background, fg);
    // Larger than the greatest possible distance, 3 · 255 = 765, so the first pixel replaces it.
    int closest = 1000;
    // Glyph edges are blended with the background, so only the nearest pixel counts. The search
    // covers one row of 13 cells, the length of the printed word.
    for (int y = rowY; y < rowY + cell.height(); ++y)
      for (int x = 10; x < 10 + cell.width() * 13; ++x) {
        const QColor c = image.pixelColor(x, y);
        closest = std::min(closest, std::abs(c.red() - fgShown.red()) +
                                        std::abs(c.green() - fgShown.green()) +
                                        std::abs(c.blue() - fgShown.blue()));
      }
    EXPECT_LE(closest, 60) << name.toStdString();
    // The margin to the left of the text is the terminal's background.
    const QColor margin = image.pixelColor(4, rowY + 4);
    EXPECT_LE(std::abs(margin.red() - background.red()) +
                  std::abs(margin.green() - background.green()) +
                  std::abs(margin.blue() - background.blue()),
              6)
        << name.toStdString();
  }
}
