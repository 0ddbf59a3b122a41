/*
 * Decides whether a drawer belongs under the content, creates or retires it, and divides the
 * height between the two. Changes of the open flag, the pin and the page target lead to
 * reevaluate(), which compares the drawer with dueTarget() and ends in relayout(). The handle
 * never resizes the drawer itself: it stores a height in the defaults, whose change signal brings
 * the areas listening to it to relayout().
 */
#include "app/terminal/TerminalDrawerArea.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/look/Theme.h"
#include "app/state/TerminalSessions.h"
#include "app/terminal/TerminalDrawer.h"
#include "platform/UserDefaults.h"

namespace {
constexpr double kDefaultHeight = 280;
constexpr int kHandleHeight = 8;
}  // namespace

TerminalDrawerArea::TerminalDrawerArea(Placement placement, TerminalSessions& registry,
                                       UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_placement(placement), m_registry(registry), m_defaults(defaults) {
  // Has to exist before the first reevaluate(), since relayout() uses it without a check.
  m_handle = new TerminalDrawerHandle(*this, defaults);
  m_handle->hide();
  connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
    if (key == TerminalSessions::openKey) reevaluate();
    if (key == TerminalSessions::heightKey) relayout();
  });
  connect(&m_registry, &TerminalSessions::pinnedKeyChanged, this, &TerminalDrawerArea::reevaluate);
  connect(&m_registry, &TerminalSessions::sessionsChanged, this, [this] {
    // An ended pinned target's key may no longer resolve: check again.
    if (m_placement == Placement::pinned) reevaluate();
  });
  reevaluate();
}

TerminalDrawerArea::~TerminalDrawerArea() {
  // Drawers hand their views back in their destructors; make sure it runs before ours ends.
  delete m_drawer.data();
}

void TerminalDrawerArea::setContent(QWidget* content) {
  // Without this test, setting the same widget again would delete it and then use it.
  if (m_content == content) return;
  delete m_content.data();
  m_content = content;
  if (content) {
    content->setParent(this);
    content->show();
    // The new content would otherwise lie over the half of the handle that reaches above the
    // drawer.
    m_handle->raise();
  }
  relayout();
}

void TerminalDrawerArea::setPageTarget(const std::optional<TerminalTarget>& target) {
  if (m_pageTarget == target) return;
  m_pageTarget = target;
  reevaluate();
}

std::optional<TerminalTarget> TerminalDrawerArea::dueTarget() {
  if (!m_defaults.boolValue(TerminalSessions::openKey).value_or(false)) return std::nullopt;
  if (m_placement == Placement::page) {
    // The page gives way as soon as a key is pinned, so a page area and a pinned area are not both
    // due at once.
    if (m_registry.pinnedKey()) return std::nullopt;
    return m_pageTarget;
  }
  return m_registry.pinnedTarget();
}

void TerminalDrawerArea::reevaluate() {
  const std::optional<TerminalTarget> due = dueTarget();
  // Only the key counts: a target that differs in other fields keeps the drawer, and with it the
  // focus.
  if (m_drawer && (!due || m_drawer->target().key != due->key)) {
    TerminalDrawer* old = m_drawer;
    // Cleared before retire(), which changes the registry: should that lead back in here, the
    // retiring drawer is no longer found.
    m_drawer = nullptr;
    old->retire();
    old->hide();
    // Retiring hands the view back and clears the mark "in view" (unless another drawer of
    // the key is on screen). Its button handler may still be running: delete it later.
    old->deleteLater();
  }
  if (due && !m_drawer) {
    m_drawer = new TerminalDrawer(*due, m_registry, m_defaults, this);
    // A child added to a parent already on screen stays hidden until it is shown.
    m_drawer->show();
  }
  relayout();
}

void TerminalDrawerArea::relayout() {
  const int w = width();
  const int h = height();
  int drawerHeight = 0;
  if (m_drawer) {
    const double stored = m_defaults.real(TerminalSessions::heightKey).value_or(kDefaultHeight);
    // In an area 600 high with no stored height the drawer gets 280 and starts at y 320, the
    // handle covers y 316 to 324, and the content keeps 320.
    drawerHeight = TerminalDrawer::heightFor(stored, maxDrawerHeight());
    m_drawer->setGeometry(0, h - drawerHeight, w, drawerHeight);
    m_handle->setGeometry(0, h - drawerHeight - kHandleHeight / 2, w, kHandleHeight);
    m_handle->show();
    m_handle->raise();
  } else {
    m_handle->hide();
  }
  // The drawer keeps its minimum of 120 even in an area 100 high; the content then gets 0 rather
  // than a negative height.
  if (m_content) m_content->setGeometry(0, 0, w, std::max(0, h - drawerHeight));
}

void TerminalDrawerArea::resizeEvent(QResizeEvent*) { relayout(); }

// ---- Handle ---------------------------------------------------------------------------

TerminalDrawerHandle::TerminalDrawerHandle(TerminalDrawerArea& area, UserDefaults& defaults)
    : QWidget(&area), m_area(area), m_defaults(defaults) {
  setCursor(Qt::SizeVerCursor);
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
}

void TerminalDrawerHandle::paintEvent(QPaintEvent*) {
  if (!capsuleShown()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::inkNS(0.22));
  const QRectF capsule(14, height() / 2.0 - 1, std::max(0, width() - 28), 2);
  p.drawRoundedRect(capsule, 1, 1);
}

void TerminalDrawerHandle::enterEvent(QEnterEvent*) {
  m_hover = true;
  update();
}

void TerminalDrawerHandle::leaveEvent(QEvent*) {
  m_hover = false;
  update();
}

void TerminalDrawerHandle::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_pressed = true;
  // Global, because the handle moves with the drawer's edge during the drag and local positions
  // would shift along with it.
  m_pressY = e->globalPosition().y();
}

void TerminalDrawerHandle::mouseMoveEvent(QMouseEvent* e) {
  if (!m_pressed || !(e->buttons() & Qt::LeftButton)) return;
  const qreal translation = e->globalPosition().y() - m_pressY;
  if (!m_dragBase && std::abs(translation) < 1) return;  // not a drag yet
  if (!m_dragBase)
    m_dragBase = m_defaults.real(TerminalSessions::heightKey).value_or(kDefaultHeight);
  const double lowest = TerminalDrawer::minimumHeight;
  // Moving up is negative and makes the drawer taller: from 280, a move of -50 stores 330. The
  // limits are those of heightFor(), so no height beyond what this area can show is stored.
  const double next = std::min(std::max(lowest, m_area.maxDrawerHeight()),
                               std::max(lowest, *m_dragBase - translation));
  m_defaults.setValue(TerminalSessions::heightKey, next);
  update();
}

void TerminalDrawerHandle::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_pressed = false;
  // A set base keeps the capsule visible too, so it has to go along with the hover flag.
  m_dragBase.reset();
  m_hover = false;  // hidden until the pointer leaves and comes back
  update();
}
