#include "app/shell/ShellPlugins.h"

#include "app/shell/MainWindowView.h"
#include "app/shell/PageRouter.h"
#include "app/shell/StatusItemController.h"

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
  return plugins;
}

void installViews(MainWindowView& view) { Q_UNUSED(view); }

}  // namespace ShellPlugins
