/*
 * Draws a round icon button and, on a click, asks the editor that holds the keyboard focus to
 * reformat its selection. The constructor wires the click to reformatFocusedEditor(), and the
 * enter and leave events set the hover flag that paintEvent() reads.
 */
#include "app/editor/AIReformatHeaderButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

#include "app/editor/MarkdownTextView.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"

AIReformatHeaderButton::AIReformatHeaderButton(QWidget* parent) : QAbstractButton(parent) {
  // The click handler looks the editor up through QApplication::focusWidget(), so a button that
  // took the focus itself would find no editor.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  const QString help = QStringLiteral("Auswahl mit KI umformatieren (Strg+Z macht rückgängig)");
  setToolTip(help);
  setAccessibleName(help);
  setFixedSize(side, side);
  connect(this, &QAbstractButton::clicked, this, &AIReformatHeaderButton::reformatFocusedEditor);
}

void AIReformatHeaderButton::reformatFocusedEditor() {
  auto* editor = qobject_cast<MarkdownTextView*>(QApplication::focusWidget());
  if (!editor) return;
  editor->reformatSelectionWithAI();
  editor->setFocus(Qt::OtherFocusReason);
}

void AIReformatHeaderButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::inkNS(m_hovering ? 0.05 : 0.04));
  p.drawEllipse(QRectF(rect()));
  const QColor color = m_hovering ? Theme::palette().accentNS : Theme::inkNS(0.55);
  Icons::paint(p, Icons::glyphRect(QRectF(rect()).center(), 13), QStringLiteral("sparkles"), color);
}

bool AIReformatHeaderButton::hitButton(const QPoint& pos) const {
  // Clicks count inside the drawn circle: with side 28, the corner (0, 0) gives 196 + 196 = 392,
  // above 196, and misses.
  const QPointF d = QPointF(pos) - QRectF(rect()).center();
  return d.x() * d.x() + d.y() * d.y() <= (side / 2.0) * (side / 2.0);
}

void AIReformatHeaderButton::enterEvent(QEnterEvent* event) {
  m_hovering = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AIReformatHeaderButton::leaveEvent(QEvent* event) {
  m_hovering = false;
  update();
  QAbstractButton::leaveEvent(event);
}
