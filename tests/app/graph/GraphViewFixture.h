/*
 * Wires graph models and canvases to the test's own clock, stores and motion reader, and adds
 * helpers that edit settings, grab widgets and compare colours. The base set-up runs first because
 * the settings store is built on the base's defaults. Models and canvas options then carry raw
 * pointers to store and reduce, so widgets using them belong in views, which is emptied while
 * those objects still exist.
 */
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "app/graph/GraphCanvas.h"
#include "app/graph/GraphModel.h"
#include "app/graph/GraphSettingsStore.h"
#include "platform/ReduceMotion.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

// Graph views over a temporary vault: a settings store over the test's preference store, a
// reduce-motion reader on no bus, models whose builder hands out a fixed graph, and nodes
// placed by hand.
class GraphViewFixture : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    store = std::make_unique<GraphSettingsStore>(*defaults);
    reduce = std::make_unique<ReduceMotion>(QDBusConnection(QStringLiteral("tamblix-no-bus")));
  }
  void TearDown() override {
    // The widgets hold pointers into the store, the motion reader and the base's defaults, so they
    // go before the base tears down.
    views.clear();
    AppStateFixture::TearDown();
  }

  static GraphNode node(const QString& id, qint64 degree = 0,
                        GraphNodeKind kind = GraphNodeKind::ofNote(NoteKind::page)) {
    return GraphNode{id, id, kind, std::nullopt, {}, degree};
  }

  GraphModel* makeModel(bool isLocal) {
    GraphModel::Options o;
    o.store = store.get();
    o.now = clock.clock();
    o.screenshotMode = [] { return false; };
    // fixedGraph is read at each build, so a test may set it after the model is made. The captured
    // this means no model may outlive the fixture.
    o.builder = [this](const GraphModel::BuildInput& input) {
      return fixedGraph ? *fixedGraph : GraphModel::build(input);
    };
    // Nothing here keeps the pointer, so the caller must pass the model on to an owner.
    return new GraphModel(isLocal, o);
  }
  GraphCanvas::Options canvasOptions() {
    GraphCanvas::Options o;
    o.now = clock.clock();
    o.reduceMotion = reduce.get();
    o.defaults = defaults.get();
    return o;
  }

  // Camera at scale 1 with the world origin in the view's centre.
  static void resetCamera(GraphModel& m) {
    // zoom takes a factor: a model at scale 2 gets 0.5 and lands on 1. The offset is set last,
    // overwriting whatever the zoom left there.
    m.zoom(1.0 / m.scale(), QPointF(0, 0));
    m.setOffset(QSizeF(0, 0));
  }
  // Holds the nodes at world points.
  static void place(GraphModel& m, const QList<std::pair<QString, GraphVec>>& at) {
    for (const auto& [id, p] : at) m.layout().pin(id, p);
  }

  void setGlobal(const std::function<void(GraphSettings&)>& edit) {
    // The edit works on a copy, so the store sees one complete change through its setter.
    GraphSettings s = store->global();
    edit(s);
    store->setGlobal(s);
  }
  void setLocal(const std::function<void(GraphSettings&)>& edit) {
    GraphSettings s = store->local();
    edit(s);
    store->setLocal(s);
  }

  static void save(const QImage& image, const QString& name) {
    const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
  }
  static QImage grab(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  }
  static bool near(const QColor& a, const QColor& b, int tol = 6) {
    // Each channel is judged alone and alpha is ignored: with the default tolerance a difference
    // of 6 passes and 7 fails.
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
  }

  std::unique_ptr<GraphSettingsStore> store;
  std::unique_ptr<ReduceMotion> reduce;
  std::optional<NoteGraph> fixedGraph;
  std::vector<std::unique_ptr<QWidget>> views;
};
