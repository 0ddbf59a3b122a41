/*
 * Shows one sync conflict as a card: both versions side by side, with buttons that pass the user's
 * choice to a callback. The two texts are diffed into m_rows, and the diff view borrows a pointer
 * to that list together with the number of rows to show. build() replaces all child widgets, so
 * the card's widget pointers hold only until the next build, and it ends in updateExpansion(),
 * which gives the new view its rows. Column headers and diff body take their split from the same
 * function, which keeps their dividers in line. The card does not settle the conflict or remove
 * itself.
 */
#include "app/sync/ConflictCard.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/sync/SyncWidgets.h"
#include "core/text/Dates.h"

using RowKind = LineDiff::SideBySideRow::Kind;

namespace {

const QString kThisComputer = QStringLiteral("Dieser Computer");

// Cell insets and the line-number box.
constexpr int kCellPadX = 10;
constexpr int kCellPadY = 3;
constexpr int kNumberBox = 20;
// Line text therefore begins 10 + 20 + 8 = 38 pixels from the cell's left edge.
constexpr int kCellSpacing = 8;

}  // namespace

// ---- ChoiceButton ---------------------------------------------------------------------

ChoiceButton::ChoiceButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
  setText(title);
  setFont(Font::adhd(12.5, QFont::DemiBold));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(34);
  // The action may be empty; a click then does nothing.
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

QColor ChoiceButton::fill() const {
  QColor c = Theme::accent();
  if (!m_hovering) c.setAlphaF(0.88f);
  return c;
}

QSize ChoiceButton::sizeHint() const {
  // The check mark, its gap, the text (rounded up) and 12 on either side.
  const QFontMetricsF fm(font());
  // Text 100.2 wide gives 101 + 11 + 6 + 24 = 142. paintEvent() reserves only 16 for the margins,
  // so at this width it has 109 for the text and elides nothing. Change these numbers together
  // with the ones there.
  return {int(std::ceil(fm.horizontalAdvance(text()))) + 11 + 6 + 24, 34};
}

// A long phone name may make the button narrower than its text: it is then elided, with the
// whole text in the tooltip.
QSize ChoiceButton::minimumSizeHint() const { return {std::min(sizeHint().width(), 160), 34}; }

void ChoiceButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // paintEvent() reserves 8 pixels less than the hint, so the tooltip is already set slightly
  // before the text is elided.
  setToolTip(width() < sizeHint().width() ? text().toHtmlEscaped() : QString());
}

void ChoiceButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 9, 9);
  QColor c = fill();
  // Multiplies whatever fill() returned: pressed while hovered gives 0.8, pressed by keyboard
  // without hovering 0.88 * 0.8 = 0.704.
  if (isDown()) c.setAlphaF(c.alphaF() * 0.8f);
  p.fillPath(shape, c);
  if (hasFocus()) {
    p.setPen(QPen(Qt::white, 1.5));
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 7, 7);
  }
  const QFontMetricsF fm(font());
  const qreal icon = 11;
  // Text 200 wide in a button of 160 gets 160 - 11 - 6 - 16 = 127; icon, gap and text then take
  // 144 and start at x = 8. The lower bound of 0 keeps the width from going negative in a very
  // narrow button.
  const qreal textWidth =
      std::max<qreal>(0, std::min(fm.horizontalAdvance(text()), width() - icon - 6 - 16));
  const qreal total = icon + 6 + textWidth;
  const qreal x = (width() - total) / 2;
  Icons::paint(p, QRectF(x, (height() - icon) / 2.0, icon, icon), QStringLiteral("checkmark"),
               Qt::white);
  p.setPen(Qt::white);
  p.setFont(font());
  p.drawText(QRectF(x + icon + 6, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
             fm.elidedText(text(), Qt::ElideRight, textWidth));
}

