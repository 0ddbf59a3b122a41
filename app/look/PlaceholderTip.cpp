#include "app/look/PlaceholderTip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <algorithm>

namespace PlaceholderTip {
namespace {

// Sets the tooltip on every paint: a new placeholder, text, width or font all repaint the
// field, and none of them has a signal of its own.
class Watcher : public QObject {
 public:
  explicit Watcher(QLineEdit* field) : QObject(field), m_field(field) {
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_field && (event->type() == QEvent::Paint || event->type() == QEvent::Resize))
      refresh();
    return QObject::eventFilter(watched, event);
  }

 private:
  void refresh() {
    const QString placeholder = m_field->placeholderText();
    const bool cut = m_field->text().isEmpty() && !placeholder.isEmpty() &&
                     QFontMetricsF(m_field->font()).horizontalAdvance(placeholder) > room(m_field);
    // Plain unless Qt would take it for rich text: then as rich text that shows it literally.
    const QString tip = !cut ? QString()
                        : Qt::mightBeRichText(placeholder)
                            ? Qt::convertFromPlainText(placeholder, Qt::WhiteSpacePre)
                            : placeholder;
    // A tooltip someone else set stays.
    if (m_field->toolTip() == tip || (!m_field->toolTip().isEmpty() && m_field->toolTip() != m_set))
      return;
    m_field->setToolTip(tip);
    m_set = tip;
  }

  QLineEdit* m_field;
  QString m_set;  // the tooltip this watcher set last
};

}  // namespace

void install(QLineEdit* field) {
  if (field) new Watcher(field);
}

int room(const QLineEdit* field) {
  // The style option QLineEdit paints with.
  QStyleOptionFrame option;
  option.initFrom(field);
  option.rect = field->contentsRect();
  option.lineWidth = field->hasFrame()
                         ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field)
                         : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  if (field->isReadOnly()) option.state |= QStyle::State_ReadOnly;
  option.features = QStyleOptionFrame::None;
  QRect r = field->style()
                ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                .marginsRemoved(field->textMargins());
  // Side buttons (actions, the clear button) take their room from the side they sit on.
  for (const QWidget* side : field->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!side->isVisibleTo(field)) continue;
    if (side->geometry().center().x() < field->width() / 2)
      r.setLeft(std::max(r.left(), side->geometry().right() + 1));
    else
      r.setRight(std::min(r.right(), side->geometry().left() - 1));
  }
  return r.width() - 2 * 2;
}

}  // namespace PlaceholderTip
