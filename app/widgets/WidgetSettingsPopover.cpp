/*
 * Places the settings window beside its card, keeps it there and decides when it closes. An event
 * filter on the whole application sees presses, Escape and moves of the anchor, since these happen
 * in other windows or in child controls. Each way of closing ends in closeEvent(), which also
 * closes the dialogs opened by the view and then emits the signals. closeQuietly() differs from
 * close() only by a flag set beforehand.
 */
#include "app/widgets/WidgetSettingsPopover.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/widgets/WidgetLook.h"
#include "app/widgets/WidgetSettingsView.h"

WidgetSettingsPopover::WidgetSettingsPopover(WidgetEnv env, const QString& widgetId,
                                             QWidget* anchor)
    : QWidget(anchor ? anchor->window() : nullptr, Qt::Tool | Qt::FramelessWindowHint),
      m_anchor(anchor) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(width, height);
  WidgetLook::followLook(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_scroll->viewport()->setAutoFillBackground(false);
  m_view = new WidgetSettingsView(std::move(env), widgetId);
  m_view->setAutoFillBackground(false);
  m_scroll->setWidget(m_view);
  m_view->setAutoFillBackground(false);  // setWidget turns it on
  layout->addWidget(m_scroll);
  qApp->installEventFilter(this);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

WidgetSettingsPopover::~WidgetSettingsPopover() { qApp->removeEventFilter(this); }

void WidgetSettingsPopover::present() {
  // Placed before it is shown, so it does not appear elsewhere first and then jump.
  place();
  show();
  raise();
  activateWindow();
}

void WidgetSettingsPopover::place() {
  QPoint at;
  const bool anchored = m_anchor && m_anchor->isVisible();
  if (anchored) {
    const QPoint bottom = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height()));
    // Centres the window under the anchor with a gap of 4: a bottom centre at (500, 300) gives
    // (500 - 160, 300 + 4) = (340, 304).
    at = bottom - QPoint(width / 2, -4);
  } else {
    at = QCursor::pos();
  }
  // The screen of the card's window: a point below a lower card may lie on no screen at all.
  const QScreen* screen = anchored ? m_anchor->window()->screen() : nullptr;
  if (!screen) screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1: an area from 0 to 1919 allows x up
    // to 1920 - 320 = 1600. The inner max keeps the upper bound from falling below the lower one
    // on a screen smaller than the window, which std::clamp does not allow.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width)));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height)));
  }
  move(at);
}

void WidgetSettingsPopover::closeQuietly() {
  // Must be set first, because close() runs closeEvent() before it returns.
  m_quiet = true;
  close();
}

bool WidgetSettingsPopover::ownsWindow(QWidget* window) const {
  // A combo box's list or a dialog opened from here counts as part of the popover.
  for (QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    if (w == this) return true;
    for (QWidget* d : m_view->dialogs())
      if (d == w) return true;
  }
  return false;
}

bool WidgetSettingsPopover::eventFilter(QObject* watched, QEvent* event) {
  if (!isVisible() || !watched->isWidgetType()) return false;
  auto* target = static_cast<QWidget*>(watched);
  // The card moved (edit mode lays the cards out anew) or its window did: stay beside it.
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_anchor &&
      target != this && (target == m_anchor || target->isAncestorOf(m_anchor))) {
    // Queued, so the position is read after the move or resize has been handled.
    QMetaObject::invokeMethod(this, &WidgetSettingsPopover::place, Qt::QueuedConnection);
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    // The press is not swallowed: it closes this window and still reaches the widget that was
    // clicked.
    if (!ownsWindow(target->window())) close();
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && target->window() == this) {
      close();
      return true;
    }
  }
  return false;
}

void WidgetSettingsPopover::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  for (QWidget* d : m_view->dialogs()) d->close();
  emit closed();
  // A window can receive more than one close event, so m_reported limits the dismissal to one
  // report.
  if (!m_quiet && !m_reported) {
    m_reported = true;
    emit dismissed();
  }
}

void WidgetSettingsPopover::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.fillPath(path, Theme::panelBackground());
  p.setPen(QPen(Theme::inkNS(0.12), 1));
  p.drawPath(path);
}
