/*
 * Paints one sidebar entry and turns mouse, drag and tooltip events into signals. setEntry()
 * stores the model's entry, and layout() derives the rectangles from it and the current width
 * whenever they are needed, so painting, tooltips and chevron hits agree. A left press is
 * remembered until the release makes it a click on the chevron or on the row, or until enough
 * movement on a pinned row makes it a drag. The row acts on nothing but its own look: clicks, menu
 * requests and dropped pins leave it as signals.
 */
#include "app/sidebar/SidebarRows.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>
#include <QtMath>

#include "app/look/Controls.h"
#include "app/look/GlassSidebar.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/look/AppResources.h"

namespace {

using Level = TerminalAttention::Level;

void fillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& color) {
  if (color.alpha() == 0) return;
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p.fillPath(path, color);
}

QColor terminalColor(Level level) {
  switch (level) {
    case Level::alert:
      return Theme::accent();
    case Level::unread:
      return Theme::inkNS(0.55);
    case Level::none:
      break;
  }
  return Theme::inkNS(0.3);
}

}  // namespace

// ---- SidebarNavRow ---------------------------------------------------------------------

SidebarNavRow::SidebarNavRow(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  setFixedHeight(rowHeight);
  setObjectName(QStringLiteral("sidebarRow"));
}

void SidebarNavRow::setEntry(const SidebarModel::Entry& entry, bool animate) {
  if (entry == m_entry) return;
  // The chevron turns when the same entry had one before and still has one; a widget that gets
  // another key or its first chevron jumps to the angle. This and `wasPinned` need the old entry,
  // so both are read before m_entry is overwritten.
  const bool turns = animate && m_entry.chevron && entry.chevron && m_entry.key == entry.key;
  m_chevronAngle.set(entry.chevron.value_or(false) ? 90 : 0, turns);
  const bool wasPinned = m_entry.pin.has_value();
  m_entry = entry;
  setAccessibleName(entry.title);
  // Only a pinned row registers for drops, and the widget is touched only when that changes.
  if (wasPinned != entry.pin.has_value()) setAcceptDrops(entry.pin.has_value());
  update();
}

void SidebarNavRow::setAttention(Level level) {
  if (level == m_entry.attention) return;
  m_entry.attention = level;
  update();
}

void SidebarNavRow::setKeyboardFocus(bool focused) {
  if (focused == m_keyboardFocus) return;
  m_keyboardFocus = focused;
  update();
}

QString SidebarNavRow::terminalTooltip(Level level) {
  switch (level) {
    case Level::unread:
      return QStringLiteral("Neue Ausgabe im Terminal");
    case Level::alert:
      return QStringLiteral("Terminal wartet auf dich");
    case Level::none:
      break;
  }
  return QStringLiteral("Terminal läuft");
}

// An element that is not shown keeps an empty rectangle, which paintEvent() tests before drawing
// and which contains no point in a hit test. In full mode the left edge moves forward over chevron
// and icon, the right edge back over badge and terminal glyph, and the title gets what is left
// between them.
SidebarNavRow::Layout SidebarNavRow::layout() const {
  Layout l;
  const bool badgeIcon = m_entry.symbol.isEmpty() && !m_entry.badgeName.isEmpty();
  const QSizeF iconSize =
      badgeIcon ? QSizeF(ProjectBadgeIcon::frameSize(m_entry.iconMode)) : QSizeF(18, 18);
  const qreal h = rowHeight;
  if (m_entry.iconMode) {
    l.icon =
        QRectF(QPointF((width() - iconSize.width()) / 2, (h - iconSize.height()) / 2), iconSize);
    // Icon mode has no room for the number, so a count and a terminal's attention share one dot,
    // centred on the icon's top right corner.
    if (m_entry.count || m_entry.attention != Level::none)
      l.dot = QRectF(l.icon.right() - 6 + 3, l.icon.top() - 3, 6, 6);
    if (m_entry.terminalRunning)
      l.glyph = QRectF(l.icon.right() - 8 + 5, l.icon.bottom() - 8 + 4, 8, 8);
    return l;
  }
  qreal x = 12;
  // The extra 10 is added once, not per level: depth 0 starts at 12, depth 1 at 36 and depth 2 at
  // 50.
  if (m_entry.depth >= 1) x += m_entry.depth * indentStep + 10;
  if (m_entry.chevron) {
    l.chevron = QRectF(x, (h - 24) / 2, 12, 24);
    x += 12 + 10;
  }
  l.icon = QRectF(QPointF(x, (h - iconSize.height()) / 2), iconSize);
  x = l.icon.right() + 10;
  qreal right = width() - 12;
  if (m_entry.count) {
    const QSizeF s = CountBadge::sizeFor(*m_entry.count);
    l.badge = QRectF(QPointF(right - s.width(), (h - s.height()) / 2), s);
    right = l.badge.left() - 10;
  }
  if (m_entry.terminalRunning) {
    l.glyph = QRectF(right - 12, (h - 12) / 2, 12, 12);
    right = l.glyph.left() - 4;
  }
  // With a running terminal the glyph's colour already tells the attention, so the dot appears
  // only without one.
  const bool dot = m_entry.attention != Level::none && !m_entry.terminalRunning;
  const QFontMetricsF fm(Font::adhd(13));
  // The dot stands 10 behind the title and is 6 wide, hence 16. The title's rectangle ends with
  // its text, so the dot follows a short title directly; in a very narrow row the width stops at
  // 0.
  const qreal room = std::max<qreal>(0, right - x - (dot ? 16 : 0));
  l.title = QRectF(x, 0, std::min(fm.horizontalAdvance(m_entry.title) + 1, room), h);
  if (dot) l.dot = QRectF(l.title.right() + 10, (h - 6) / 2, 6, 6);
  return l;
}

