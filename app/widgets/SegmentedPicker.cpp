/*
 * Draws a track with a row of segment buttons, of which the one matching m_value is checked. A
 * click goes through setValue() and then emits picked(), while setValue() called from outside
 * stays silent. m_segments and m_buttons are filled in the same order and not changed later, so an
 * index into one is valid for the other.
 */
#include "app/widgets/SegmentedPicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/look/Theme.h"

namespace {

class Segment : public QAbstractButton {
 public:
  Segment(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    // The picker itself keeps the choice single. An auto-exclusive group would refuse to uncheck
    // its last checked button, which a value without a segment requires.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF fm(Font::adhd(12));
    return {int(std::ceil(fm.horizontalAdvance(text()) + 16)), int(std::ceil(fm.height() + 8))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (isChecked()) {
      QPainterPath path;
      path.addRoundedRect(r, 5, 5);
      p.fillPath(path, Theme::palette().isLight ? QColor(Qt::white) : Theme::inkNS(0.16));
      p.setPen(QPen(Theme::inkNS(0.1), 0.5));
      p.drawPath(path);
    } else if (hasFocus()) {
      QPainterPath path;
      path.addRoundedRect(r, 5, 5);
      p.fillPath(path, Theme::inkNS(0.05));
    }
    p.setFont(Font::adhd(12, isChecked() ? QFont::Medium : QFont::Normal));
    p.setPen(Theme::inkNS(isChecked() ? 0.92 : 0.7));
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
  }
};

}  // namespace

SegmentedPicker::SegmentedPicker(const QList<std::pair<QString, QString>>& segments,
                                 QWidget* parent)
    : QWidget(parent), m_segments(segments) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(0);
  for (const auto& [value, label] : segments) {
    auto* b = new Segment(label, this);
    row->addWidget(b);
    m_buttons.append(b);
    const QString v = value;
    connect(b, &QAbstractButton::clicked, this, [this, v] {
      // The click has already toggled the checkable button, so clicking the selected segment would
      // leave it unchecked; setValue() checks it again. It also runs before the signal, so a
      // receiver of picked() already reads the new value().
      setValue(v);
      emit picked(v);
    });
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void SegmentedPicker::setValue(const std::optional<QString>& value) {
  m_value = value;
  // An empty optional or an unknown value unchecks every button. If two segments had the same
  // value, both would be checked, while segment() returns the first.
  for (qsizetype i = 0; i < m_buttons.size(); ++i)
    m_buttons.at(i)->setChecked(value && m_segments.at(i).first == *value);
  update();
}

QAbstractButton* SegmentedPicker::segment(const QString& value) const {
  for (qsizetype i = 0; i < m_segments.size(); ++i)
    if (m_segments.at(i).first == value) return m_buttons.at(i);
  return nullptr;
}

QStringList SegmentedPicker::labels() const {
  QStringList out;
  for (const auto& s : m_segments) out.append(s.second);
  return out;
}

QSize SegmentedPicker::sizeHint() const { return QWidget::sizeHint(); }

void SegmentedPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
  p.fillPath(path, Theme::inkNS(0.06));
}
