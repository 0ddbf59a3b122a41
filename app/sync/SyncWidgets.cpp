/*
 * Paints the buttons, hairlines and dot by hand and supplies a font, a green and a label to go
 * with them. The buttons leave clicks, keys and focus to QAbstractButton and add only a size and a
 * painting. Colours taken from Theme are read again at each paint, whereas a colour passed in, as
 * to label() or PlainButton, stays until it is replaced.
 */
#include "app/sync/SyncWidgets.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include "app/look/Theme.h"

namespace SyncWidgets {

QFont mono(double size, int weight) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSizeF(size);
  f.setWeight(QFont::Weight(weight));
  return f;
}

QColor green(double alpha) {
  QColor c = Theme::palette().isLight ? QColor(52, 199, 89) : QColor(48, 209, 88);
  c.setAlphaF(float(alpha));
  return c;
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // Markup in the string is not interpreted; it appears as written.
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  l->setPalette(p);
  return l;
}

}  // namespace SyncWidgets

PlainButton::PlainButton(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent)
    : QAbstractButton(parent), m_color(color) {
  setText(text);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // With a fixed policy a layout gives the button exactly its sizeHint(), so that hint has to
  // cover the whole label.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainButton::setColor(const QColor& color) {
  m_color = color;
  update();
}

QSize PlainButton::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(text()) + 2, fm.height() + 2};
}

void PlainButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor c = m_color;
  // The fade scales the colour's own alpha: a label at 0.5 drops to 0.3 while pressed.
  if (isDown()) c.setAlphaF(c.alphaF() * 0.6f);
  p.setPen(c);
  QFont f = font();
  // The underline goes on a copy, since changing the widget's own font while painting would
  // request another paint.
  f.setUnderline(hasFocus());
  p.setFont(f);
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

AccentButton::AccentButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setFont(Font::adhd(12, QFont::DemiBold));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AccentButton::sizeHint() const {
  const QFontMetrics fm(font());
  // 14 on either side and 8 above and below: a label 80 wide and 15 high makes a button of 108 by
  // 31.
  return {fm.horizontalAdvance(text()) + 28, fm.height() + 16};
}

void AccentButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = Theme::accent();
  if (isDown()) fill.setAlphaF(0.75f);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 9, 9);
  p.fillPath(shape, fill);
  if (hasFocus()) {
    p.setPen(QPen(Theme::ink(0.5), 1.5));
    // A pen is centred on its path, so moving in by half of 1.5 keeps the whole ring inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 9, 9);
  }
  p.setPen(Qt::white);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

SyncRule::SyncRule(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  if (orientation == Qt::Vertical) {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  } else {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
}

void SyncRule::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ink(0.08)); }

StatusDot::StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(7, 7); }

void StatusDot::setActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  update();
}

QColor StatusDot::color() const { return m_active ? SyncWidgets::green(1) : Theme::ink(0.25); }

void StatusDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color());
  p.drawEllipse(QRectF(rect()));
}
