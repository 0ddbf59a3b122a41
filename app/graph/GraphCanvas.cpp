/*
 * Ties the model's signals, the settings, the look and the window's state to two outcomes: a
 * repaint, or a new decision about the frame timer. Each timeout ticks the model and asks for a
 * paint, which lays the backdrop down before the live pass. updateTimeline starts the timer and
 * picks its interval, so handlers call it after changing something it reads. Press, move and
 * release share m_pressAt and m_drag to tell a click from a drag. The model is held weakly, and
 * refreshes wait until the canvas has been shown.
 */
#include "app/graph/GraphCanvas.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimeZone>
#include <QWheelEvent>
#include <cmath>

#include "app/graph/GraphCanvasCache.h"
#include "app/graph/GraphCosmos.h"
#include "app/graph/GraphSettingsStore.h"
#include "app/look/Theme.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "platform/ReduceMotion.h"
#include "platform/UserDefaults.h"

GraphCanvas::GraphCanvas(AppState& appState, GraphModel& model, OpenAction onOpen, bool compact,
                         QWidget* parent)
    : GraphCanvas(appState, model, std::move(onOpen), compact, Options{}, parent) {}

// Members are initialised in declaration order, so m_reduce reads the stored m_options and not the
// parameter, which has been moved from by then. The canvas does not own the ReduceMotion object,
// which showEvent reads again at each show.
GraphCanvas::GraphCanvas(AppState& appState, GraphModel& model, OpenAction onOpen, bool compact,
                         Options options, QWidget* parent)
    : QWidget(parent),
      m_appState(appState),
      m_model(&model),
      m_onOpen(std::move(onOpen)),
      m_compact(compact),
      m_options(std::move(options)),
      m_reduce(m_options.reduceMotion ? m_options.reduceMotion : &ReduceMotion::shared()),
      m_settings(model.settings()),
      m_cache(std::make_unique<Cache>()) {
  updateOpaque();
  // Hover needs move events while no button is held; Qt sends those only with tracking on.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    if (!m_model) return;
    m_model->tick();
    update();
  });

  const auto repaint = [this] { update(); };
  connect(&model, &GraphModel::frameChanged, this, repaint);
  connect(&model, &GraphModel::hoverIdChanged, this, [this] {
    updateCursor();
    update();
  });
  connect(&model, &GraphModel::scaleChanged, this, repaint);
  connect(&model, &GraphModel::offsetChanged, this, repaint);
  connect(&model, &GraphModel::focusIdChanged, this, repaint);
  connect(&model, &GraphModel::centerIdChanged, this, repaint);
  // Only marks the cache. The next draw rebuilds the node and edge indices, so several graph
  // changes between two frames cost one rebuild.
  connect(&model, &GraphModel::graphChanged, this, [this] {
    m_cache->graphDirty = true;
    update();
  });
  connect(&model, &GraphModel::isAnimatingChanged, this, [this] { updateTimeline(); });
  GraphSettingsStore& store = model.store();
  // Local and global graphs have separate settings signals, and the canvas follows the one for its
  // own model.
  connect(&store,
          model.isLocal() ? &GraphSettingsStore::localChanged : &GraphSettingsStore::globalChanged,
          this, [this] { onSettingsChanged(); });
  connect(m_reduce, &ReduceMotion::changed, this, [this] {
    if (!m_model) return;
    m_model->setReduceMotion(m_reduce->isOn());
    updateTimeline();
    update();
  });
  connect(&appState, &AppState::indexVersionChanged, this, [this] { refreshModel(); });
  connect(&appState, &AppState::subpagesChanged, this, [this] { refreshModel(); });
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
    m_cache->groupsValid = false;  // group colours stay, but the palette's may change
    update();
  });
}

// Defined here because Cache is only forward declared in the header, and unique_ptr needs the
// complete type to delete it.
GraphCanvas::~GraphCanvas() = default;

UserDefaults& GraphCanvas::defaultsOf(const Options& options) {
  if (options.defaults) return *options.defaults;
  if (AppServices* services = AppServices::shared()) return services->defaults();
  return UserDefaults::standard();
}

