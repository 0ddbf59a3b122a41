/*
 * Lays plain text out with QTextLayout instead of QLabel's own layout, breaking inside a word
 * where no word boundary fits. Measuring and painting both go through `lay` with the same text and
 * font, so the reported height matches what is drawn at that width.
 */
#include "app/look/WrappingLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QSize WrappingLabel::sizeHint() const {
  const QFontMetricsF fm(font());
  // Asks for room for the unwrapped text; rounding up and one spare pixel keep fractional widths
  // from forcing a wrap.
  return {int(std::ceil(fm.horizontalAdvance(text()))) + 1, heightForWidth(QWIDGETSIZE_MAX)};
}

// One character's width: anything narrower would have to cut a character.
QSize WrappingLabel::minimumSizeHint() const {
  return {QFontMetrics(font()).maxWidth(), heightForWidth(QWIDGETSIZE_MAX)};
}

bool WrappingLabel::hasHeightForWidth() const { return true; }

int WrappingLabel::heightForWidth(int width) const {
  QTextLayout layout(text(), font());
  return int(std::ceil(lay(layout, width)));
}

void WrappingLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  QTextLayout layout(text(), font());
  lay(layout, width());
  layout.draw(&p, QPointF(0, 0));
}

qreal WrappingLabel::lay(QTextLayout& layout, int width) const {
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // A width of 0 or less counts as 1; a line still takes at least one character, so the loop
    // ends.
    line.setLineWidth(std::max(1, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}
