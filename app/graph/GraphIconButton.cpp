/*
 * Paints a round icon button and takes clicks only inside its circle. Entering and leaving flip
 * the hover flag and ask for a repaint, and the paint handler picks the circle's fill from that
 * flag.
 */
#include "app/graph/GraphIconButton.h"

#include <QEnterEvent>
#include <QPainter>

#include "app/look/Icons.h"
#include "app/look/Theme.h"

GraphIconButton::GraphIconButton(const QString& symbol, const QString& help, bool small,
                                 QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_small(small) {
  setFocusPolicy(Qt::NoFocus);
  setToolTip(help);
  setAccessibleName(help);
  setCursor(Qt::ArrowCursor);
  setFixedSize(sizeHint());
  // Colours are looked up while painting, so a repaint is enough to follow a new look.
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void GraphIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(0, 0, diameter(), diameter());
  if (m_hovering)
    p.setBrush(Theme::ink(0.05));
  else if (!m_small)
    p.setBrush(Theme::panelBackground());
  else
    p.setBrush(Qt::NoBrush);
  if (m_small) {
    p.setPen(Qt::NoPen);
    p.drawEllipse(circle);
  } else {
    p.setPen(QPen(Theme::ink(0.08), 1));
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));  // inside the edge
  }
  Icons::paint(p, Icons::glyphRect(circle.center(), m_small ? 10.5 : 12), m_symbol,
               Theme::ink(0.55));
}

// Tests the pixel's centre, hence the added half. At diameter 30 the limit is 225: pixel (4, 4)
// gives 2 · 10.5² = 220.5 and hits, (3, 3) gives 264.5 and misses.
bool GraphIconButton::hitButton(const QPoint& pos) const {
  const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QPointF(diameter() / 2.0, diameter() / 2.0);
  return d.x() * d.x() + d.y() * d.y() <= diameter() * diameter() / 4.0;
}

void GraphIconButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  m_hovering = true;
  update();
}

void GraphIconButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  m_hovering = false;
  update();
}
