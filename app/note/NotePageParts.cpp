/*
 * Draws the small widgets of a note page and works out the few values they need. Each paints
 * itself from Theme and repaints when Theme reports a change. The toggle glides one share between
 * two colours, and the progress bar derives its green width from two counts. The one-line label
 * does the most: a change of text, look or row size leads to claimWidth(), which sets its minimum
 * width, and the resize that follows refreshes its tooltip.
 */
#include "app/note/NotePageParts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "app/look/Icons.h"
#include "app/look/Motion.h"
#include "app/look/Theme.h"

PageToggleButton::PageToggleButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);
  setToolTip(help);
  setAccessibleName(help);
  setFixedSize(28, 28);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  // A glide starts from the present share, so a second toggle halfway turns back without a jump:
  // switched off at 0.4, it runs from 0.4 to 0. A button that is not visible takes the end value
  // at once, after stopping any running glide that would write over it.
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    const double from = m_share, to = on ? 1 : 0;
    if (!isVisible()) {
      if (m_glide) m_glide->stop();
      m_share = to;
      update();
      return;
    }
    Motion::run(this, m_glide, Motion::toggleMs, [this, from, to](double t) {
      m_share = from + (to - from) * t;
      update();
    });
  });
}

void PageToggleButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::ink(0.08));
    p.drawEllipse(QRectF(rect()));
  }
  const QColor ink = Theme::ink(0.55), accent = Theme::accent();
  auto mix = [this](float a, float b) { return a + (b - a) * float(m_share); };
  const QColor colour =
      QColor::fromRgbF(mix(ink.redF(), accent.redF()), mix(ink.greenF(), accent.greenF()),
                       mix(ink.blueF(), accent.blueF()), mix(ink.alphaF(), accent.alphaF()));
  Icons::paint(p, Icons::glyphRect(QRectF(rect()).center(), 12), m_symbol, colour);
}

// Only the inscribed circle takes clicks. The added half moves the point to the pixel's centre:
// (0, 0) lies 13.5 off on both axes, 364.5 against the limit of 196, and misses; (14, 0) gives
// 182.5 and hits.
bool PageToggleButton::hitButton(const QPoint& pos) const {
  const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QPointF(14, 14);
  return d.x() * d.x() + d.y() * d.y() <= 14 * 14;
}

OneLineLabel::OneLineLabel(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(Theme::changes(), &ThemeChanges::changed, this, &OneLineLabel::restyle);
}

void OneLineLabel::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  setAccessibleName(text);
  updateGeometry();
  update();
  updateTip();
  claimWidth();
}

void OneLineLabel::setBaseTip(const QString& tip) {
  m_baseTip = tip;
  updateTip();
}

// The text counts as cut when the widget is narrower than its size hint, so this has to run after
// a change of text, font or width. Escaping keeps a "<" in the text from being read as a tag, and
// pre keeps runs of spaces.
void OneLineLabel::updateTip() {
  const bool cut = !m_text.isEmpty() && width() < sizeHint().width();
  const QString whole =
      cut ? QStringLiteral("<p style='white-space:pre'>%1</p>").arg(m_text.toHtmlEscaped())
          : QString();
  setToolTip(whole + m_baseTip);
}

void OneLineLabel::claimWidthIn(QWidget* row) {
  if (m_row) m_row->removeEventFilter(this);
  m_row = row;
  if (m_row) m_row->installEventFilter(this);
  claimWidth();
}

namespace {

// The layout that holds `w` itself, searched from `top` down.
QLayout* holderOf(QLayout* top, QWidget* w) {
  // An item that holds a widget or a spacer has a null layout(), which ends that branch here.
  if (!top) return nullptr;
  if (top->indexOf(w) >= 0) return top;
  for (int i = 0; i < top->count(); ++i)
    if (QLayout* found = holderOf(top->itemAt(i)->layout(), w)) return found;
  return nullptr;
}

}  // namespace

// Sets the minimum width to what the holder has left once everything else is at its minimum, but
// to no more than the text needs. In a holder 300 wide whose others need 220, a text of 120 claims
// 80 and one of 50 claims 50; if the others need 320, the claim is 0.
void OneLineLabel::claimWidth() {
  if (!m_row) return;
  QLayout* holder = holderOf(m_row->layout(), this);
  if (!holder || holder->geometry().width() <= 0) return;
  // What the row's other parts need at the least, with this label at no width at all.
  const int own = minimumWidth();
  // The old claim must go first, or it would count among the others' needs and shrink the new one.
  setMinimumWidth(0);
  const int others = holder->minimumSize().width();
  const int claim = std::clamp(holder->geometry().width() - others, 0, sizeHint().width());
  setMinimumWidth(claim);
  if (claim != own) holder->invalidate();
}

bool OneLineLabel::eventFilter(QObject* watched, QEvent* event) {
  // The row's layout takes its new size only after this filter has run.
  if (watched == m_row && event->type() == QEvent::Resize)
    QMetaObject::invokeMethod(
        this, [this] { claimWidth(); }, Qt::QueuedConnection);
  return QWidget::eventFilter(watched, event);
}

void OneLineLabel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateTip();
}

void OneLineLabel::setLook(std::function<QFont()> font, double inkAlpha) {
  m_font = std::move(font);
  m_alpha = inkAlpha;
  restyle();
}

void OneLineLabel::restyle() {
  updateGeometry();
  update();
  updateTip();
  claimWidth();
}

QSize OneLineLabel::sizeHint() const {
  const QFontMetricsF fm(textFont());
  return QSize(int(std::ceil(fm.horizontalAdvance(m_text))), int(std::ceil(fm.height())));
}

QSize OneLineLabel::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void OneLineLabel::paintEvent(QPaintEvent*) {
  if (m_text.isEmpty()) return;
  QPainter p(this);
  const QFont f = textFont();
  const QFontMetricsF fm(f);
  p.setFont(f);
  p.setPen(Theme::ink(m_alpha));
  p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(m_text, Qt::ElideRight, width()));
}

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {
  setFixedSize(120, 4);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void ProgressBar::setCounts(int open, int done) {
  if (open == m_open && done == m_done) return;
  m_open = open;
  m_done = done;
  update();
}

// One done of four gives 30. The 120.0 keeps the division out of integers, and two zero counts
// give 0 instead of a division by zero.
qreal ProgressBar::doneWidth() const {
  const int total = m_open + m_done;
  return total > 0 ? 120.0 * m_done / total : 0;
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath track;
  track.addRoundedRect(QRectF(0, 0, 120, 4), 2, 2);
  p.fillPath(track, Theme::ink(0.08));
  const qreal w = doneWidth();
  if (w > 0) {
    QPainterPath part;
    // The corner radius may not pass half the width: a part 2 wide gets 1 instead of 2.
    part.addRoundedRect(QRectF(0, 0, w, 4), std::min<qreal>(2, w / 2), 2);
    p.fillPath(part, systemGreen());
  }
}

PageRule::PageRule(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void PageRule::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::ink(0.08));
}

QColor paperColor() { return Theme::panelBackground(); }

QColor systemGreen() {
  // The desktop has no named system colours: the two forms of the usual green.
  return Theme::palette().isLight ? QColor(52, 199, 89) : QColor(48, 209, 88);
}
