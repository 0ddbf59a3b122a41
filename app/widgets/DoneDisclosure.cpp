/*
 * Draws a clickable count header over a column of task rows. The header keeps no text or state of
 * its own but asks its owner for both whenever it measures or paints itself, so the owner must
 * tell it when either changes. Setting items and toggling both end in rebuild(), and rows exist
 * only while the list is open.
 */
#include "app/widgets/DoneDisclosure.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/widgets/TaskRow.h"
#include "app/widgets/WidgetRow.h"

namespace {

// Chevron and count in ink at 55 %.
class DisclosureHeader : public QAbstractButton {
 public:
  explicit DisclosureHeader(const DoneDisclosure* owner, QWidget* parent)
      : QAbstractButton(parent), m_owner(owner) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  }
  QSize sizeHint() const override {
    const QFontMetricsF fm(Font::adhd(11));
    // The width is 12 for the side margins, 10 for the chevron and 6 for the gap, then the text.
    // paintEvent() uses the same numbers (inset 6, text 16 further in), so change both together.
    return {int(std::ceil(12 + 10 + 6 + fm.horizontalAdvance(m_owner->headerText()))),
            int(std::ceil(std::max(fm.height(), 10.0) + 8))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::inkNS(0.55);
    const QRectF inner = QRectF(rect()).adjusted(6, 4, -6, -4);
    Icons::paint(
        p, Icons::glyphRect({inner.left() + 5, inner.center().y()}, 9),
        m_owner->expanded() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
        ink);
    p.setFont(Font::adhd(11));
    p.setPen(ink);
    p.drawText(inner.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               m_owner->headerText());
  }

 private:
  const DoneDisclosure* m_owner;
};

}  // namespace

DoneDisclosure::DoneDisclosure(const QList<BoardItem>& items, Toggle onToggle, QWidget* parent)
    : QWidget(parent), m_items(items), m_onToggle(std::move(onToggle)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  m_header = new DisclosureHeader(this, this);
  column->addWidget(m_header, 0, Qt::AlignLeft);
  m_rows = new QWidget(this);
  m_rowsLayout = new QVBoxLayout(m_rows);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(2);
  column->addWidget(m_rows);
  connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
  rebuild();
}

QString DoneDisclosure::headerText() const {
  return QStringLiteral("Erledigt (") + QString::number(m_items.size()) + QLatin1Char(')');
}

void DoneDisclosure::setItems(const QList<BoardItem>& items) {
  if (items == m_items) return;
  m_items = items;
  // The count is part of the width: going from 9 to 10 items adds a digit, so the layout needs a
  // new size hint as well as a repaint.
  m_header->updateGeometry();
  m_header->update();
  rebuild();
}

void DoneDisclosure::setExpanded(bool expanded) {
  if (m_expanded == expanded) return;
  m_expanded = expanded;
  m_header->update();
  rebuild();
}

// Starts from an empty column each time. A closed list stops after hiding the container, so new
// items cost no row widgets until it is opened.
void DoneDisclosure::rebuild() {
  WidgetRows::clear(m_rowsLayout);
  m_rows->setVisible(m_expanded);
  if (!m_expanded) return;
  for (const BoardItem& item : m_items)
    m_rowsLayout->addWidget(new TaskRow(item, m_onToggle, m_rows));
}