QRect SidebarNavRow::chevronRect() const { return layout().chevron.toAlignedRect(); }
QRect SidebarNavRow::terminalGlyphRect() const { return layout().glyph.toAlignedRect(); }

void SidebarNavRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  const qreal radius = SidebarGlass::isActive() ? 10 : 8;
  // Press feedback lies behind the row's own background.
  if (m_pressed && !m_dragging) fillRounded(p, r, 8, Theme::inkNS(0.08));
  QColor fill = Qt::transparent;
  if (m_entry.active) {
    fill = Theme::accent();
    fill.setAlphaF(0.12f);
  } else if (m_hover) {
    fill = Theme::inkNS(0.05);
  }
  fillRounded(p, r, radius, fill);
  if (m_entry.active && !SidebarGlass::isActive())
    fillRounded(p, QRectF(0, (r.height() - 16) / 2, 3, 16), 1.5, Theme::accent());
  if (m_keyboardFocus) {
    QPainterPath ring;
    ring.addRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    p.strokePath(ring, QPen(Theme::accent(), 1.5));
  }

  const Layout l = layout();
  const QColor iconInk = Theme::inkNS(m_entry.active ? 0.92 : 0.55);
  if (!l.chevron.isEmpty()) {
    const QRectF glyph(l.chevron.center() - QPointF(4, 4), QSizeF(8, 8));
    p.save();
    // The origin moves to the glyph's centre so that the chevron turns in place: 0 points right,
    // 90 points down.
    p.translate(glyph.center());
    p.rotate(m_chevronAngle.value());
    Icons::paint(p, QRectF(-4, -4, 8, 8), QStringLiteral("chevron.right"), Theme::inkNS(0.55));
    p.restore();
  }
  if (m_entry.symbol.isEmpty() && !m_entry.badgeName.isEmpty())
    ProjectBadgeIcon::paint(p, l.icon, m_entry.badgeName, m_entry.active, m_entry.iconMode);
  else
    Icons::paint(p, l.icon.adjusted(2.5, 2.5, -2.5, -2.5), m_entry.symbol, iconInk);

  if (m_entry.iconMode) {
    if (!l.dot.isEmpty()) {
      const QColor c =
          m_entry.count || m_entry.attention == Level::alert ? Theme::accent() : Theme::inkNS(0.55);
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(l.dot);
    }
    if (!l.glyph.isEmpty())
      Icons::paint(p, l.glyph, QStringLiteral("terminal.fill"),
                   m_entry.attention == Level::alert ? Theme::accent() : Theme::inkNS(0.55));
    return;
  }

  p.setFont(Font::adhd(13));
  p.setPen(Theme::inkNS(m_entry.active ? 0.92 : m_entry.dimmed ? 0.3 : 0.55));
  // The extra unit keeps rounding from eliding a title that just fits.
  const QString title =
      QFontMetricsF(p.font()).elidedText(m_entry.title, Qt::ElideRight, l.title.width() + 1);
  p.drawText(l.title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
  if (!l.dot.isEmpty()) {
    p.setPen(Qt::NoPen);
    p.setBrush(m_entry.attention == Level::alert ? Theme::accent() : Theme::inkNS(0.55));
    p.drawEllipse(l.dot);
  }
  if (!l.glyph.isEmpty())
    Icons::paint(p, l.glyph, QStringLiteral("terminal"), terminalColor(m_entry.attention));
  if (!l.badge.isEmpty()) CountBadge::paint(p, l.badge, *m_entry.count, m_entry.active);

  // The line lies on the top edge because a dropped pin lands in front of this row.
  if (m_targeted)
    fillRounded(p, QRectF(10, 0, std::max(0.0, r.width() - 20), 2), 1, Theme::accent());
}

