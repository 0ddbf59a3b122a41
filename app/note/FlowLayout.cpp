/*
 * Arranges items in lines that wrap at the available width. measure() and place() follow the same
 * breaking rule, one for the size and one for the frames, so a change to one must be made in the
 * other, or the reserved height no longer fits the lines. The layout owns its items until takeAt()
 * hands one out, and items of hidden widgets are passed over.
 */
#include "app/note/FlowLayout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>
#include <cmath>

FlowLayout::FlowLayout(qreal spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

// With width 100 and spacing 4, three items of 40 x 20 break before the third, as 88 + 40 passes
// 100. The result is 88 wide and 20 + 4 + 20 = 44 high.
QSizeF FlowLayout::measure(const QList<QSizeF>& sizes, std::optional<qreal> width, qreal spacing) {
  const qreal available = width.value_or(400);
  qreal x = 0, y = 0, lineHeight = 0, widest = 0;
  for (const QSizeF& s : sizes) {
    if (x > 0 && x + s.width() > available) {
      y += lineHeight + spacing;
      x = 0;
      lineHeight = 0;
    }
    x += s.width() + spacing;
    widest = std::max(widest, x);
    lineHeight = std::max(lineHeight, s.height());
  }
  return {std::min(available, widest), y + lineHeight};
}

QList<QRectF> FlowLayout::place(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing) {
  QList<QRectF> frames;
  frames.reserve(sizes.size());
  qreal x = bounds.left(), y = bounds.top(), lineHeight = 0;
  for (const QSizeF& s : sizes) {
    // The first test keeps an item that is too wide on a line it has just begun; without it, such
    // an item would leave an empty line above itself.
    if (x > bounds.left() && x + s.width() > bounds.right()) {
      x = bounds.left();
      y += lineHeight + spacing;
      lineHeight = 0;
    }
    frames.append(QRectF(QPointF(x, y), s));
    x += s.width() + spacing;
    lineHeight = std::max(lineHeight, s.height());
  }
  return frames;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

void FlowLayout::insertWidget(int index, QWidget* widget) {
  // Makes the widget a child of the widget this layout manages, and takes it out of a layout that
  // held it before.
  addChildWidget(widget);
  auto* item = new QWidgetItem(widget);
  if (index < 0 || index > m_items.size()) index = int(m_items.size());
  m_items.insert(index, item);
  invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  // Qt walks a layout's items until it gets null, so an index past the end must be answered this
  // way.
  return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= m_items.size()) return nullptr;
  // The caller owns the item from here on, as the destructor's loop relies on.
  QLayoutItem* item = m_items.takeAt(index);
  invalidate();
  return item;
}

QList<QSizeF> FlowLayout::itemSizes() const {
  QList<QSizeF> sizes;
  sizes.reserve(m_items.size());
  for (QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;  // hidden widgets take no place
    sizes.append(QSizeF(item->sizeHint()));
  }
  return sizes;
}

int FlowLayout::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  const QSizeF s = measure(itemSizes(), qreal(width - m.left() - m.right()), m_spacing);
  // Rounded up, so that a fractional height does not cut the last line.
  return int(std::ceil(s.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
  const QMargins m = contentsMargins();
  // With no width given, the flow wraps at measure()'s default of 400.
  const QSizeF s = measure(itemSizes(), std::nullopt, m_spacing);
  return QSize(int(std::ceil(s.width())), int(std::ceil(s.height()))).grownBy(m);
}

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest single item; the height follows through heightForWidth.
  QSize least;
  for (QLayoutItem* item : m_items)
    if (!item->isEmpty()) least = least.expandedTo(item->minimumSize());
  return least.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRectF inner = QRectF(rect.marginsRemoved(contentsMargins()));
  // Must use the same filter and order as itemSizes(), since frames and items are paired by index
  // below.
  QList<QLayoutItem*> shown;
  for (QLayoutItem* item : m_items)
    if (!item->isEmpty()) shown.append(item);
  const QList<QRectF> frames = place(itemSizes(), inner, m_spacing);
  for (int i = 0; i < shown.size(); ++i) shown.at(i)->setGeometry(frames.at(i).toRect());
}
