#pragma once

#include <QColor>
#include <QHash>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QStaticText>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

#include "app/graph/GraphModel.h"
#include "core/text/Clock.h"

class AppState;
class ReduceMotion;
class UserDefaults;

// The view of one graph model: the whole vault on the graph page, a note's neighbourhood in
// the local card and the start page's small graph (those two are `compact`). It paints a
// cached night-sky backdrop under the live pass, drives the model once per frame of its
// timer, and turns hover, clicks, drags, pans, the wheel and pinches into model calls. It
// holds no graph data of its own. Main thread only.
class GraphCanvas : public QWidget {
  Q_OBJECT
 public:
  using OpenAction = std::function<void(const GraphNode&)>;

  struct Options {
    Clock now;                             // the system clock; `t` of every frame
    ReduceMotion* reduceMotion = nullptr;  // ReduceMotion::shared()
    // Where the hosts (page, card) keep their panel flags: the services' preference store.
    UserDefaults* defaults = nullptr;
  };
  // The preference store of the options, else the running services', else the standard one.
  static UserDefaults& defaultsOf(const Options& options);

  GraphCanvas(AppState& appState, GraphModel& model, OpenAction onOpen, bool compact,
              QWidget* parent = nullptr);
  GraphCanvas(AppState& appState, GraphModel& model, OpenAction onOpen, bool compact,
              Options options, QWidget* parent = nullptr);
  ~GraphCanvas() override;

  GraphModel& model() const { return *m_model; }
  bool isCompact() const { return m_compact; }

  // ---- Drawing ------------------------------------------------------------------------------
  // One frame of the live surface at `t` seconds since 2001-01-01 00:00 UTC.
  void draw(QPainter& ctx, QSizeF size, double t);
  // The colour of a node: its group's colour, else the flat or the universe palette.
  QColor color(const GraphNode& node) const;
  // The model's universe look: a global model with `universe` on.
  bool universeMode() const;
  // Seconds since 2001-01-01 00:00 UTC of the canvas's clock.
  double now() const;
  static double secondsSinceReference(const QDateTime& at);
  // Whether the last frame took its settled nodes and labels from the kept layers (a
  // resting universe does once two frames in a row agree on them).
  bool lastFrameFromLayers() const { return m_lastFrameFromLayers; }

  // A shape the canvas paints inside (a card's rounded corners); empty for the whole rect.
  void setClipShape(const QPainterPath& shape);

  // ---- Timeline -----------------------------------------------------------------------------
  // The timer's interval in milliseconds, or none when it stands still.
  static std::optional<int> frameInterval(bool animating, bool local, bool universe,
                                          bool reduceMotion, bool windowActive);
  std::optional<int> frameInterval() const;
  bool isTimelineRunning() const { return m_timer.isActive(); }
  int timelineInterval() const { return m_timer.interval(); }
  // The window counts as active (a test sets it; otherwise the window's own state).
  void setWindowActiveOverride(std::optional<bool> active);

  // ---- Interaction state --------------------------------------------------------------------
  enum class Drag { none, node, pan };
  Drag dragKind() const { return m_drag; }
  const std::optional<QPointF>& hoverLocation() const { return m_hoverLocation; }
  // How far the pointer may move between press and release for a click.
  static constexpr double dragThreshold = 3;
  // The zoom exponent of a wheel event: pixel deltas × 0.01, else angle notches × 0.1.
  static double wheelExponent(QPoint pixelDelta, QPoint angleDelta);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct FrameMaps;
  void updateTimeline();
  void onSettingsChanged();
  void refreshModel();
  void updateCursor();
  void hoverAt(QPointF p);
  bool windowActive() const;
  const QPixmap& backdrop(QSizeF size);
  const QStaticText& label(const QString& title, bool bold);
  // With `paint` false it only makes the kept layer of still edges.
  void drawEdges(QPainter& ctx, const FrameMaps& maps, double t, bool still, bool paint = true);
  // The parts of a node a pass paints. All of them paint each node whole before the next;
  // with motion the universe paints each part for every node in turn (what moves by time
  // apart from what rests), so that the resting parts can come from a kept layer.
  enum NodePart : int { glowPart = 1, bodyPart = 2, moonPart = 4, ringPart = 8, allParts = 15 };
  void drawNodes(QPainter& ctx, const FrameMaps& maps, double t, int parts);
  void drawLabels(QPainter& ctx, const FrameMaps& maps);
  bool exposed() const;
  void updateOpaque();

  AppState& m_appState;
  QPointer<GraphModel> m_model;
  OpenAction m_onOpen;
  const bool m_compact;
  Options m_options;
  ReduceMotion* m_reduce;
  QTimer m_timer;
  GraphSettings m_settings;  // the last settings seen, to tell a force change
  bool m_appeared = false;
  QSize m_lastSize{0, 0};
  std::optional<bool> m_activeOverride;
  bool m_lastFrameFromLayers = false;
  QPointer<QWindow> m_watchedWindow;  // the native window whose exposure starts and stops frames
  QPainterPath m_clipShape;

  Drag m_drag = Drag::none;
  QString m_dragId;
  QSizeF m_panStart;
  std::optional<QPointF> m_pressAt;
  std::optional<QPointF> m_hoverLocation;

  // Caches that change nothing in the picture: the backdrop under its inputs, the node and
  // edge indices and group colours of the installed graph, the labels' laid-out texts.
  struct Cache;
  std::unique_ptr<Cache> m_cache;
};
