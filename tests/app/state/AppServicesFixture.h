#pragma once

#include "app/state/AppServices.h"
#include "tests/app/state/AppStateFixture.h"

// A service container over the fixture's temporary vault, settings and preference store.
class AppServicesFixture : public AppStateFixture {
 protected:
  void TearDown() override { services.reset(); }

  AppServices& startServices(QList<AppServices::Plugin> plugins = {}) {
    services.reset();
    // No X display: the tests never grab a key of the desktop they run on.
    services = std::make_unique<AppServices>(AppServices::Options{
        options(), std::move(plugins),
        [] { return std::make_unique<GlobalHotkey>(QString(), QMap<QString, QString>{}); }});
    // That the hot key is missing is told at start; the tests look at their own lines.
    startMessage = services->appState().statusMessage();
    services->appState().setStatusMessage(std::nullopt);
    return *services;
  }

  std::unique_ptr<AppServices> services;
  std::optional<QString> startMessage;
};
