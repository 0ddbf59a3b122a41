#include "app/shell/ShellPlugins.h"

#include "app/graph/GraphModel.h"
#include "app/graph/GraphPage.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/PageRouter.h"
#include "app/shell/StatusItemController.h"
#include "app/state/DashboardStore.h"

namespace ShellPlugins {

QList<AppServices::Plugin> services() {
  QList<AppServices::Plugin> plugins;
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
  return plugins;
}

void installViews(MainWindowView& view) {
  // The whole-vault graph; a new page (and model) each time the route leads there.
  view.router().setFactory(SidebarItem::Kind::graph,
                           {[](const Route&, AppState& s, QWidget* parent) -> QWidget* {
                              return new GraphPage(s, new GraphModel(false), parent);
                            },
                            {}});
}

}  // namespace ShellPlugins