bool SidebarNavRow::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    QString text;
    // The glyph's tooltip comes before the row's own, and its area grows by 3 on each side, so a
    // glyph 12 wide answers over 18.
    if (m_entry.terminalRunning && !m_entry.iconMode &&
        layout().glyph.adjusted(-3, -3, 3, 3).contains(help->pos()))
      text = terminalTooltip(m_entry.attention);
    else if (!m_entry.tooltip.isEmpty())
      text = m_entry.tooltip;
    else if (m_entry.iconMode)
      text = m_entry.title;
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text.toHtmlEscaped(), this);
    }
    return true;
  }
  return QWidget::event(event);
}

void SidebarNavRow::enterEvent(QEnterEvent*) {
  m_hover = true;
  update();
}

void SidebarNavRow::leaveEvent(QEvent*) {
  m_hover = false;
  update();
}

void SidebarNavRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  m_pressed = true;
  m_pressPos = event->position().toPoint();
  m_pressOnChevron = layout().chevron.contains(event->position());
  update();
}

void SidebarNavRow::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pressed || !m_pressPos || !m_entry.pin || m_dragging) return;
  if ((event->position().toPoint() - *m_pressPos).manhattanLength() <
      QApplication::startDragDistance())
    return;
  startDrag();
}

void SidebarNavRow::startDrag() {
  // A press that turned into a drag runs no action.
  m_pressPos.reset();
  m_pressed = false;
  m_dragging = true;
  update();
  const QString text = *m_entry.pin;
  emit dragStarted(text);
  auto* mime = new QMimeData;
  mime->setText(text);
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(grab());
  drag->setHotSpot(QPoint(12, rowHeight / 2));
  // exec() runs an event loop in which this row can be deleted; the guarded pointer shows that
  // before a member is touched.
  QPointer<SidebarNavRow> self = this;
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  if (!self) return;
  m_dragging = false;
  update();
  // Sent last: SidebarView::retire() ties the deletion of a row removed during its drag to this
  // signal.
  emit dragFinished();
}

void SidebarNavRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // A click needs its press and its release inside the row; a drag has cleared both press fields
  // by now. The chevron takes the click only if both ends lie on it, so a press on the chevron
  // released over the title activates the row.
  const bool clicked = m_pressed && m_pressPos && rect().contains(event->position().toPoint());
  const bool onChevron = m_pressOnChevron && layout().chevron.contains(event->position());
  m_pressed = false;
  m_pressPos.reset();
  m_pressOnChevron = false;
  update();
  if (!clicked) return;
  if (onChevron)
    emit chevronClicked();
  else
    emit activated();
}

void SidebarNavRow::contextMenuEvent(QContextMenuEvent* event) {
  emit menuRequested(event->globalPos());
}

bool SidebarNavRow::acceptsDrag(const QMimeData* mime) const {
  return m_entry.pin && mime && mime->hasText() &&
         SidebarModel::acceptsPinDrop(mime->text(), *m_entry.pin);
}

void SidebarNavRow::dragEnterEvent(QDragEnterEvent* event) {
  if (!acceptsDrag(event->mimeData())) return event->ignore();
  event->acceptProposedAction();
  m_targeted = true;
  update();
}

void SidebarNavRow::dragMoveEvent(QDragMoveEvent* event) {
  if (!acceptsDrag(event->mimeData())) return event->ignore();
  event->acceptProposedAction();
}

void SidebarNavRow::dragLeaveEvent(QDragLeaveEvent*) {
  m_targeted = false;
  update();
}

void SidebarNavRow::dropEvent(QDropEvent* event) {
  m_targeted = false;
  update();
  // Checked again at the drop, since the entry may have changed after the drag entered.
  if (!acceptsDrag(event->mimeData())) return event->ignore();
  event->acceptProposedAction();
  emit pinDropped(event->mimeData()->text(), *m_entry.pin);
}
