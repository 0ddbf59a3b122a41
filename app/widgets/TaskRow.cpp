/*
 * Shows one board task that can be ticked off or dragged away. The constructor builds the child
 * widgets and fills in the task and summary texts once from its copy of the item, while restyle()
 * sets the fonts, colours and role glyph, at the start and after each theme change. A click on the
 * box only hands the item to the callback; the row doesn't change its own copy. A press stores its
 * position, and a move far enough from there starts the drag.
 */
#include "app/widgets/TaskRow.h"

#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/look/Controls.h"
#include "app/look/Theme.h"
#include "app/look/WrappingLabel.h"
#include "core/board/DragPayload.h"
#include "core/text/PlainText.h"

namespace {

QColor systemBlue() {
  return Theme::palette().isLight ? QColor(0, 122, 255) : QColor(10, 132, 255);
}
QColor systemOrange() {
  return Theme::palette().isLight ? QColor(255, 149, 0) : QColor(255, 159, 10);
}

// Changes one role in a copy of the label's palette. SummaryLine paints its text itself and reads
// this same role, so the colour reaches both kinds of label.
void setColor(QLabel* label, const QColor& c) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, c);
  label->setPalette(pal);
}

// The sub-line summary: one line, cut with "…" where the row is too narrow, the whole
// summary then in its tooltip.
class SummaryLine : public QLabel {
 public:
  explicit SummaryLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Ignored lets the layout make the line narrower than its text, so a long summary is cut
    // instead of widening the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

 protected:
  // The tooltip is decided only here, by comparing the width with that of the full text. The text
  // therefore has to be set before the first resize, as the TaskRow constructor does.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    setToolTip(width() < sizeHint().width() ? text().toHtmlEscaped() : QString());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, width()));
  }
};

}  // namespace

TaskRow::TaskRow(const BoardItem& item, Toggle onToggle, QWidget* parent)
    : QWidget(parent), m_item(item), m_onToggle(std::move(onToggle)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 5, 6, 5);
  row->setSpacing(9);
  row->setAlignment(Qt::AlignTop);

  auto* boxHolder = new QVBoxLayout;
  // The small top margin and the stretch below keep the box beside the first text line when the
  // task wraps over several.
  boxHolder->setContentsMargins(0, 2, 0, 0);
  m_box = new TodoCheckbox(item.entry.isCompleted(), 15, this);
  m_box->setAccessibleName(QStringLiteral("Erledigt"));
  boxHolder->addWidget(m_box);
  boxHolder->addStretch();
  row->addLayout(boxHolder);
  connect(m_box, &QAbstractButton::clicked, this, [this] {
    if (m_onToggle) m_onToggle(m_item);
  });

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(5);
  m_glyph = new QLabel(this);
  m_glyph->setTextFormat(Qt::PlainText);
  m_glyph->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_text = new WrappingLabel(this);
  m_text->setText(MainBoard::displayText(item.entry.text));
  line->addWidget(m_glyph, 0, Qt::AlignTop);
  line->addWidget(m_text, 1);
  column->addLayout(line);
  m_sub = new SummaryLine(this);
  m_sub->setText(subLineSummary(item.entry.subLines));
  m_sub->setVisible(!item.entry.subLines.isEmpty());
  column->addWidget(m_sub);
  row->addLayout(column, 1);

  restyle();
  connect(Theme::changes(), &ThemeChanges::changed, this, &TaskRow::restyle);
}

QString TaskRow::shownText() const { return m_text->text(); }

// Four sub-lines a, b, c, d give "a · b · +2"; two give "a · b" without a count, and none give an
// empty string.
QString TaskRow::subLineSummary(const QStringList& subLines) {
  QStringList shown;
  for (qsizetype i = 0; i < std::min<qsizetype>(2, subLines.size()); ++i)
    shown.append(MainBoard::displayText(subLines.at(i)));
  QString out = shown.join(QStringLiteral(" · "));
  if (subLines.size() > 2) out += QStringLiteral(" · +") + QString::number(subLines.size() - 2);
  return out;
}

void TaskRow::restyle() {
  const MarkerRole role = m_item.entry.role;
  // The glyphs come from the theme's palette, so they are read again here and not only in the
  // constructor. For other roles the label gets no new text and is hidden.
  const MarkerSet& set = Theme::palette().markerSet;
  QFont glyphFont = Font::adhd(12, QFont::Bold);
  m_glyph->setFont(glyphFont);
  if (role == MarkerRole::question) {
    m_glyph->setText(set.question);
    setColor(m_glyph, systemBlue());
  } else if (role == MarkerRole::important) {
    m_glyph->setText(set.important);
    setColor(m_glyph, systemOrange());
  }
  m_glyph->setVisible(role == MarkerRole::question || role == MarkerRole::important);

  const bool done = m_item.entry.isCompleted();
  QFont textFont = Font::adhd(13);
  textFont.setStrikeOut(done);
  m_text->setFont(textFont);
  setColor(m_text, Theme::inkNS(done ? 0.3 : 0.92));
  m_sub->setFont(Font::adhd(11));
  setColor(m_sub, Theme::inkNS(0.3));
  update();
}

void TaskRow::paintEvent(QPaintEvent*) {
  if (!m_hover) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 8, 8);
  p.fillPath(path, Theme::inkNS(0.05));
}

void TaskRow::enterEvent(QEnterEvent* event) {
  m_hover = true;
  update();
  QWidget::enterEvent(event);
}

void TaskRow::leaveEvent(QEvent* event) {
  m_hover = false;
  update();
  QWidget::leaveEvent(event);
}

void TaskRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_pressed = true;
    m_pressPos = event->position().toPoint();
    // Accepting the press makes this widget the receiver of the moves that follow, which the drag
    // depends on.
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TaskRow::mouseMoveEvent(QMouseEvent* event) {
  // The row has no release handler, so m_pressed can outlast the press; the buttons held during
  // the move decide as well.
  if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return;
  // The distance is the sum of both axes: a move by 6 and 5 counts as 11 and passes a threshold of
  // 10.
  if ((event->position().toPoint() - m_pressPos).manhattanLength() <
      QApplication::startDragDistance())
    return;
  // Cleared before exec(), which runs until the drop, so that a further move can't start a second
  // drag from the same press.
  m_pressed = false;
  DragPayload payload{m_item.url, m_item.entry.lineIndex, m_item.entry.line};
  auto* mime = new QMimeData;
  mime->setText(payload.encoded());
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(grab());
  // The picture is the row itself, held at the point where it was pressed, so it doesn't jump
  // under the cursor.
  drag->setHotSpot(m_pressPos);
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}
