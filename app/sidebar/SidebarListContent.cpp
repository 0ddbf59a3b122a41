/*
 * Places the sidebar's widgets by hand in one column and carries them from one layout to the next.
 * Removed widgets are queued through leave(), then setItems() stores the new lists and relayout()
 * measures, places and sorts the widgets into moving, arriving and leaving ones. startMotion()
 * drives all three groups from a single 0 to 1 animation, and endMotion() is the one place that
 * settles and clears them. Painting and drops work beside this: guide lines follow the widgets'
 * live geometry, and dropped files go to the openFiles callback.
 */
#include "app/sidebar/SidebarListContent.h"

#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "app/look/Theme.h"
#include "app/sidebar/SidebarMotion.h"
#include "core/vault/OutsideFileTypes.h"

SidebarListContent::SidebarListContent(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sidebarListContent"));
  setAcceptDrops(true);
}

void SidebarListContent::setItems(const QList<QWidget*>& widgets, const QList<Entry>& entries,
                                  bool animate) {
  // Both lists run in parallel: relayout() and paintEvent() use one index for the two, so they
  // must have the same length and order.
  m_widgets = widgets;
  m_entries = entries;
  relayout(animate);
  update();
}

void SidebarListContent::leave(QWidget* widget) {
  // The widget can stay visible while it fades, so it must stop taking clicks now.
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_departing.append(widget);
}

void SidebarListContent::relayout(bool animate) {
  // A new motion starts from where the running one stands.
  endMotion(!animate);
  // This has to follow endMotion(), which hides and deletes whatever is in m_leaving; widgets
  // queued earlier would vanish without their fade.
  for (const QPointer<QWidget>& w : std::exchange(m_departing, {}))
    if (w && animate) {
      m_leaving.append(w);
    } else if (w) {
      w->hide();
      w->deleteLater();
    }
  QList<Move> moves;
  QList<QWidget*> arriving;
  int y = 0;
  for (int i = 0; i < m_widgets.size(); ++i) {
    if (m_entries[i].kind == Entry::Kind::hiddenHeader) y += 20;
    QWidget* w = m_widgets[i];
    // A widget with a fixed height keeps it; others get the height of their size hint.
    const int h = w->height() > 0 && w->minimumHeight() == w->maximumHeight()
                      ? w->minimumHeight()
                      : w->sizeHint().height();
    // isHidden() asks about the widget itself, not its parents, so a widget that was shown once
    // counts as staying even while the sidebar is off screen.
    const bool fresh = w->isHidden();
    const int from = w->y();
    // Width and height apply at once. In an animated layout a staying widget keeps its old y here,
    // and the animation brings it to the new one.
    w->setGeometry(8, animate && !fresh ? from : y, std::max(0, width() - 16), h);
    if (animate && !fresh && from != y) moves.append({w, from, y});
    if (animate && fresh) arriving.append(w);
    if (fresh) w->show();
    y += h + 2;
  }
  // Takes back the gap after the last widget and adds the bottom padding: two widgets of 30 leave
  // y at 64, so the total is 74.
  const int total = m_widgets.isEmpty() ? 0 : y - 2 + 12;
  if (minimumHeight() != total) setMinimumHeight(total);
  if (!animate || (moves.isEmpty() && arriving.isEmpty() && m_leaving.isEmpty())) {
    endMotion(true);
    return;
  }
  startMotion(moves, arriving);
}

QStringList SidebarListContent::acceptedFiles(const QMimeData* mime) {
  QStringList out;
  if (!mime || !mime->hasUrls()) return out;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile() && OutsideFileTypes::accepts(url.toLocalFile())) out << url.toLocalFile();
  return out;
}

void SidebarListContent::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Each pass handles one run of neighbouring entries with the same guide and draws one line for
  // it; an entry without a guide is a run of its own.
  for (int i = 0; i < m_entries.size();) {
    const QString guide = m_entries[i].guide;
    int j = i;
    while (j + 1 < m_entries.size() && !guide.isEmpty() && m_entries[j + 1].guide == guide) ++j;
    if (!guide.isEmpty()) {
      const int top = m_widgets[i]->geometry().top() + 6;
      // bottom() is the last row inside the widget, hence the + 1. Rows at y 40 and 72, both 30
      // high, give a line from 46 to 96.
      const int bottom = m_widgets[j]->geometry().bottom() + 1 - 6;
      p.fillRect(QRect(8 + m_entries[i].guideInset, top, 1, std::max(0, bottom - top)),
                 Theme::inkNS(0.08));
    }
    i = j + 1;
  }
}

void SidebarListContent::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptedFiles(event->mimeData()).isEmpty()) return event->ignore();
  event->acceptProposedAction();
}

void SidebarListContent::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptedFiles(event->mimeData()).isEmpty()) return event->ignore();
  event->acceptProposedAction();
}

void SidebarListContent::dropEvent(QDropEvent* event) {
  const QStringList files = acceptedFiles(event->mimeData());
  if (files.isEmpty()) return event->ignore();
  event->acceptProposedAction();
  if (openFiles) openFiles(files);
}

void SidebarListContent::fade(QWidget* w, qreal opacity) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

void SidebarListContent::startMotion(const QList<Move>& moves, const QList<QWidget*>& arriving) {
  m_moves = moves;
  for (QWidget* w : arriving) {
    fade(w, 0);
    m_arriving.append(w);
  }
  for (const QPointer<QWidget>& w : std::as_const(m_leaving))
    if (w) fade(w, 1);
  m_motion = new QVariantAnimation(this);
  m_motion->setDuration(SidebarMotion::durationMs);
  m_motion->setEasingCurve(SidebarMotion::curve());
  m_motion->setStartValue(0.0);
  m_motion->setEndValue(1.0);
  connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    // Pointers are checked on every tick because a widget may be deleted during the motion. Going
    // from 100 to 40, t = 0.5 puts it at 70.
    for (const Move& m : std::as_const(m_moves))
      if (m.widget) m.widget->move(m.widget->x(), qRound(m.from + (m.to - m.from) * t));
    for (const QPointer<QWidget>& w : std::as_const(m_arriving))
      if (w) fade(w, t);
    for (const QPointer<QWidget>& w : std::as_const(m_leaving))
      if (w) fade(w, 1 - t);
    update();
  });
  connect(m_motion, &QVariantAnimation::finished, this, [this] { endMotion(true); });
  m_motion->start();
}

void SidebarListContent::endMotion(bool snap) {
  if (m_motion) {
    // Signals are cut first so no late tick or finish reaches this object. deleteLater() is needed
    // because this may run inside the animation's own finished signal.
    m_motion->disconnect(this);
    m_motion->stop();
    m_motion->deleteLater();
    m_motion = nullptr;
  }
  if (snap)
    for (const Move& m : std::as_const(m_moves))
      if (m.widget) m.widget->move(m.widget->x(), m.to);
  for (const QPointer<QWidget>& w : std::as_const(m_arriving))
    if (w) w->setGraphicsEffect(nullptr);
  for (const QPointer<QWidget>& w : std::as_const(m_leaving))
    if (w) {
      w->hide();
      w->deleteLater();
    }
  m_moves.clear();
  m_arriving.clear();
  m_leaving.clear();
  update();
}