// Half past midnight UTC on the reference day gives 1800.0, and earlier times are negative.
// msecsTo compares instants, so a local time such as currentDateTime() needs no conversion first.
double GraphCanvas::secondsSinceReference(const QDateTime& at) {
  static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
  return double(reference.msecsTo(at)) / 1000.0;
}

double GraphCanvas::now() const {
  return secondsSinceReference(m_options.now ? m_options.now() : QDateTime::currentDateTime());
}

// ---- Timeline ------------------------------------------------------------------------------

std::optional<int> GraphCanvas::frameInterval(bool animating, bool local, bool universe,
                                              bool reduceMotion, bool windowActive) {
  // The order decides: an animating model gets about 60 frames a second even in an inactive window
  // or a local graph. Once it settles, only the universe still moves, at about 30 frames, and only
  // in an active window without reduced motion.
  if (animating) return 16;
  if (local) return std::nullopt;
  if (universe && !reduceMotion && windowActive) return 33;
  return std::nullopt;
}

std::optional<int> GraphCanvas::frameInterval() const {
  if (!m_model) return std::nullopt;
  return frameInterval(m_model->isAnimating(), m_model->isLocal(), m_model->settings().universe,
                       m_model->reduceMotion(), windowActive());
}

// Frames nobody can see cost the same as any: none while the window is minimised, or
// unmapped or fully covered (the window system then reports it as not exposed).
bool GraphCanvas::exposed() const {
  const QWidget* top = window();
  if (top->windowState() & Qt::WindowMinimized) return false;
  const QWindow* native = top->windowHandle();
  return native && native->isExposed();
}

bool GraphCanvas::windowActive() const {
  if (m_activeOverride) return *m_activeOverride;
  return isActiveWindow();
}

void GraphCanvas::setWindowActiveOverride(std::optional<bool> active) {
  m_activeOverride = active;
  updateTimeline();
}

void GraphCanvas::updateTimeline() {
  const std::optional<int> interval =
      m_appeared && isVisible() && exposed() ? frameInterval() : std::nullopt;
  if (!interval) {
    m_timer.stop();
    return;
  }
  // Starting a running timer again would begin its interval afresh, so frequent calls could keep
  // pushing the next frame back.
  if (m_timer.isActive() && m_timer.interval() == *interval) return;
  m_timer.start(*interval);
}

// ---- Lifecycle -----------------------------------------------------------------------------

void GraphCanvas::refreshModel() {
  // Index changes that arrive while hidden can be dropped, because showEvent refreshes the model
  // anyway.
  if (!m_appeared || !m_model) return;
  m_model->refresh(m_appState);
}

void GraphCanvas::onSettingsChanged() {
  if (!m_model) return;
  // The previous settings are copied before being replaced, since a reheat is due only when the
  // forces differ. A new group colour, for example, refreshes and repaints without one.
  const GraphSettings old = m_settings;
  m_settings = m_model->settings();
  updateOpaque();
  if (m_appeared) {
    m_model->refresh(m_appState);
    if (!(old.forces == m_settings.forces)) m_model->reheat();
  }
  updateTimeline();
  update();
}

// m_appeared must be set before updateTimeline runs, which otherwise keeps the timer stopped. The
// model also gets the motion setting and view size before its refresh.
void GraphCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!m_model) return;
  m_appeared = true;
  m_settings = m_model->settings();
  updateOpaque();
  m_model->setReduceMotion(m_reduce->isOn());
  m_model->setViewSize(QSizeF(size()));
  m_model->refresh(m_appState);
  // The top-level window may change while the canvas is hidden (a page moved to another
  // window): its state and exposure are watched from the window the canvas shows in.
  if (QWindow* native = window()->windowHandle(); native != m_watchedWindow) {
    // Without this, a window the canvas has left would go on triggering timer checks.
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = native;
    if (native) native->installEventFilter(this);
  }
  if (window() != this) window()->installEventFilter(this);  // Qt keeps one of each filter
  updateTimeline();
}

