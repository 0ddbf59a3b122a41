#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;

// The three card surfaces of the application. Each is a rounded rectangle filled with its
// surface colour and edged with a 1-point border drawn inside the shape, so the border never
// grows the card. They follow the current look when it changes.
namespace Cards {

// Painted forms, for views that draw their own cards.
void paintFlat(QPainter& painter, const QRectF& rect, qreal radius);
void paintSolid(QPainter& painter, const QRectF& rect, qreal radius);
void paintInset(QPainter& painter, const QRectF& rect, qreal radius, bool focused);
// The panel colour edged with ink at 8 %, fill and border one shape half a point inside
// the rect: the cards of the settings' sections and the capture panel's toggles.
void paintPanel(QPainter& painter, const QRectF& rect, qreal radius);

}  // namespace Cards

// A widget that draws one of the card surfaces behind its children. Give it a layout and put
// the card's content in it.
class CardSurface : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { flat, solid, inset };

  CardSurface(Kind kind, qreal radius, QWidget* parent = nullptr);

  Kind kind() const { return m_kind; }
  qreal radius() const { return m_radius; }
  void setRadius(qreal radius);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool m_focused = false;

 private:
  Kind m_kind;
  qreal m_radius;
};

// Ink at 4 % with an ink border at 8 %: the light card used on the window background.
class FlatCard : public CardSurface {
  Q_OBJECT
 public:
  explicit FlatCard(qreal radius, QWidget* parent = nullptr)
      : CardSurface(Kind::flat, radius, parent) {}
};

// The opaque panel colour with an ink border at 12 %: floating panels and opaque cards.
class SolidCard : public CardSurface {
  Q_OBJECT
 public:
  explicit SolidCard(qreal radius, QWidget* parent = nullptr)
      : CardSurface(Kind::solid, radius, parent) {}
};

// The sunken surface; its border turns to the accent colour at 40 % while focused.
class InsetSurface : public CardSurface {
  Q_OBJECT
 public:
  explicit InsetSurface(qreal radius, bool focused = false, QWidget* parent = nullptr)
      : CardSurface(Kind::inset, radius, parent) {
    m_focused = focused;
  }
  bool focused() const { return m_focused; }
  void setFocused(bool focused);
};

// Puts `content` on a new FlatCard of that radius (no margins) and returns the card for the
// caller to place where the content would have gone.
FlatCard* flatCard(QWidget* content, qreal radius);
