/*
 * Keeps the full text apart from the shown one and cuts it anew when the text, the width or the
 * font changes.
 */
#include "app/look/ElidingLabel.h"

#include <QEvent>

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void ElidingLabel::setFullText(const QString& text) {
  m_full = text;
  elide();
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidingLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) elide();
}

void ElidingLabel::elide() {
  const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width());
  // Skipping an unchanged text avoids a needless layout pass on each resize.
  if (shown != text()) setText(shown);
  if (m_tipWhenCut) setToolTip(shown == m_full ? QString() : m_full.toHtmlEscaped());
}
