/*
 * Runs the shell's own plug-ins in a service container and checks them from outside: the sync
 * server over a real TCP connection, the terminal registry through the container's hooks, the
 * drawers by the geometry of a shown main window. Each test starts the container with
 * ShellPlugins::services() and then asks it for the service it needs. The drawer test builds its
 * window with makeView() afterwards, since the window is made over the running container. On the
 * way down the window goes first, then the container.
 */
#include <QJsonDocument>
#include <QJsonObject>

#include "app/shell/MainWindowView.h"
#include "app/shell/PageRouter.h"
#include "app/shell/ShellPlugins.h"
#include "app/shell/StatusLine.h"
#include "app/state/TerminalSessions.h"
#include "app/sync/SyncCoordinator.h"
#include "app/terminal/TerminalDrawer.h"
#include "app/terminal/TerminalDrawerArea.h"
#include "app/terminal/TerminalSession.h"
#include "tests/app/shell/ShellPluginsFixture.h"
#include "tests/support/RawClient.h"

// The container with the application's own plug-ins: sync, tray, stores and terminals.
class ShellPluginsTest : public ShellPluginsFixture {
 protected:
  void SetUp() override {
    ShellPluginsFixture::SetUp();
    // Written before a container starts, so the project is there when the tests ask for the
    // terminal target "alpha".
    put("Projekte/Alpha/Alpha.md", "main");
  }
  void TearDown() override {
    // The window was built over *services, so it has to go before the base class takes the
    // container down.
    view.reset();
    ShellPluginsFixture::TearDown();
  }
  // Needs a started container, as services is dereferenced. The plug-ins' views are installed
  // before show(), so they take part in the first layout.
  MainWindowView& makeView() {
    view = std::make_unique<MainWindowView>(*services);
    ShellPlugins::installViews(*view);
    view->resize(1100, 720);
    view->show();
    return *view;
  }

  std::unique_ptr<MainWindowView> view;
};

TEST_F(ShellPluginsTest, SyncSwitchedOnAnswersAHelloThroughARealSocket) {
  settings->setSyncEnabled(true);
  AppServices& s = startServices(ShellPlugins::services());
  auto* sync = s.service<SyncCoordinator>();
  ASSERT_TRUE(sync);
  // The server comes up in its own time, so the test polls; if it never listens, the status text
  // is printed as the reason.
  ASSERT_TRUE(waitUntil(
      [&] { return sync->status().kind == SyncCoordinator::Status::Kind::listening; }, 15000))
      << sync->status().text.toStdString();
  // The port comes from the status, since the settings hold 0 for any free port.
  const QByteArray answer =
      testing_support::exchange(sync->status().port, "GET /v1/hello HTTP/1.1\r\n\r\n");
  EXPECT_EQ(testing_support::statusOf(answer), 200);
  const QJsonObject hello = QJsonDocument::fromJson(testing_support::bodyOf(answer)).object();
  EXPECT_FALSE(hello.isEmpty());

  // Switched off in the settings: the server goes and refuses connections.
  const quint16 port = sync->status().port;
  // The status is off as soon as the setter returns, while the socket may close a little later:
  // one is checked directly, the other by polling.
  settings->setSyncEnabled(false);
  EXPECT_EQ(sync->status().kind, SyncCoordinator::Status::Kind::off);
  EXPECT_TRUE(waitUntil(
      [&] {
        // A new client for each attempt; the wait ends with the first connection that fails.
        testing_support::RawClient late;
        return !late.connectTo(port);
      },
      15000));
}

TEST_F(ShellPluginsTest, SyncStaysOffUntilSwitchedOn) {
  AppServices& s = startServices(ShellPlugins::services());
  auto* sync = s.service<SyncCoordinator>();
  ASSERT_TRUE(sync);
  EXPECT_EQ(sync->status().kind, SyncCoordinator::Status::Kind::off);
  // Stops the test here instead of calling an empty hook on the next line.
  ASSERT_TRUE(s.syncStorageChanged);
  s.syncStorageChanged();  // nothing to move while off
  EXPECT_EQ(sync->status().kind, SyncCoordinator::Status::Kind::off);
}