// Sees Expose from the native window and WindowStateChange from the top-level widget. It only
// observes: the event goes on to its target, and the delayed call is dropped if the canvas is
// destroyed first.
bool GraphCanvas::eventFilter(QObject* watched, QEvent* event) {
  // Exposure is told after the event is handled: look again once it has been.
  if (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange)
    QTimer::singleShot(0, this, [this] { updateTimeline(); });
  return QWidget::eventFilter(watched, event);
}

void GraphCanvas::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_appeared = false;
  m_timer.stop();
  if (m_model) m_model->setHoverId(std::nullopt);
  m_hoverLocation.reset();
}

void GraphCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!m_model) return;
  const QSize old = m_lastSize;
  m_lastSize = size();
  m_model->setViewSize(QSizeF(size()));
  // The first real size frames the graph once; later resizes leave the camera alone.
  if (old == QSize(0, 0) && !size().isEmpty()) m_model->fit(false);
  update();
}

void GraphCanvas::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
    updateTimeline();
}

// ---- Painting ------------------------------------------------------------------------------

const QPixmap& GraphCanvas::backdrop(QSizeF size) {
  // The key holds the size, pixel ratio, camera and look, so a pan or zoom redraws the sky while a
  // resting frame reuses it. A 400×300 canvas at ratio 2 gets an 800×600 pixmap, still drawn in
  // 400×300 coordinates. Any new input to the drawing must join the key, or a stale sky stays on
  // screen.
  Cache& c = *m_cache;
  const qreal dpr = devicePixelRatioF();
  const LookPalette& look = Theme::palette();
  const QString key = QStringLiteral("%1x%2@%3|%4,%5|%6|%7%8%9")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(dpr)
                          .arg(m_model->offset().width())
                          .arg(m_model->offset().height())
                          .arg(m_model->scale())
                          .arg(look.isLight)
                          .arg(look.isBeige)
                          .arg(QString::number(look.accentNS.rgba()) + look.gradientPreset +
                               (look.surfaces ? QStringLiteral("s") : QString()));
  if (key != c.backdropKey || c.backdrop.isNull()) {
    c.backdropKey = key;
    c.backdrop = QPixmap((size * dpr).toSize());
    c.backdrop.setDevicePixelRatio(dpr);
    c.backdrop.fill(Qt::transparent);
    QPainter p(&c.backdrop);
    p.setRenderHint(QPainter::Antialiasing);
    GraphCosmos::drawSpace(p, size, m_model->offset(), m_model->scale());
  }
  return c.backdrop;
}

void GraphCanvas::setClipShape(const QPainterPath& shape) {
  m_clipShape = shape;
  updateOpaque();
  update();
}

// The sky covers the whole canvas: nothing beneath it need be painted first, frame after
// frame. Told before the frame that needs it, as the look or the clip changes.
void GraphCanvas::updateOpaque() {
  // Opaque painting promises Qt that every pixel is covered. Without the sky, or with a clip that
  // leaves corners unpainted, that would not hold and old pixels could show through.
  setAttribute(Qt::WA_OpaquePaintEvent, m_model && universeMode() && m_clipShape.isEmpty());
}

void GraphCanvas::paintEvent(QPaintEvent*) {
  if (!m_model) return;
  QPainter p(this);
  const QSizeF s(size());
  if (s.isEmpty()) return;
  // Set before draw, which intersects its own clip with an existing one instead of replacing it.
  if (!m_clipShape.isEmpty()) p.setClipPath(m_clipShape);
  if (universeMode()) p.drawPixmap(0, 0, backdrop(s));
  draw(p, s, now());
}

// ---- Pointer -------------------------------------------------------------------------------

