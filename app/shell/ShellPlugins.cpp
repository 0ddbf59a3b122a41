// The one place that wires views together. Views include no other view beyond the few
// embeddings the include check lists; where one view needs another's widget or service (the
// note page's local graph card, a tool page's terminal drawer, the palette over the window),
// a factory or hook is filled here, where every view is known. The service container's hooks
// are filled here as well, each in the plug-in of the service that answers it.
#include "app/shell/ShellPlugins.h"

#include <QShortcut>

#include "app/board/MainBoardView.h"
#include "app/capture/CapturePanelController.h"
#include "app/editor/AIReformatHeaderButton.h"
#include "app/graph/GraphActions.h"
#include "app/graph/GraphCanvas.h"
#include "app/graph/GraphModel.h"
#include "app/graph/GraphPage.h"
#include "app/graph/LocalGraphCard.h"
#include "app/look/Look.h"
#include "app/note/NotePage.h"
#include "app/outside/ExternalFileOpener.h"
#include "app/outside/ExternalFileView.h"
#include "app/pages/NotePages.h"
#include "app/palette/PaletteCandidates.h"
#include "app/palette/PaletteView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/PageRouter.h"
#include "app/shell/StatusItemController.h"
#include "app/settingswindow/OnboardingView.h"
#include "app/settingswindow/SettingsView.h"
#include "app/sidebar/SidebarView.h"
#include "app/state/AIReformatService.h"
#include "app/state/DashboardStore.h"
#include "app/state/RequestHub.h"
#include "app/state/TerminalSessions.h"
#include "app/sync/SyncCoordinator.h"
#include "app/sync/SyncView.h"
#include "app/terminal/TerminalDrawer.h"
#include "app/terminal/TerminalDrawerArea.h"
#include "app/terminal/TerminalSession.h"
#include "app/tools/ToolBuilder.h"
#include "app/tools/ToolBuilderChange.h"
#include "app/tools/ToolChrome.h"
#include "app/tools/ToolPage.h"
#include "app/tools/ToolShell.h"
#include "app/tools/ToolWebView.h"
#include "app/tools/WorkshopPage.h"
#include "app/widgets/GraphWidget.h"
#include "app/widgets/ToolWidget.h"
#include "app/widgets/WidgetSettingsView.h"
#include "platform/TerminalNotifier.h"
#include "platform/WindowActivation.h"

namespace {

QWidget* terminalDrawers(QWidget* pages, QWidget* parent, MainWindowView& view) {
  TerminalSessions* registry = TerminalSessions::shared();
  if (!registry) return nullptr;
  UserDefaults& defaults = view.services().defaults();
  AppState& state = view.services().appState();
  // The pinned terminal under every page; inside it, the shown project's or tool's own.
  auto* pinned =
      new TerminalDrawerArea(TerminalDrawerArea::Placement::pinned, *registry, defaults, parent);
  auto* own =
      new TerminalDrawerArea(TerminalDrawerArea::Placement::page, *registry, defaults, pinned);
  own->setContent(pages);
  pinned->setContent(own);
  auto follow = [own, &state] { own->setPageTarget(state.currentTerminalTarget()); };
  QObject::connect(&view.router(), &PageRouter::pageChanged, own, follow);
  follow();
  return pinned;
}

}  // namespace