void ChoiceButton::enterEvent(QEnterEvent* event) {
  m_hovering = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ChoiceButton::leaveEvent(QEvent* event) {
  m_hovering = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---- Columns --------------------------------------------------------------------------

int ConflictColumns::leftWidth(int width) { return std::max(0, (width - 1) / 2); }

ConflictColumnHeaders::ConflictColumnHeaders(QString peerName, QWidget* parent)
    : QWidget(parent), m_peerName(std::move(peerName)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Only repaints. build() calls it before the headers enter the layout, so their first size hint
// already includes the counts.
void ConflictColumnHeaders::setCounts(int left, int right) {
  m_left = left;
  m_right = right;
  update();
}

void ConflictColumnHeaders::setPeerName(const QString& name) {
  m_peerName = name;
  update();
}

// Zero gives an empty string, which sizeHint() and paintEvent() both take as a sign to leave out
// the count and its gap.
QString ConflictColumnHeaders::countText(int count) {
  return count >= 1 ? QString::number(count) + QStringLiteral(" abweichende Zeilen") : QString();
}

QSize ConflictColumnHeaders::sizeHint() const {
  const QFontMetrics title(Font::adhd(12, QFont::DemiBold));
  const QFontMetrics count(Font::adhd(11));
  // The same measures as in paintEvent(): 12 on either side and 6 between name and count.
  auto half = [&](const QString& name, int n) {
    const QString c = countText(n);
    return 24 + title.horizontalAdvance(name) + (c.isEmpty() ? 0 : 6 + count.horizontalAdvance(c));
  };
  // The columns share the width equally, so the wider half counts twice, plus 1 for the divider.
  const int w = 2 * std::max(half(kThisComputer, m_left), half(m_peerName, m_right)) + 1;
  return {w, std::max(title.height(), count.height()) + 16};
}

QSize ConflictColumnHeaders::minimumSizeHint() const { return {80, sizeHint().height()}; }

void ConflictColumnHeaders::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A width of 201 gives a left column of 100, the divider at x = 100 and 100 for the right one.
  // At 200 the left column has 99 and the right 100, so the odd pixel goes right.
  const int left = ConflictColumns::leftWidth(width());
  p.fillRect(QRect(left, 0, 1, height()), Theme::ink(0.08));
  const QFont titleFont = Font::adhd(12, QFont::DemiBold);
  const QFont countFont = Font::adhd(11);
  // The title takes its space first and the count gets the rest. In a column of 100 starting at 0,
  // a title 60 wide puts the count at x = 78 and leaves it 87 - 78 = 9 pixels, in which it is
  // elided.
  auto draw = [&](int x, int w, const QString& title, int n) {
    QRect area(x + 12, 0, w - 24, height());
    const QFontMetrics tm(titleFont);
    p.setFont(titleFont);
    p.setPen(Theme::ink(0.92));
    const QString shown = tm.elidedText(title, Qt::ElideRight, area.width());
    p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    const QString c = countText(n);
    if (c.isEmpty()) return;
    const int cx = area.x() + tm.horizontalAdvance(shown) + 6;
    p.setFont(countFont);
    p.setPen(Theme::ink(0.3));
    const QFontMetrics cm(countFont);
    p.drawText(QRect(cx, 0, std::max(0, area.right() - cx), height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               cm.elidedText(c, Qt::ElideRight, std::max(0, area.right() - cx)));
  };
  draw(0, left, kThisComputer, m_left);
  draw(left + 1, width() - left - 1, m_peerName, m_right);
}

// ---- Diff body ------------------------------------------------------------------------

ConflictDiffView::ConflictDiffView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(false);
}

// The list is borrowed, not copied: it must outlive the view or be replaced by another call. The
// row count is capped at the list's size, and null means no rows. The height hint follows the
// count, hence updateGeometry().
void ConflictDiffView::setRows(const QList<LineDiff::SideBySideRow>* rows, int visible) {
  m_rows = rows;
  m_visible = rows ? std::min<int>(visible, rows->size()) : 0;
  updateGeometry();
  update();
}

// Each row is a single line, elided and not wrapped, so row i starts at i * rowHeight(). Size
// hints, painting and hit testing all rely on this one height.
int ConflictDiffView::rowHeight() const {
  const QFontMetrics text(SyncWidgets::mono(11));
  const QFontMetrics number(SyncWidgets::mono(10));
  return std::max(text.height(), number.height()) + 2 * kCellPadY;
}

QSize ConflictDiffView::sizeHint() const { return {200, m_visible * rowHeight()}; }
QSize ConflictDiffView::minimumSizeHint() const { return {80, m_visible * rowHeight()}; }

QRect ConflictDiffView::cellRect(int row, Side side) const {
  const int h = rowHeight();
  const int left = ConflictColumns::leftWidth(width());
  return side == Side::local ? QRect(0, row * h, left, h)
                             : QRect(left + 1, row * h, width() - left - 1, h);
}

// Finds the cell under a point; the divider belongs to neither side. With a width of 201, x = 99
// is local, 100 is nothing and 101 is remote.
std::optional<std::pair<int, ConflictDiffView::Side>> ConflictDiffView::cellAt(
    const QPoint& point) const {
  const int h = rowHeight();
  // Negative y has to be refused before the division: -5 / 18 truncates to 0 and would pass for
  // the first row.
  if (h <= 0 || point.y() < 0 || point.x() < 0 || point.x() >= width()) return std::nullopt;
  const int row = point.y() / h;
  if (row >= m_visible) return std::nullopt;
  const int left = ConflictColumns::leftWidth(width());
  if (point.x() < left) return std::pair{row, Side::local};
  if (point.x() > left) return std::pair{row, Side::remote};
  return std::nullopt;
}

// hasText tells whether the side has a line at all. An empty but present line counts as text and
// gets its side's colour; the faint grey marks the gap opposite a line that exists only on the
// other side.
std::optional<QColor> ConflictDiffView::cellBackground(Side side, bool hasText, RowKind kind) {
  if (kind == RowKind::same) return std::nullopt;
  if (!hasText) return Theme::ink(0.03);
  if (side == Side::local) {
    QColor c = Theme::accent();
    c.setAlphaF(0.12f);
    return c;
  }
  return SyncWidgets::green(0.14);
}

bool ConflictDiffView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && m_rows) {
    auto* help = static_cast<QHelpEvent*>(event);
    const auto cell = cellAt(help->pos());
    // cellAt() returns only rows below m_visible, which setRows() capped at the list's size, so
    // at() stays in range.
    const LineDiff::SideBySideRow* row = cell ? &m_rows->at(cell->first) : nullptr;
    const std::optional<QString> text =
        !row ? std::nullopt : (cell->second == Side::local ? row->left : row->right);
    if (text && !text->isEmpty()) {
      // Escaped, so a note's "<b>" shows as written.
      QToolTip::showText(help->globalPos(),
                         QStringLiteral("<qt>") + text->toHtmlEscaped() + QStringLiteral("</qt>"),
                         this, cellRect(cell->first, cell->second));
    } else {
      // Without a line or with an empty one, a tooltip left from another cell is taken down. The
      // event still counts as handled, so the base class doesn't see it.
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void ConflictDiffView::paintEvent(QPaintEvent* event) {
  if (!m_rows || m_visible == 0) return;
  QPainter p(this);
  const int h = rowHeight();
  // Paints only the rows that touch the exposed area. With rows 20 high and an area from y = 30 to
  // 69 these are rows 1 to 3. The bounds also keep the index inside the visible rows.
  const int first = std::max(0, event->rect().top() / h);
  const int last = std::min(m_visible - 1, event->rect().bottom() / h);
  const int left = ConflictColumns::leftWidth(width());
  const QFont textFont = SyncWidgets::mono(11);
  const QFont numberFont = SyncWidgets::mono(10);
  const QFontMetrics tm(textFont);
  const QColor rule = Theme::ink(0.08);
  const QColor numberInk = Theme::ink(0.3);
  const QColor textInk = Theme::ink(0.8);
  for (int i = first; i <= last; ++i) {
    const LineDiff::SideBySideRow& row = m_rows->at(i);
    p.fillRect(QRect(left, i * h, 1, h), rule);
    for (Side side : {Side::local, Side::remote}) {
      const QRect cell = cellRect(i, side);
      const std::optional<QString>& line = side == Side::local ? row.left : row.right;
      const std::optional<int>& number = side == Side::local ? row.leftNumber : row.rightNumber;
      // The tint goes down before number and text, which would otherwise be painted over.
      if (const auto tint = cellBackground(side, line.has_value(), row.kind))
        p.fillRect(cell, *tint);
      const QRect inner = cell.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY);
      if (number) {
        p.setFont(numberFont);
        p.setPen(numberInk);
        p.drawText(QRect(inner.x(), inner.y(), kNumberBox, inner.height()),
                   Qt::AlignTop | Qt::AlignRight | Qt::TextSingleLine, QString::number(*number));
      }
      if (line) {
        const int x = inner.x() + kNumberBox + kCellSpacing;
        // QRect::right() is the last pixel inside, hence the + 1. A cell of 100 at x = 0 has its
        // inner area from 10 to 89, the text starts at 38 and gets 90 - 38 = 52.
        const int w = inner.right() + 1 - x;
        if (w <= 0) continue;
        p.setFont(textFont);
        p.setPen(textInk);
        const QString shown = line->isEmpty() ? QStringLiteral(" ") : *line;
        p.drawText(QRect(x, inner.y(), w, inner.height()),
                   Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine,
                   tm.elidedText(shown, Qt::ElideRight, w));
      }
    }
  }
}

// ---- Card -----------------------------------------------------------------------------

ConflictCard::ConflictCard(QString peerId, QString peerName, SyncConflict conflict, Resolve resolve,
                           QWidget* parent)
    : SolidCard(14, parent),
      m_peerId(std::move(peerId)),
      m_peerName(std::move(peerName)),
      m_conflict(std::move(conflict)),
      m_resolve(std::move(resolve)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  // Must come before build(), which reads the change counts and hands out m_rows.
  computeRows();
  build();
}

QString ConflictCard::stamp(const QDateTime& moment) {
  // The temporary byte array behind constData() lives until the end of this full expression.
  // Storing the pointer first and calling afterwards would leave it dangling.
  return Dates::format(moment, QStringLiteral("dd.MM. HH:mm"),
                       QLocale::system().name().toUtf8().constData());
}

// Counts per side: a differing row with text on both sides adds one to each, a row with text on
// one side only adds one there. One row of the first sort and one with only remote text give 1
// left and 2 right.
void ConflictCard::computeRows() {
  m_rows = LineDiff::sideBySide(LineDiff::diff(m_conflict.localText, m_conflict.remoteText));
  m_leftChanges = 0;
  m_rightChanges = 0;
  for (const auto& row : m_rows) {
    if (row.kind == RowKind::same) continue;
    if (row.left) ++m_leftChanges;
    if (row.right) ++m_rightChanges;
  }
}

// Exactly collapsedRows rows are shown in full; hiding starts with one more.
int ConflictCard::visibleRowCount() const {
  return m_expanded || m_rows.size() <= collapsedRows ? int(m_rows.size()) : collapsedRows;
}

void ConflictCard::setEntry(const QString& peerName, const SyncConflict& conflict) {
  // An unchanged entry returns before build(), so repeated updates don't replace the buttons while
  // the user is on them.
  if (peerName == m_peerName && conflict == m_conflict) return;
  const bool newRows =
      conflict.localText != m_conflict.localText || conflict.remoteText != m_conflict.remoteText;
  m_peerName = peerName;
  m_conflict = conflict;
  // A change of name or time alone keeps the computed rows. When they are recomputed, the old diff
  // view still holds its earlier row count, so build() has to follow at once to replace it before
  // it paints again.
  if (newRows) computeRows();
  build();
}

// Changes the existing widgets without a rebuild, so the button just clicked stays in place.
void ConflictCard::setExpanded(bool expanded) {
  if (expanded == m_expanded) return;
  m_expanded = expanded;
  updateExpansion();
}

// Colours and fonts are handed to the children when they are made, so a changed theme needs new
// ones.
void ConflictCard::restyle() { build(); }

// Needs m_diff, m_more and m_toggle to exist, so build() calls it last.
void ConflictCard::updateExpansion() {
  m_diff->setRows(&m_rows, visibleRowCount());
  const int hidden = int(m_rows.size()) - visibleRowCount();
  // Hides the whole box rather than just the button; otherwise its margins of 8 above and below
  // would remain as a gap.
  m_more->parentWidget()->setVisible(hidden > 0);
  m_more->setText(QString::number(hidden) + QStringLiteral(" weitere Zeilen zeigen"));
  m_more->updateGeometry();
  m_toggle->setText(m_expanded ? QStringLiteral("Weniger zeigen") : QStringLiteral("Ganzen Text"));
  m_toggle->updateGeometry();
  updateGeometry();
}

void ConflictCard::build() {
  // Children go later: this may run inside one of their own clicks.
  while (QLayoutItem* item = m_layout->takeAt(0)) {
    // Taking an item out of the layout leaves its widget a child of the card. It is hidden at once
    // because it would otherwise show beside the new widgets until the deferred deletion.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  using SyncWidgets::label;
  const QColor ink92 = Theme::ink(0.92), ink55 = Theme::ink(0.55), ink30 = Theme::ink(0.3);

  auto* titleBar = new QWidget(this);
  auto* titleRow = new QHBoxLayout(titleBar);
  titleRow->setContentsMargins(16, 12, 16, 12);
  m_title = label(m_conflict.displayName, Font::adhd(15, QFont::DemiBold), ink92, titleBar);
  m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The Ignored policy would let the title shrink to nothing; this sets the floor. A title 80 wide
  // keeps its 80, one 400 wide can be squeezed to 120.
  m_title->setMinimumWidth(std::min(m_title->sizeHint().width(), 120));
  m_stamp = label(stamp(m_conflict.detectedAt), Font::adhd(11), ink30, titleBar);
  titleRow->addWidget(m_title, 1, Qt::AlignBaseline);
  titleRow->addWidget(m_stamp, 0, Qt::AlignBaseline);
  m_layout->addWidget(titleBar);
  m_layout->addWidget(new SyncRule(Qt::Horizontal, this));

  m_headers = new ConflictColumnHeaders(m_peerName, this);
  m_headers->setCounts(m_leftChanges, m_rightChanges);
  m_layout->addWidget(m_headers);
  m_layout->addWidget(new SyncRule(Qt::Horizontal, this));

  m_diff = new ConflictDiffView(this);
  m_layout->addWidget(m_diff);
  auto* moreBox = new QWidget(this);
  auto* moreRow = new QHBoxLayout(moreBox);
  moreRow->setContentsMargins(0, 8, 0, 8);
  // Made without text; updateExpansion() sets it, as it does for m_toggle.
  m_more = new PlainButton(QString(), Font::adhd(11), Theme::accent(), moreBox);
  moreRow->addWidget(m_more, 0, Qt::AlignHCenter);
  connect(m_more, &QAbstractButton::clicked, this, [this] { setExpanded(true); });
  m_layout->addWidget(moreBox);
  m_layout->addWidget(new SyncRule(Qt::Horizontal, this));

  // Makes the click handler for one choice. The returned lambda holds this and r by value, since
  // it runs long after build() has returned. An empty callback makes the button do nothing.
  auto resolveWith = [this](ConflictResolution r) {
    return [this, r] {
      if (m_resolve) m_resolve(r);
    };
  };
  auto* choices = new QWidget(this);
  auto* choiceRow = new QHBoxLayout(choices);
  choiceRow->setContentsMargins(0, 0, 0, 0);
  choiceRow->setSpacing(0);
  // Both boxes get stretch 1, so the two choices are given equal shares of the row whatever the
  // length of the peer's name.
  auto addChoice = [&](ChoiceButton* button) {
    auto* box = new QWidget(choices);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(12, 12, 12, 12);
    l->addWidget(button);
    choiceRow->addWidget(box, 1);
  };
  m_mine = new ChoiceButton(QStringLiteral("Computer behalten"),
                            resolveWith(ConflictResolution::mine), choices);
  m_theirs = new ChoiceButton(m_peerName + QStringLiteral(" behalten"),
                              resolveWith(ConflictResolution::theirs), choices);
  addChoice(m_mine);
  choiceRow->addWidget(new SyncRule(Qt::Vertical, choices));
  addChoice(m_theirs);
  m_layout->addWidget(choices);
  m_layout->addWidget(new SyncRule(Qt::Horizontal, this));

  auto* lower = new QWidget(this);
  auto* lowerRow = new QHBoxLayout(lower);
  lowerRow->setContentsMargins(16, 10, 16, 10);
  m_both = new PlainButton(QStringLiteral("Beide behalten"), Font::adhd(12), ink55, lower);
  connect(m_both, &QAbstractButton::clicked, this, resolveWith(ConflictResolution::both));
  m_bothHint = label(QStringLiteral("legt die Fassung von ") + m_peerName +
                         QStringLiteral(" als zweite Notiz daneben"),
                     Font::adhd(11), ink30, lower);
  // Where the row is too narrow for the whole sentence it wraps rather than being cut.
  m_bothHint->setWordWrap(true);
  QSizePolicy hintPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // A label with word wrap carries this flag in its own policy. The fresh policy replaces that
  // one, so the flag has to be set again or the layout would not ask for the wrapped height.
  hintPolicy.setHeightForWidth(true);
  m_bothHint->setSizePolicy(hintPolicy);
  m_toggle = new PlainButton(QString(), Font::adhd(11), ink55, lower);
  connect(m_toggle, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
  lowerRow->addWidget(m_both);
  lowerRow->addWidget(m_bothHint, 1);
  lowerRow->addWidget(m_toggle);
  m_layout->addWidget(lower);

  // m_expanded survives a rebuild, so an expanded card stays expanded after a new entry or a
  // restyle.
  updateExpansion();
}
