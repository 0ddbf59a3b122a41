#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <memory>

#include "app/state/DashboardStore.h"
#include "app/widgets/WidgetEnv.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

// A real application state over a temporary vault, a dashboard store over the same
// temporary preference file, and the environment the widgets get from the start board.
class WidgetFixture : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    store = std::make_unique<DashboardStore>(*defaults);
  }
  void TearDown() override {
    store.reset();
    state.reset();
  }

  WidgetEnv env() {
    if (!state) start();
    WidgetEnv e;
    e.state = state.get();
    e.store = store.get();
    e.defaults = defaults.get();
    e.now = clock.clock();
    return e;
  }
  // The layout as a later process reads it from the preference file.
  std::optional<Dashboard> saved() const {
    return Dashboard::decode(UserDefaults(defaults->filePath()).data(DashboardStore::dashboardKey));
  }
  void setLayout(const QList<WidgetInstance>& widgets) {
    store->update([&](Dashboard& d) { d.widgets = widgets; }, false);
  }

  std::unique_ptr<DashboardStore> store;
};

// A row the widget took out and deletes later.
inline bool removed(const QObject* o) {
  for (; o; o = o->parent())
    if (o->property("removed").toBool()) return true;
  return false;
}

// The three looks, for renders.
inline QList<std::pair<QString, LookPalette>> looks() {
  return {
      {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}, {"dark", ScopedLook::dark()}};
}

// Saves a render under the test build's screenshots folder and returns it.
inline QImage saveShot(QWidget* w, const QString& name) {
  const QImage img = w->grab().toImage();
  QDir().mkpath(QStringLiteral("screenshots"));
  img.save(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
  return img;
}

// Whether two colours are within a small distance per channel.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}