namespace ShellPlugins {

void installProcessHooks() {
  Look::followSettings();
  ViewTerminalSession::serveRegistries();
  AppServices::setMainWindowFinder(&MainWindow::find);
}

QList<AppServices::Plugin> services() {
  QList<AppServices::Plugin> plugins;
  // Quick capture: the hot key (and "--capture") shows or hides the panel.
  plugins.append({AppServices::Step::captureController, [](AppServices& s) {
                    QPointer<CapturePanelController> capture =
                        s.install(new CapturePanelController(s));
                    s.toggleCapture = [capture] {
                      if (capture) capture->toggle(WindowActivation::lastKeyTime());
                    };
                  }});
  // Outside files: handed over, dropped or chosen in the open dialog.
  plugins.append({AppServices::Step::fileOpener, [](AppServices& s) {
                    QPointer<ExternalFileOpener> opener =
                        s.install(new ExternalFileOpener(s));
                    s.openFiles = [opener](const QStringList& paths,
                                           std::optional<ExternalFileMode> mode) {
                      if (opener) opener->open(paths, mode);
                    };
                    s.presentOpenPanel = [opener](std::optional<ExternalFileMode> mode) {
                      if (opener) opener->presentOpenPanel(mode);
                    };
                  }});
  // Phone sync: the container switches it on and off as the settings say.
  plugins.append({AppServices::Step::syncCoordinator, [](AppServices& s) {
                    SyncCoordinator::Options o;
                    o.settings = &s.settings();
                    auto* sync = s.install(new SyncCoordinator(s.appState(), o));
                    QPointer<SyncCoordinator> weak = sync;
                    s.startSync = [weak] {
                      if (weak) weak->start();
                    };
                    s.stopSync = [weak] {
                      if (weak) weak->stop();
                    };
                    s.syncStorageChanged = [weak] {
                      if (weak) weak->storageChanged();
                    };
                  }});
  // The tray icon, redrawn after every reload of the state.
  plugins.append({AppServices::Step::statusItem, [](AppServices& s) {
                    auto* tray = s.install(new StatusItemController(s));
                    QPointer<StatusItemController> weak = tray;
                    s.appState().onReloaded = [weak] {
                      if (weak) weak->update();
                    };
                  }});
  // The start page's layout; beginning to edit it brings the main window forward.
  plugins.append({AppServices::Step::services, [](AppServices& s) {
                    auto* store = s.install(new DashboardStore(s.defaults()));
                    QPointer<AppServices> services = &s;
                    store->onShowMainWindow = [services] {
                      if (services) services->showMainWindow();
                    };
                  }});
  // The terminals: one registry, its bell notifications, the drawer command and the
  // terminals ended at quit.
  plugins.append({AppServices::Step::services, [](AppServices& s) {
                    QPointer<AppServices> services = &s;
                    auto* notifier = new TerminalNotifier;
                    TerminalSessions::Options o;
                    o.state = &s.appState();
                    o.defaults = &s.defaults();
                    o.notifier = notifier;
                    o.showMainWindow = [services] {
                      if (services) services->showMainWindow();
                    };
                    o.showTerminalSettings = [services] {
                      if (services) services->showSettings(SettingsTab::terminal);
                    };
                    auto* terminals = s.install(new TerminalSessions(o));
                    notifier->setParent(terminals);
                    TerminalSessions::setShared(terminals);
                    QPointer<TerminalSessions> weak = terminals;
                    s.applyTerminalTheme = [weak] {
                      if (weak) weak->applyTheme();
                    };
                    s.toggleTerminalDrawer = [weak] {
                      if (weak) weak->toggleDrawer();
                    };
                    s.addQuitHook([weak] {
                      if (weak) weak->terminateAll();
                    });
                  }});
  // The AI text service; the tool builder's built-in engine writes tools through it.
  plugins.append({AppServices::Step::services, [](AppServices& s) {
                    ToolBuilder::shared().useService(
                        s.install(new AIReformatService(s.settings())));
                  }});
  // The one settings window, built the first time it is asked for; closing only hides it.
  plugins.append({AppServices::Step::services, [](AppServices& s) {
                    auto window = std::make_shared<QPointer<SettingsView>>();
                    QObject::connect(&s, &QObject::destroyed, [window] { delete window->data(); });
                    QPointer<AppServices> services = &s;
                    s.openSettingsAction = [services, window] {
                      if (!services) return;
                      if (!*window) *window = new SettingsView(*services);
                      SettingsView* view = *window;
                      view->show();
                      view->raise();
                      view->activateWindow();
                    };
                  }});
  // The screenshot run hosts the settings and onboarding views in windows of its own.
  plugins.append({AppServices::Step::services, [](AppServices& s) {
                    QPointer<AppServices> services = &s;
                    s.makeSettingsView = [services]() -> QWidget* {
                      return services ? new SettingsView(*services) : nullptr;
                    };
                    s.makeOnboardingView = [services](int step) -> QWidget* {
                      return services ? new OnboardingView(*services, step) : nullptr;
                    };
                  }});
  // The palette's notes, prepared for scoring as each index comes in, not when a palette
  // first asks.
  plugins.append({AppServices::Step::services, [](AppServices& s) {
                    s.install(new PaletteCandidates(s.appState()));
                  }});
  // Shell approvals follow the tool list: a removed or re-created tool loses its consent.
  plugins.append({AppServices::Step::services, [](AppServices& s) {
                    ToolShellApproval::follow(s.appState(), s.defaults());
                  }});
  return plugins;
}

void installViews(MainWindowView& view) {
  // Views that embed another view's parts get them here, where both are known.
  NotePage::setLocalGraphCardFactory(&LocalGraphCard::make);
  NotePages::setReformatButtonFactory([](AppState&, const QString&, QWidget* parent) -> QWidget* {
    return new AIReformatHeaderButton(parent);
  });
  GraphWidget::canvasFactory() = [](GraphModel& model, AppState& state,
                                    QWidget* parent) -> QWidget* {
    return new GraphCanvas(
        state, model, [&state](const GraphNode& node) { GraphActions::open(node, state); },
        /*compact=*/true, parent);
  };
  ToolWidget::webViewFactory() = [](const Tool& tool, QWidget* parent) -> QWidget* {
    AppServices* services = AppServices::shared();
    return services ? createEmbeddedToolWebView(services->appState(), tool, parent) : nullptr;
  };
  // A custom widget's options offer the tool builder's change.
  WidgetSettingsView::aiBlock() = [](const Tool& tool, const WidgetEnv& env,
                                     QWidget* parent) -> QWidget* {
    if (!env.state) return nullptr;
    return new ToolBuilderChange(*env.state, env.defaults ? *env.defaults : ToolChrome::defaults(),
                                 tool.slug, parent);
  };
  // The workshop and one page per tool ("tools", "t:" + slug).
  view.router().setFactory(SidebarItem::Kind::tools,
                           {[](const Route&, AppState& s, QWidget* parent) -> QWidget* {
                              return new WorkshopPage(s, parent);
                            },
                            {}});
  view.router().setFactory(SidebarItem::Kind::tool,
                           {[](const Route& r, AppState& s, QWidget* parent) -> QWidget* {
                              if (!r.tool) return nullptr;
                              return new ToolPage(s, *r.tool, parent);
                            },
                            {}});
  view.setPageFooter(
      [&view](QWidget* pages, QWidget* parent) { return terminalDrawers(pages, parent, view); });
  // The sync page: status, pairing and open conflicts, over the container's coordinator.
  view.router().setFactory(SidebarItem::Kind::conflicts,
                           {[](const Route&, AppState&, QWidget* parent) -> QWidget* {
                              return new SyncView(nullptr, parent);
                             },
                             {}});
  // The whole-vault graph; a new page (and model) each time the route leads there.
  view.router().setFactory(SidebarItem::Kind::graph,
                           {[](const Route&, AppState& s, QWidget* parent) -> QWidget* {
                              return new GraphPage(s, new GraphModel(false), parent);
                            },
                            {}});
  AppServices* services = &view.services();
  // The first-run sheet while the onboarding is not completed.
  view.setOnboardingFactory(
      [services](QWidget* parent) -> QWidget* { return new OnboardingView(*services, 0, parent); });
  // The command palette over the whole window while the palette state says it is shown.
  view.setPaletteFactory(
      [services](QWidget* parent) -> QWidget* { return new PaletteView(*services, parent); });
  // The pages that put a note of the vault on the note page.
  PageRouter& router = view.router();
  // The start page with its card board, over the container's layout store.
  router.setFactory(SidebarItem::Kind::start,
                    {[services, window = QPointer<QWidget>(view.window())](
                         const Route&, AppState& s, QWidget* parent) -> QWidget* {
                       DashboardStore* store = DashboardStore::shared();
                       if (!store) return nullptr;
                       MainBoardView::Options o;
                       o.settings = &services->settings();
                       o.defaults = &services->defaults();
                       o.terminals = TerminalSessions::shared();
                       o.dialogParent = window;
                       return new MainBoardView(s, *store, o, parent);
                     },
                     {}});
  router.setFactory(SidebarItem::Kind::page,
                    {[services](const Route& r, AppState&, QWidget* parent) -> QWidget* {
                       return new PageView(*services, r.item.page, parent);
                     },
                     {}});
  router.setFactory(SidebarItem::Kind::project,
                    {[services](const Route& r, AppState&, QWidget* parent) -> QWidget* {
                       if (!r.project) return nullptr;
                       return new ProjectBoardView(*services, *r.project, parent);
                     },
                     {}});
  router.setFactory(SidebarItem::Kind::subpage,
                    {[services](const Route& r, AppState&, QWidget* parent) -> QWidget* {
                       if (!r.subpage) return nullptr;
                       return new SubpageView(*services, r.subpage->page, r.subpage->project,
                                              parent);
                     },
                     {}});
  router.setFactory(SidebarItem::Kind::daily,
                    {[services](const Route& r, AppState&, QWidget* parent) -> QWidget* {
                       return new DailyNoteView(*services, r.day, parent);
                     },
                     {}});
  // An outside file listed in the main window ("f:" + its listed path).
  router.setFactory(SidebarItem::Kind::file,
                    {[services](const Route& r, AppState&, QWidget* parent) -> QWidget* {
                       auto* page = new ExternalFileView(*services, r.file, false, parent);
                       return page;
                     },
                     {}});
  // The sidebar, with the window's project and sub-page dialogs; F6 moves the keyboard
  // between it and the page.
  view.setSidebarFactory([](MainWindowView& v, QWidget* parent) -> QWidget* {
    auto* sidebar = new SidebarView(v.services(), parent);
    sidebar->setSidebarWidth(v.sidebarWidth());
    QObject::connect(&v, &MainWindowView::sidebarWidthChanged, sidebar,
                     &SidebarView::setSidebarWidth);
    auto* f6 = new QShortcut(QKeySequence(Qt::Key_F6), sidebar);
    f6->setContext(Qt::WindowShortcut);
    QObject::connect(f6, &QShortcut::activated, sidebar, [sidebar] {
      if (sidebar->keyboardActive())
        sidebar->leaveKeyboard();
      else
        sidebar->enterKeyboard();
    });
    return sidebar;
  });
}

}  // namespace ShellPlugins