TEST_F(ShellPluginsTest, TheTerminalRegistryIsSharedAndEndsItsShellsAtQuit) {
  AppServices& s = startServices(ShellPlugins::services());
  auto* terminals = s.service<TerminalSessions>();
  ASSERT_TRUE(terminals);
  EXPECT_EQ(TerminalSessions::shared(), terminals);
  const auto alpha = s.appState().terminalTarget("alpha");
  ASSERT_TRUE(alpha);

  // Strg+J: nothing shown that has a terminal, so it beeps and stays closed; on the
  // project's page it opens.
  ASSERT_TRUE(s.toggleTerminalDrawer);
  s.toggleTerminalDrawer();
  EXPECT_FALSE(terminals->drawerOpen());
  // The toggle goes by the page shown, so the project's own selection string gives it a terminal
  // to open.
  s.appState().setLastSelection(alpha->selectionRaw());
  s.toggleTerminalDrawer();
  EXPECT_TRUE(terminals->drawerOpen());

  // Gives the quit below a session to end; keys() is empty afterwards.
  TerminalSession* session = terminals->session(*alpha);
  ASSERT_TRUE(session);
  ASSERT_TRUE(s.applyTerminalTheme);
  s.applyTerminalTheme();
  EXPECT_TRUE(s.quit(AppServices::QuitReason::signal));
  EXPECT_TRUE(terminals->keys().isEmpty());
  testing_support::clearQuitRequest();

  // The container's end takes the registry with it.
  services.reset();
  EXPECT_EQ(TerminalSessions::shared(), nullptr);
}

TEST_F(ShellPluginsTest, DrawersSitUnderThePagesOfTheDetailArea) {
  AppServices& s = startServices(ShellPlugins::services());
  MainWindowView& v = makeView();
  // Two areas are nested: the pinned one is the window's page footer and encloses the page's own,
  // which in turn holds the router.
  auto* pinned = qobject_cast<TerminalDrawerArea*>(v.pageFooter());
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned->placement(), TerminalDrawerArea::Placement::pinned);
  auto* own = qobject_cast<TerminalDrawerArea*>(v.router().parentWidget());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->placement(), TerminalDrawerArea::Placement::page);
  EXPECT_TRUE(pinned->isAncestorOf(own));
  // The status line stays under the drawers.
  s.appState().setStatusMessage(QString("Hallo"));
  QTRY_VERIFY(v.statusLine().isVisible() && v.statusLine().height() > 0);
  // Both edges are mapped to the window, because the two widgets need not share a parent.
  QTRY_COMPARE(v.statusLine().mapTo(&v, QPoint()).y(),
               pinned->mapTo(&v, QPoint()).y() + pinned->height());

  TerminalSessions& terminals = *TerminalSessions::shared();
  const auto alpha = s.appState().terminalTarget("alpha");
  ASSERT_TRUE(alpha);
  s.appState().setLastSelection(alpha->selectionRaw());
  ASSERT_TRUE(own->pageTarget());
  EXPECT_EQ(own->pageTarget()->key, "alpha");
  EXPECT_FALSE(own->drawer());  // "terminalOpen" never stored

  terminals.setDrawerOpen(true);
  ASSERT_TRUE(own->drawer());
  EXPECT_EQ(own->drawer()->target().key, "alpha");
  EXPECT_FALSE(pinned->drawer());
  // The page shrinks by the drawer instead of being covered.
  EXPECT_EQ(v.router().height() + own->drawer()->height(), own->height());

  // The start page has no terminal of its own.
  s.appState().setLastSelection("start");
  EXPECT_FALSE(own->pageTarget());
  EXPECT_FALSE(own->drawer());

  // A pinned terminal shows under every page, and no page drawer beside it.
  terminals.setPinnedKey(QString("alpha"));
  // The start page is still selected here, so this drawer comes from the pin alone.
  ASSERT_TRUE(pinned->drawer());
  EXPECT_EQ(pinned->drawer()->target().key, "alpha");
  s.appState().setLastSelection(alpha->selectionRaw());
  EXPECT_FALSE(own->drawer());
  EXPECT_TRUE(pinned->drawer());

  // The open flag outranks the pin: "alpha" is not unpinned, yet both areas lose their drawer.
  terminals.setDrawerOpen(false);
  EXPECT_FALSE(pinned->drawer());
  EXPECT_FALSE(own->drawer());
}
