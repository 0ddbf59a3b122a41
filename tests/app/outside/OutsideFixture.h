#pragma once

#include <QDir>
#include <QFileInfo>

#include "app/outside/ExternalFileOpener.h"
#include "app/outside/ExternalFileView.h"
#include "app/outside/FileWindowManager.h"
#include "tests/app/state/AppServicesFixture.h"

// A service container with the outside-file opener over a temporary vault; outside files
// live in a folder of their own, the recent-files list in the fixture's folder.
class OutsideFixture : public AppServicesFixture {
 protected:
  void SetUp() override {
    AppServicesFixture::SetUp();
    startServices();
    opener = std::make_unique<ExternalFileOpener>(*services);
    opener->recentListPath = recentList();
    services->openMainWindow = [this] { ++mainWindowShown; };
  }
  void TearDown() override {
    opener.reset();
    AppServicesFixture::TearDown();
  }
  // An outside file with that text.
  QString outside(const QString& relative, const QString& text = "# Notiz\n") {
    const QString path = outsideDir.path() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
  }
  AppState& app() const { return services->appState(); }
  static QString readText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }
  QString recentList() const { return aux.path() + "/recently-used.xbel"; }
  FileWindowManager& windows() const { return opener->windows(); }

  QTemporaryDir outsideDir;
  std::unique_ptr<ExternalFileOpener> opener;
  int mainWindowShown = 0;
};
