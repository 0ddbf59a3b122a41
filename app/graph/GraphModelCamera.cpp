// The camera of a graph model: world to view and back, fitting all nodes, zooming around a
// point, centring a node, and the fixed-fraction easing towards a target, once per frame.

#include <cmath>

#include "app/graph/GraphModel.h"

void GraphModel::setScale(double scale) {
  if (scale == m_scale) return;
  m_scale = scale;
  emit scaleChanged();
}

void GraphModel::setOffset(QSizeF offset) {
  if (offset == m_offset) return;
  m_offset = offset;
  emit offsetChanged();
}

void GraphModel::stopCamera() {
  m_cameraTarget.reset();
  m_fitAfterBang = false;
  updateAnimating();
}

QPointF GraphModel::toScreen(GraphVec world) const {
  return {world.x * m_scale + m_viewSize.width() / 2 + m_offset.width(),
          world.y * m_scale + m_viewSize.height() / 2 + m_offset.height()};
}

GraphVec GraphModel::toWorld(QPointF screen) const {
  return {(screen.x() - m_viewSize.width() / 2 - m_offset.width()) / m_scale,
          (screen.y() - m_viewSize.height() / 2 - m_offset.height()) / m_scale};
}

// With no view width or no positions the fit stays pending, because m_needsFit is cleared only
// after that check. A NaN coordinate is left out of the bounds, so one broken node cannot spoil
// the frame.
void GraphModel::fit(bool animated) {
  const std::vector<GraphVec>& positions = m_layout.positions();
  if (!(m_viewSize.width() > 0) || positions.empty()) return;
  m_needsFit = false;

  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const GraphVec& p : positions) {
    if (!std::isnan(p.x)) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
    }
    if (!std::isnan(p.y)) {
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  // Positions that are all not numbers leave nothing to frame.
  if (!std::isfinite(minX) || !std::isfinite(minY)) return;
  // The span of at least 80 keeps a single node, or nodes in a line, from dividing by zero or
  // zooming in without bound.
  const double spanX = std::max(80.0, maxX - minX);
  const double spanY = std::max(80.0, maxY - minY);
  // The nodes get 85 % of the tighter side. A view of 800 by 600 over a span of 1000 by 400 gives
  // min(0.68, 1.275) = 0.68; with x from -300 to 700 the middle 200 then needs the offset -136.
  double s = std::min(m_viewSize.width() * 0.85 / spanX, m_viewSize.height() * 0.85 / spanY);
  s = std::min(m_isLocal ? 1.6 : 2.5, std::max(0.15, s));
  const QSizeF target(-(minX + maxX) / 2 * s, -(minY + maxY) / 2 * s);

  if (animated) {
    m_cameraTarget = std::make_pair(s, target);
    updateAnimating();
  } else {
    m_cameraTarget.reset();
    setScale(s);
    setOffset(target);
  }
}

void GraphModel::zoom(double factor, QPointF around) {
  m_cameraTarget.reset();
  m_fitAfterBang = false;
  // The world point must be read before the scale changes; the offset then takes up the distance
  // it moved. A point 100 right of the middle at scale 1 and offset 0 lands at 125 after a factor
  // of 1.25, so the offset becomes -25.
  const GraphVec world = toWorld(around);
  setScale(std::min(maxZoom, std::max(minZoom, factor * m_scale)));
  const QPointF moved = toScreen(world);
  setOffset(m_offset + QSizeF(around.x() - moved.x(), around.y() - moved.y()));
}

// Keeps the scale and moves the node to the middle of the view; an unknown id leaves the camera
// and its target alone.
void GraphModel::center(const QString& id) {
  const std::optional<GraphVec> p = m_layout.position(id);
  if (!p) return;
  m_cameraTarget.reset();
  m_fitAfterBang = false;
  setOffset(QSizeF(-p->x * m_scale, -p->y * m_scale));
  m_needsFit = false;
}

void GraphModel::easeCamera() {
  if (!m_cameraTarget) return;
  const auto [targetScale, targetOffset] = *m_cameraTarget;
  double s = m_scale + (targetScale - m_scale) * 0.12;
  double w = m_offset.width() + (targetOffset.width() - m_offset.width()) * 0.12;
  double h = m_offset.height() + (targetOffset.height() - m_offset.height()) * 0.12;
  // Each step leaves 88 % of the distance, which would never quite reach zero, so the last bit is
  // a jump that ends the easing.
  if (std::abs(targetScale - s) < 0.001 && std::abs(targetOffset.width() - w) < 0.5 &&
      std::abs(targetOffset.height() - h) < 0.5) {
    s = targetScale;
    w = targetOffset.width();
    h = targetOffset.height();
    m_cameraTarget.reset();
  }
  setScale(s);
  setOffset(QSizeF(w, h));
}
