/*
 * A fixed-size icon button that paints one symbol and accepts clicks only inside a circle. Setters
 * store the value and schedule a repaint; the colour is resolved while painting, so the default
 * ink follows the look.
 */
#include "app/look/HeaderIconButton.h"

#include <QPainter>

#include "app/look/Icons.h"
#include "app/look/Theme.h"

HeaderIconButton::HeaderIconButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
  setFocusPolicy(Qt::NoFocus);
  // Escaped for the tooltip, which may be read as rich text; the accessible name stays plain
  // because help() returns it.
  setToolTip(help.toHtmlEscaped());
  setAccessibleName(help);
  setCursor(Qt::ArrowCursor);
  setFixedSize(side, side);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void HeaderIconButton::setSymbol(const QString& symbol) {
  if (symbol == m_symbol) return;
  m_symbol = symbol;
  update();
}

void HeaderIconButton::setHelp(const QString& help) {
  setToolTip(help.toHtmlEscaped());
  setAccessibleName(help);
}

void HeaderIconButton::setColor(const std::optional<QColor>& color) {
  m_color = color;
  update();
}

QColor HeaderIconButton::shownColor() const { return m_color.value_or(Theme::inkNS(0.55)); }

void HeaderIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isDown()) p.setOpacity(0.6);
  Icons::paint(p, Icons::glyphRect(QRectF(rect()).center(), 12), m_symbol, shownColor());
}

bool HeaderIconButton::hitButton(const QPoint& pos) const {
  const QPointF d = QPointF(pos) - QRectF(rect()).center();
  const qreal r = side / 2.0;
  // Compares squared distances: with radius 14, the corner point (2, 2) gives 288 > 196 and
  // misses.
  return d.x() * d.x() + d.y() * d.y() <= r * r;
}
