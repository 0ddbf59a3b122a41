#pragma once

#include <QList>

#include "app/state/AppServices.h"

class MainWindowView;

// Where the subsystems join the running application: the one list of service plug-ins that
// `main` hands to the service container, and the one place that puts pages, the sidebar,
// the palette and the onboarding into the main window. A subsystem adds its entry here.
namespace ShellPlugins {

// The process-wide hooks through which the lower layers reach the upper ones: the settings
// apply the look, the terminal registries start their sessions in terminal views, and the
// service container finds the main window. Called once by each program's main, before the
// application object.
void installProcessHooks();

// Every service plug-in, each at its step of the container's construction.
//   { AppServices::Step::services, [](AppServices& s) { s.install(new MyStore(s.appState())); } }
QList<AppServices::Plugin> services();

// Registers the page factory of each kind of route and the window's other contents:
//   view.router().setFactory(SidebarItem::Kind::start, {[](const Route& r, AppState& s,
//       QWidget* parent) -> QWidget* { return new MainBoardView(s, parent); }, {}});
void installViews(MainWindowView& view);

}  // namespace ShellPlugins
