/*
 * Measures and paints the floating panels by hand, on one shared rounded background. Filling a
 * view resizes it to its size hint at once, so it has to be filled before showFloating(), which
 * clamps by the current size. The size hints and the paint code use the same paddings as plain
 * numbers; a change to one needs the same change in the other.
 */
#include "app/editor/SuggestionList.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "app/look/Icons.h"
#include "app/look/Theme.h"

namespace {

constexpr int kIconSide = 12;

// The half-pixel inset puts the middle of the one-wide outline on pixel centres, so it stays sharp
// and inside the rect.
void paintPanel(QPainter& p, const QRectF& rect, double radius) {
  QPainterPath shape;
  shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.fillPath(shape, Theme::panelBackground());
  p.setPen(QPen(Theme::inkNS(0.12), 1));
  p.drawPath(shape);
}

// Without focus the keys keep going to the editor, and mouse events pass to what lies below. No
// background fill is drawn, so the corners outside the rounded shape stay clear.
void prepareFloating(QWidget* w) {
  w->setFocusPolicy(Qt::NoFocus);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  w->setAutoFillBackground(false);
}

QFont monospaced() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSizeF(12);
  f.setWeight(QFont::DemiBold);
  return f;
}

// Used for measuring and for drawing; two different fonts would make the chip's size wrong for its
// text.
QFont messageFont() { return Font::adhd(11); }

}  // namespace

void showFloating(QWidget* view, QPoint at) {
  if (const QWidget* host = view->parentWidget()) {
    // The inner maximum keeps the upper bound from going below zero: a view wider than its window
    // starts at the left edge.
    at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - view->width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, host->height() - view->height())));
  }
  view->move(at);
  view->show();
  view->raise();
}

// ---- Suggestion list ----------------------------------------------------------------------------

SlashSuggestionList::SlashSuggestionList(QWidget* parent) : QWidget(parent) {
  prepareFloating(this);
}

// The selected row is not checked here; a number outside the rows just highlights none.
void SlashSuggestionList::setRows(const QList<Row>& rows, int selected, int width) {
  m_rows = rows;
  m_selected = selected;
  m_width = width;
  resize(sizeHint());
  update();
}

QSize SlashSuggestionList::sizeHint() const {
  // Three rows give 3 * 26 + 28 = 106: 4 above, 78 of rows, 18 for the key hint and 6 below.
  return {m_width, static_cast<int>(m_rows.size()) * rowPitch + extraHeight};
}

void SlashSuggestionList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintPanel(p, rect(), 10);
  const QFont titleFont = Font::adhd(12.5, QFont::Medium);
  const QFont detailFont = Font::adhd(11);
  const QFont mono = monospaced();
  const double inner = width() - 8.0;
  for (int i = 0; i < m_rows.size(); ++i) {
    const Row& row = m_rows.at(i);
    const QRectF band(4, 4 + i * rowPitch, inner, 24);
    if (i == m_selected) {
      QColor fill = Theme::palette().accentNS;
      fill.setAlphaF(0.18f);
      QPainterPath shape;
      shape.addRoundedRect(band, 6, 6);
      p.fillPath(shape, fill);
    }
    const QRectF content = band.adjusted(8, 0, -8, 0);
    const QFontMetricsF detailMetrics(detailFont);
    const QFontMetricsF titleMetrics(row.monospaced ? mono : titleFont);
    // When both do not fit, the detail keeps at most 40 % and the title the rest, with at
    // least 8 points between them.
    const double available = std::max(0.0, content.width() - 8);
    const double titleFull = titleMetrics.horizontalAdvance(row.title);
    const double detailFull = detailMetrics.horizontalAdvance(row.detail);
    // At a width of 280 the content is 256 wide and 248 is available. A title of 200 and a detail
    // of 100 do not fit, so the detail gets max(99.2, 48) = 99.2 and the title what is left.
    double detailSpace = detailFull;
    if (titleFull + detailFull > available)
      detailSpace = std::min(detailFull, std::max(available * 0.4, available - titleFull));
    // Cut on the left, so the end of the detail stays readable. The extra half point keeps
    // rounding from cutting a text that just fits.
    const QString detail = detailMetrics.elidedText(row.detail, Qt::ElideLeft, detailSpace + 0.5);
    // Measured again, since the shortened text can be narrower than its space; the title gets the
    // difference.
    const double detailWidth = detailMetrics.horizontalAdvance(detail);
    const QString title = titleMetrics.elidedText(
        row.title, Qt::ElideRight,
        std::max(0.0, content.width() - (detail.isEmpty() ? 0 : detailWidth + 8)));
    p.setFont(row.monospaced ? mono : titleFont);
    p.setPen(Theme::inkNS(0.92));
    p.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(detailFont);
    p.setPen(Theme::inkNS(0.55));
    p.drawText(content, Qt::AlignRight | Qt::AlignVCenter, detail);
  }
  QFont hintFont = Font::adhd(9.5);
  p.setFont(hintFont);
  p.setPen(Theme::inkNS(0.3));
  // Starts 12 from the left, in line with the row titles.
  const QRectF hint(4 + 8, 4 + m_rows.size() * rowPitch, inner - 16, 18);
  p.drawText(hint, Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("↹ / ↩ einsetzen · ↑↓ wählen · esc"));
}

// ---- AI status chip -----------------------------------------------------------------------------

AIStatusChip::AIStatusChip(QWidget* parent) : QWidget(parent) { prepareFloating(this); }

void AIStatusChip::setMessage(const QString& message) {
  m_message = message;
  resize(sizeHint());
  update();
}

QRect AIStatusChip::textRect(int width) const {
  // At most two lines of the message in what the padding and the sparkle leave.
  const int available = width - 20 - kIconSide - 6;
  const QFontMetrics metrics(messageFont());
  // No width, but the height of one line, so a chip without a message does not become flatter.
  if (m_message.isEmpty()) return QRect(0, 0, 0, metrics.height());
  // The tall rect lets the text wrap freely; the limit of two lines is applied to the result.
  const QRect bounds =
      metrics.boundingRect(QRect(0, 0, available, 10000), Qt::TextWordWrap, m_message);
  return QRect(0, 0, bounds.width(), std::min(bounds.height(), 2 * metrics.lineSpacing()));
}

QSize AIStatusChip::sizeHint() const {
  // Measured at the widest chip first, then the chip shrinks to the text. A text 100 wide gives 20
  // + 12 + 6 + 100 + 1 = 139, which leaves 101 for it when painting.
  const QRect text = textRect(maxWidth);
  // One point of slack, so the text laid out again at this width wraps the same way.
  const int width = 20 + kIconSide + (m_message.isEmpty() ? 0 : 6 + text.width() + 1);
  const int height = 12 + std::max(kIconSide, text.height());
  return {std::min(width, maxWidth), height};
}

void AIStatusChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintPanel(p, rect(), 8);
  const QRectF icon(10, (height() - kIconSide) / 2.0, kIconSide, kIconSide);
  Icons::paint(p, icon, QStringLiteral("sparkles"), Theme::palette().accentNS);
  if (m_message.isEmpty()) return;
  p.setFont(messageFont());
  p.setPen(Theme::inkNS(0.92));
  const QRect text = textRect(width());
  const QRectF area(10 + kIconSide + 6, (height() - text.height()) / 2.0,
                    width() - 20 - kIconSide - 6, text.height());
  // Word wrap keeps drawing below the rect, so the clip is what hides a third line.
  p.setClipRect(area);
  p.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_message);
}
