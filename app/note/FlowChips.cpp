/*
 * Shows texts as chips that can each ask to be removed. A press travels from the chip's button
 * through removeClicked() to removeRequested(), and nothing disappears until the caller answers
 * with setItems(). A chip has the same index in m_chips and in the flow, with the trailing widget
 * behind them all.
 */
#include "app/note/FlowChips.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/note/FlowLayout.h"

namespace {

// The chip's small "xmark": ink at 30 %, a round hover fill, reachable with Tab.
class ChipRemoveButton : public QAbstractButton {
 public:
  explicit ChipRemoveButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setFixedSize(12, 12);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus() || isDown()) {
      p.setPen(Qt::NoPen);
      p.setBrush(Theme::ink(0.1));
      p.drawEllipse(QRectF(rect()));
    }
    Icons::paint(p, Icons::glyphRect(QRectF(rect()).center(), 8), QStringLiteral("xmark"),
                 Theme::ink(0.3));
  }
};

}  // namespace

PropertyChip::PropertyChip(const QString& text, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(7, 2, 7, 2);
  row->setSpacing(4);
  m_label = new QLabel(this);
  m_label->setTextFormat(Qt::PlainText);
  m_remove = new ChipRemoveButton(this);
  row->addWidget(m_label, 0, Qt::AlignVCenter);
  row->addWidget(m_remove, 0, Qt::AlignVCenter);
  // Reads m_text at the time of the click, so a reused chip reports its present text.
  connect(m_remove, &QAbstractButton::clicked, this, [this] { emit removeClicked(m_text); });
  connect(Theme::changes(), &ThemeChanges::changed, this, &PropertyChip::restyle);
  setText(text);
  restyle();
}

void PropertyChip::setText(const QString& text) {
  m_text = text;
  m_label->setText(text);
  m_remove->setAccessibleName(QStringLiteral("„%1“ entfernen").arg(text));
}

// The label's palette holds a fixed colour and must be set again when the theme changes; the
// capsule asks for its ink at each paint and needs only the update().
void PropertyChip::restyle() {
  m_label->setFont(Font::adhd(12, QFont::Normal));
  QPalette pal = m_label->palette();
  pal.setColor(QPalette::WindowText, Theme::ink(0.55));
  m_label->setPalette(pal);
  update();
}

void PropertyChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  QPainterPath capsule;
  capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
  p.fillPath(capsule, Theme::ink(0.06));
}

FlowChips::FlowChips(const QStringList& items, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_trailing(trailing) {
  m_flow = new FlowLayout(4, this);
  // Goes in before the chips, at the end of the still empty flow; setItems() then inserts each
  // chip ahead of it.
  if (trailing) m_flow->insertWidget(-1, trailing);
  setItems(items);
}

// Going from a, b, c to a, c drops the third chip and gives the second the text c.
void FlowChips::setItems(const QStringList& items) {
  m_items = items;
  while (m_chips.size() > items.size()) {
    // Deleted later: its own remove button may be what led here.
    PropertyChip* chip = m_chips.takeLast();
    // The chip lives on until the event loop deletes it, so it leaves the flow and the screen now.
    m_flow->removeWidget(chip);
    chip->hide();
    chip->deleteLater();
  }
  for (int i = 0; i < items.size(); ++i) {
    if (i < m_chips.size()) {
      if (m_chips.at(i)->text() != items.at(i)) m_chips.at(i)->setText(items.at(i));
      continue;
    }
    auto* chip = new PropertyChip(items.at(i), this);
    connect(chip, &PropertyChip::removeClicked, this, &FlowChips::removeRequested);
    m_flow->insertWidget(i, chip);  // before the trailing widget
    m_chips.append(chip);
    // A hidden widget's layout item counts as empty, and the flow would give the chip no place.
    chip->show();
  }
  m_flow->invalidate();
  updateGeometry();
}
