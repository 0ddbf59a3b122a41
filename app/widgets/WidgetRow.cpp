/*
 * Draws the one-line rows of the list widgets and the hint shown in place of rows, and empties
 * layouts that are to be filled again. A row measures and paints with the same fonts and margins,
 * so a change to one of these must suit both sizeHint() and paintEvent(). Theme changes repaint a
 * row, which asks for its colours while painting, whereas the hint keeps font and colour as widget
 * state and has to be restyled.
 */
#include "app/widgets/WidgetRow.h"

#include <QEnterEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/look/Icons.h"
#include "app/look/Theme.h"

namespace {
constexpr qreal padX = 6;
constexpr qreal padY = 5;
constexpr qreal spacing = 8;
constexpr qreal symbolWidth = 16;
}  // namespace

WidgetRow::WidgetRow(const QString& symbol, const QString& title, const QString& detail,
                     std::optional<QColor> detailColor, std::optional<QColor> symbolColor,
                     QWidget* parent)
    : HoverRowButton(parent),
      m_symbol(symbol),
      m_title(title),
      m_detail(detail),
      m_detailColor(detailColor),
      m_symbolColor(symbolColor) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

QColor WidgetRow::detailColor() const { return m_detailColor.value_or(Theme::inkNS(0.3)); }
QColor WidgetRow::symbolColor() const { return m_symbolColor.value_or(Theme::inkNS(0.45)); }

void WidgetRow::setHelp(const QString& help) {
  // Tooltips switch to rich text when the string looks like markup, so a title such as "<b>" is
  // escaped to appear as typed.
  setToolTip(help.isEmpty() ? QString() : help.toHtmlEscaped());
}

QSize WidgetRow::sizeHint() const {
  const QFontMetricsF title(Font::adhd(13));
  const QFontMetricsF detail(Font::adhd(11));
  // For a title 100 wide and a detail 40 wide this gives 12 + 16 + 8 + 100 + 4 = 140, then 48
  // more, so 188. Painting leaves the title 188 - 12 - 24 - 44 = 108, enough to show it whole.
  qreal w = padX * 2 + symbolWidth + spacing + title.horizontalAdvance(m_title) + 4;
  if (!m_detail.isEmpty()) w += spacing + detail.horizontalAdvance(m_detail);
  const qreal h = std::max({title.height(), detail.height(), 16.0}) + padY * 2;
  return {int(std::ceil(w)), int(std::ceil(h))};
}

QSize WidgetRow::minimumSizeHint() const {
  return {int(padX * 2 + symbolWidth), sizeHint().height()};
}

void WidgetRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  paintHoverFill(p, 8, 0.05);
  const QRectF inner = r.adjusted(padX, padY, -padX, -padY);
  const qreal cy = inner.center().y();
  Icons::paint(p, Icons::glyphRect({inner.left() + symbolWidth / 2, cy}, 11), m_symbol,
               symbolColor());
  qreal right = inner.right();
  if (!m_detail.isEmpty()) {
    const QFont f = Font::adhd(11);
    const QFontMetricsF fm(f);
    // The detail gets at most half the inner width, so a long one is elided before it can push the
    // title out.
    const qreal maxW = std::max<qreal>(0, inner.width() / 2);
    const QString shown = fm.elidedText(m_detail, Qt::ElideRight, maxW);
    const qreal w = fm.horizontalAdvance(shown);
    p.setFont(f);
    p.setPen(detailColor());
    p.drawText(QRectF(right - w, inner.top(), w + 1, inner.height()),
               Qt::AlignVCenter | Qt::AlignRight, shown);
    right -= w + 4;
  }
  const QFont f = Font::adhd(13);
  const QFontMetricsF fm(f);
  const qreal left = inner.left() + symbolWidth + spacing;
  p.setFont(f);
  p.setPen(Theme::inkNS(0.92));
  p.drawText(QRectF(left, inner.top(), std::max<qreal>(0, right - left), inner.height()),
             Qt::AlignVCenter | Qt::AlignLeft,
             fm.elidedText(m_title, Qt::ElideRight, std::max<qreal>(0, right - left)));
}

WidgetEmpty::WidgetEmpty(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setText(text);
  setWordWrap(true);
  setContentsMargins(6, 5, 6, 5);
  restyle();
  connect(Theme::changes(), &ThemeChanges::changed, this, &WidgetEmpty::restyle);
}

void WidgetEmpty::changeEvent(QEvent* event) { QLabel::changeEvent(event); }

void WidgetEmpty::restyle() {
  setFont(Font::adhd(12));
  // Starts from the present palette so that only the text colour is replaced.
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Theme::inkNS(0.3));
  setPalette(pal);
}

namespace WidgetRows {

// takeAt() hands over the item, which is why it is deleted here. A nested layout is its own item,
// so it is emptied first and then goes with that delete. Widgets go later, because the call may
// come from a signal of one of them.
void clear(QLayout* layout) {
  if (!layout) return;
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->setProperty("removed", true);  // until the deferred delete, for lookups
      w->hide();
      w->deleteLater();
    }
    if (QLayout* l = item->layout()) clear(l);
    delete item;
  }
}

QColor alpha(QColor color, qreal a) {
  color.setAlphaF(float(a));
  return color;
}

}  // namespace WidgetRows
