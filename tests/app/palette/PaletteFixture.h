#pragma once

#include <QStringList>

#include "app/palette/PaletteRows.h"
#include "app/state/AppServices.h"
#include "tests/app/state/AppServicesFixture.h"

// A service container over a temporary vault whose index is built, plus the palette's rows.
class PaletteFixture : public AppServicesFixture {
 protected:
  void TearDown() override {
    rows.reset();
    AppServicesFixture::TearDown();
  }

  AppState& startPalette() {
    startServices();
    AppState& s = services->appState();
    waitForIndex(s);
    rows = std::make_unique<PaletteRows>(*services);
    return s;
  }
  // Rebuilds the index after files changed and waits for it.
  void reindex() {
    AppState& s = services->appState();
    const qint64 before = s.indexVersion();
    s.scheduleIndexRebuild(std::chrono::milliseconds(0));
    waitForIndex(s, before + 1);
  }
  void setQuery(PaletteMode mode, const QString& query) {
    services->palette().setMode(mode);
    services->palette().setQuery(query);
  }

  static QStringList ids(const QList<PaletteItem>& items) {
    QStringList out;
    for (const PaletteItem& i : items) out.append(i.id);
    return out;
  }
  // "title | detail" per row: what a reader sees.
  static QStringList shown(const QList<PaletteItem>& items) {
    QStringList out;
    for (const PaletteItem& i : items) out.append(i.title + " | " + i.detail);
    return out;
  }
  Project project(const QString& slug) const {
    for (const Project& p : services->appState().allProjects())
      if (p.slug == slug) return p;
    ADD_FAILURE() << "no project " << slug.toStdString();
    return {};
  }

  std::unique_ptr<PaletteRows> rows;
};