void GraphCanvas::updateCursor() {
  if (m_model && m_model->hoverId())
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

// Callers check m_model first. The id is set only when it differs, and a point over no node clears
// the hover. The stored location also serves as the anchor of a pinch.
void GraphCanvas::hoverAt(QPointF p) {
  m_hoverLocation = p;
  std::optional<QString> id;
  if (const std::optional<GraphNode> node = m_model->node(p)) id = node->id;
  if (id != m_model->hoverId()) m_model->setHoverId(id);
}

void GraphCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!m_model) return;
  const QPointF p = event->position();
  if (!(event->buttons() & Qt::LeftButton) || !m_pressAt) {
    hoverAt(p);
    return;
  }
  m_hoverLocation = p;
  if (m_drag == Drag::none) {
    const QPointF moved = p - *m_pressAt;
    // A move of (2, 2) is about 2.83 and still counts as a click; (3, 0) reaches the threshold and
    // starts a drag.
    if (std::hypot(moved.x(), moved.y()) < dragThreshold) return;
    // Looks under the press point, not the current one, because the pointer may already have left
    // a small node.
    if (const std::optional<GraphNode> node = m_model->node(*m_pressAt)) {
      m_drag = Drag::node;
      m_dragId = node->id;
    } else {
      // The camera is stopped before its offset is stored, as that offset is the base for the
      // whole pan.
      m_model->stopCamera();
      m_drag = Drag::pan;
      m_panStart = m_model->offset();
    }
  }
  if (m_drag == Drag::pan) {
    const QPointF d = p - *m_pressAt;
    // Computed from the start of the pan, not from the last move, so no error builds up. With a
    // press at (100, 100) and the pointer at (130, 90), the offset is the start plus (30, -10).
    m_model->setOffset(m_panStart + QSizeF(d.x(), d.y()));
  } else {
    m_model->drag(m_dragId, p);
  }
}

void GraphCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  m_pressAt = event->position();
  m_drag = Drag::none;
}

void GraphCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_pressAt || !m_model) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // The gesture is copied and cleared before calling out, so code run by the open action finds no
  // drag in progress.
  const Drag drag = m_drag;
  m_drag = Drag::none;
  m_pressAt.reset();
  if (drag == Drag::node) {
    m_model->drag(m_dragId, std::nullopt);
    m_dragId.clear();
  } else if (drag == Drag::none) {
    // After the action, the guard is null if this canvas was deleted; touching a member or calling
    // hoverAt would then use freed memory.
    const QPointer<GraphCanvas> self(this);
    if (const std::optional<GraphNode> node = m_model->node(event->position()))
      if (m_onOpen) m_onOpen(*node);  // may navigate away and delete this canvas
    if (!self) return;
  }
  hoverAt(event->position());
}

void GraphCanvas::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  m_hoverLocation.reset();
  // A drag may continue outside the canvas while the button is held, so the hover is cleared only
  // when none is running.
  if (m_model && m_drag == Drag::none) m_model->setHoverId(std::nullopt);
}

double GraphCanvas::wheelExponent(QPoint pixelDelta, QPoint angleDelta) {
  // A pixel delta of 50 gives 0.5, and one wheel notch of 120 gives 0.1. Pixel deltas win when
  // both are present, and a purely horizontal one yields 0.
  if (!pixelDelta.isNull()) return pixelDelta.y() * 0.01;
  return angleDelta.y() / 120.0 * 0.1;
}

void GraphCanvas::wheelEvent(QWheelEvent* event) {
  const double d = wheelExponent(event->pixelDelta(), event->angleDelta());
  // An ignored event passes to the parent, so a sideways scroll can still be used there.
  if (!m_model || d == 0) {
    event->ignore();
    return;
  }
  m_hoverLocation = event->position();
  // The exponential keeps the factor positive and makes opposite turns cancel: e^0.1 is about
  // 1.105 and e^-0.1 about 0.905, with product 1.
  m_model->zoom(std::exp(d), event->position());
  event->accept();
}

bool GraphCanvas::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture && m_model) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // Zooms about the last known pointer position, or the middle of the view when the pointer is
      // not over the canvas. The gesture's value is a change, so 0.05 becomes a factor of 1.05.
      const QPointF anchor = m_hoverLocation.value_or(
          QPointF(m_model->viewSize().width() * 0.5, m_model->viewSize().height() * 0.5));
      m_model->zoom(1 + gesture->value(), anchor);
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}
