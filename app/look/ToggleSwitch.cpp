/*
 * Paints a two-state button by hand from its checked, enabled and focus state and the current
 * look. The constructor ties repainting to look changes, since paintEvent reads the colours
 * afresh. sizeHint is the one source of the track's size, so layout and painting agree.
 */
#include "app/look/ToggleSwitch.h"

#include <QPainter>
#include <cmath>

#include "app/look/Theme.h"

ToggleSwitch::ToggleSwitch(QWidget* parent, double scale)
    : QAbstractButton(parent), m_scale(scale) {
  setCheckable(true);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

QSize ToggleSwitch::sizeHint() const {
  return {int(std::lround(26 * m_scale)), int(std::lround(15 * m_scale))};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QSizeF s = QSizeF(sizeHint());
  const QRectF track((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
  const double radius = track.height() / 2;
  p.setOpacity(isEnabled() ? 1 : 0.45);
  p.setPen(isChecked() ? Qt::NoPen : QPen(Theme::ink(0.12), 1));
  p.setBrush(isChecked() ? Theme::accent() : Theme::ink(0.1));
  p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  const double knob = track.height() - 3;
  // At scale 1 the track is 26 by 15 and the knob 12 wide: the knob starts 1.5 from the track's
  // left edge when off, 12.5 when on.
  const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
  p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
  if (hasFocus()) {
    p.setPen(QPen(Theme::accent(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
  }
}
