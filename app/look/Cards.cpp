/*
 * Draws rounded cards in two layers: free functions that paint on a caller's painter, and the
 * CardSurface widget, whose paint event picks one of them by its kind. Colours are read from the
 * theme during painting and not stored, so a look change needs only a repaint. flatCard() wraps an
 * existing widget in such a surface.
 */
#include "app/look/Cards.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "app/look/Theme.h"

namespace Cards {
namespace {

void paintCard(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
               const QColor& border) {
  // An empty rectangle, such as that of a widget not yet given a size, draws nothing.
  if (rect.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect, radius, radius);
  painter.fillPath(shape, fill);
  // A 1-point stroke inset by half its width stays inside the shape.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(border, 1));
  // The radius shrinks by the same half point as the rectangle, so the border runs parallel to the
  // fill's corner: 8 becomes 7.5. The lower bound keeps a radius of 0 from going negative.
  painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5),
                          std::max<qreal>(0, radius - 0.5));
  painter.restore();
}

}  // namespace

void paintFlat(QPainter& painter, const QRectF& rect, qreal radius) {
  paintCard(painter, rect, radius, Theme::ink(0.04), Theme::ink(0.08));
}

void paintSolid(QPainter& painter, const QRectF& rect, qreal radius) {
  paintCard(painter, rect, radius, Theme::panelBackground(), Theme::ink(0.12));
}

void paintPanel(QPainter& painter, const QRectF& rect, qreal radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Theme::ink(0.08), 1));
  painter.setBrush(Theme::panelBackground());
  painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.restore();
}

void paintInset(QPainter& painter, const QRectF& rect, qreal radius, bool focused) {
  QColor border = Theme::ink(0.08);
  if (focused) {
    border = Theme::accent();
    // Only the alpha is replaced; the accent's hue stays.
    border.setAlphaF(0.4f);
  }
  paintCard(painter, rect, radius, Theme::insetBackground(), border);
}

}  // namespace Cards

CardSurface::CardSurface(Kind kind, qreal radius, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_radius(radius) {
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void CardSurface::setRadius(qreal radius) {
  if (radius == m_radius) return;
  m_radius = radius;
  update();
}

void CardSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF r(rect());
  switch (m_kind) {
    case Kind::flat:
      Cards::paintFlat(painter, r, m_radius);
      break;
    case Kind::solid:
      Cards::paintSolid(painter, r, m_radius);
      break;
    case Kind::inset:
      Cards::paintInset(painter, r, m_radius, m_focused);
      break;
  }
}

void InsetSurface::setFocused(bool focused) {
  if (focused == m_focused) return;
  m_focused = focused;
  update();
}

FlatCard* flatCard(QWidget* content, qreal radius) {
  // The parent is read before addWidget() moves the content under the card. Without content the
  // card has no parent, and the caller owns it.
  auto* card = new FlatCard(radius, content ? content->parentWidget() : nullptr);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (content) layout->addWidget(content);
  return card;
}
