/*
 * Draws a soft shadow by stacking translucent black rounded rectangles, and wraps a floating child
 * in a host widget with room for it. The child's size drives the host: a resize seen through the
 * event filter resizes the host and repaints the shadow around the child's geometry.
 */
#include "app/graph/GraphShadow.h"

#include <QPainter>
#include <cmath>

namespace GraphShadow {

void paint(QPainter& painter, const QRectF& rect, double radius, double blur, double dy,
           double opacity) {
  // Nested rounded rectangles whose alphas add up to a gaussian-like falloff.
  constexpr int steps = 10;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF base = rect.translated(0, dy);
  for (int i = steps; i >= 1; --i) {
    // Runs from blur / 2 outside the rectangle to 0.4 · blur inside it: with blur 20, from 10 down
    // to -8 in steps of 2.
    const double grow = blur * double(i) / steps - blur / 2;
    // Inner layers weigh more: about 0.18 · opacity at i = 1 against 0.03 · opacity at i = 10.
    const double weight = opacity * 2.2 / steps * std::exp(-2.0 * double(i) / steps);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, float(std::clamp(weight, 0.0, 1.0))));
    const QRectF r = base.adjusted(-grow, -grow, grow, grow);
    const double rr = std::max(0.0, radius + grow);
    painter.drawRoundedRect(r, rr, rr);
  }
  painter.restore();
}

}  // namespace GraphShadow

#include <QEvent>

GraphShadowHost::GraphShadowHost(double radius, double blur, double dy, double opacity,
                                 QWidget* parent)
    : QWidget(parent), m_radius(radius), m_blur(blur), m_dy(dy), m_opacity(opacity) {
  setAttribute(Qt::WA_TranslucentBackground);
}

QMargins GraphShadowHost::margins() const {
  const int b = int(std::ceil(m_blur));
  // The downward shift takes room from the top and adds it below: blur 20 and dy 6 give 14 above
  // and 26 below.
  return {b, std::max(0, b - int(m_dy)), b, b + int(std::ceil(m_dy))};
}

void GraphShadowHost::setChild(QWidget* child) {
  m_child = child;
  child->setParent(this);
  child->move(margins().left(), margins().top());
  child->installEventFilter(this);
  resize(hostSize());
}

QSize GraphShadowHost::hostSize() const {
  if (!m_child) return {0, 0};
  const QMargins m = margins();
  return m_child->size().grownBy(m);
}

void GraphShadowHost::setFade(double fade) {
  m_fade = fade;
  update();
}

bool GraphShadowHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_child && event->type() == QEvent::Resize) {
    // The child already has its new size when this event arrives, so hostSize() is current.
    resize(hostSize());
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void GraphShadowHost::paintEvent(QPaintEvent*) {
  if (!m_child) return;
  QPainter p(this);
  GraphShadow::paint(p, QRectF(m_child->geometry()), m_radius, m_blur, m_dy, m_opacity * m_fade);
}
