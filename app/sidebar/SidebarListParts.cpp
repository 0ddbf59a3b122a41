/*
 * Draws and sizes the small fixed pieces of the sidebar list by hand, without layouts.
 * Constructors set the heights, resizeEvent() places a child where its position depends on the
 * width, and paintEvent() draws text and icons at offsets that must agree with those placements.
 * Setters elsewhere only store state and ask for a repaint.
 */
#include "app/sidebar/SidebarListParts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/look/Controls.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"

void SidebarHairline::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Theme::inkNS(0.08));
}

SidebarPinnedLabel::SidebarPinnedLabel(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sidebarPinnedLabel"));
  auto* label = new SectionLabel(text, 10, this);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->move(12, 16);
  label->resize(label->sizeHint());
  // 16 above the text and 6 below it: a label 14 high makes the widget 36 high.
  setFixedHeight(16 + label->sizeHint().height() + 6);
}

SidebarHiddenHeader::SidebarHiddenHeader(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("sidebarHiddenHeader"));
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(30);
}

void SidebarHiddenHeader::set(const QString& title, bool expanded, bool animate) {
  if (title == text() && expanded == m_expanded) return;
  setText(title);
  setAccessibleName(title);
  // Must run before m_expanded is overwritten, since the old value tells whether the chevron
  // turns. A change of title alone sets the angle without a glide.
  m_angle.set(expanded ? 90 : 0, animate && expanded != m_expanded);
  m_expanded = expanded;
  update();
}

void SidebarHiddenHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = Theme::inkNS(0.55);
  if (m_focus) {
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    p.strokePath(ring, QPen(Theme::accent(), 1.5));
  }
  p.save();
  // Moves the origin to the middle of the 8 point chevron, which spans x 12 to 20, so that it
  // turns about its own centre.
  p.translate(12 + 4, height() / 2.0);
  p.rotate(m_angle.value());
  Icons::paint(p, QRectF(-4, -4, 8, 8), QStringLiteral("chevron.right"), ink);
  p.restore();
  p.setFont(Font::adhd(12));
  p.setPen(ink);
  // The text starts at 26 and keeps 12 free on the right: at a width of 200 it gets 162 and ends
  // at 188.
  p.drawText(QRectF(12 + 8 + 6, 0, width() - 38, height()),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

SidebarAccentTextButton::SidebarAccentTextButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
  setText(text);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

QSize SidebarAccentTextButton::sizeHint() const {
  // The cast drops the fraction of the text width, and the 4 extra points cover it: 55.6 becomes
  // 59.
  return QSize(int(QFontMetricsF(Font::adhd(11)).horizontalAdvance(text())) + 4, 20);
}

void SidebarAccentTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(Font::adhd(11));
  QColor c = Theme::accent();
  if (isDown()) c.setAlphaF(0.7f);
  p.setPen(c);
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

SidebarHiddenProjectRow::SidebarHiddenProjectRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sidebarHiddenProject"));
  setFixedHeight(26);
  button = new SidebarAccentTextButton(QStringLiteral("Einblenden"), this);
  button->setObjectName(QStringLiteral("unhideButton"));
}

void SidebarHiddenProjectRow::resizeEvent(QResizeEvent*) {
  const QSize s = button->sizeHint();
  // Keeps the button 12 from the right edge and centred: in a row 200 wide, a button of 60 by 20
  // sits at x 128, y 3.
  button->setGeometry(width() - 12 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

void SidebarHiddenProjectRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(Font::adhd(12));
  p.setPen(Theme::inkNS(0.3));
  // Relies on the position set in resizeEvent(). With the button at x 128 the name has 110 points;
  // in a very narrow row the room stops at zero instead of going negative.
  const qreal room = std::max(0, button->x() - 12 - 6);
  p.drawText(QRectF(12, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(p.font()).elidedText(m_name, Qt::ElideRight, room));
}
