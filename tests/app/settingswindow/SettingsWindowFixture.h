#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>

#include "app/settingswindow/SettingsParts.h"
#include "app/settingswindow/SettingsView.h"
#include "app/shell/ShellPlugins.h"
#include "app/sync/SyncCoordinator.h"
#include "tests/app/look/CutText.h"
#include "tests/app/state/AppServicesFixture.h"

// A service container with the shell's services over a temporary vault, and the settings
// window it opens.
class SettingsWindowFixture : public AppServicesFixture {
 protected:
  void TearDown() override {
    delete view;
    AppServicesFixture::TearDown();
  }

  // The shell's services, with phone sync on the fixture's keychain and clock.
  QList<AppServices::Plugin> shellServices() {
    QList<AppServices::Plugin> plugins;
    for (const AppServices::Plugin& p : ShellPlugins::services())
      if (p.step != AppServices::Step::syncCoordinator) plugins.append(p);
    plugins.prepend({AppServices::Step::syncCoordinator, [this](AppServices& s) {
                       SyncCoordinator::Options o;
                       o.settings = &s.settings();
                       o.tokenStore = &secrets;
                       o.now = clock.clock();
                       auto* sync = s.install(new SyncCoordinator(s.appState(), o));
                       QPointer<SyncCoordinator> weak = sync;
                       s.startSync = [weak] {
                         if (weak) weak->start();
                       };
                       s.stopSync = [weak] {
                         if (weak) weak->stop();
                       };
                     }});
    return plugins;
  }

  SettingsView& openView(std::optional<SettingsTab> tab = std::nullopt) {
    if (!services) startServices(shellServices());
    if (!view) {
      view = new SettingsView(*services);
    }
    if (tab) view->setTab(*tab);
    view->show();
    QApplication::processEvents();
    return *view;
  }

  template <class T = QAbstractButton>
  T* child(const QString& name) const {
    T* found = view->findChild<T*>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return found;
  }

  // The window's PNG under the test build, for a look at it.
  static QString screenshotPath(const QString& name) {
    const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + name + ".png";
  }

  static bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  }

  // The labels and buttons of the shown tab that cut their text while the window has room.
  QStringList cutTexts() const { return CutText::faults(view); }

  QPointer<SettingsView> view;
};
