#include "app/board/PileContent.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "app/look/Controls.h"
#include "app/look/Theme.h"
#include "app/widgets/AddField.h"
#include "app/widgets/DoneDisclosure.h"
#include "app/widgets/TaskRow.h"
#include "app/widgets/WidgetView.h"

// ---- PlainTextButton ---------------------------------------------------------------

PlainTextButton::PlainTextButton(const QString& text, qreal pointSize, double inkAlpha,
                                 QMargins padding, QWidget* parent)
    : QAbstractButton(parent), m_size(pointSize), m_alpha(inkAlpha), m_padding(padding) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

QSize PlainTextButton::sizeHint() const {
  const QFontMetricsF fm(Font::adhd(m_size));
  return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + m_padding.left() + m_padding.right(),
               int(std::ceil(fm.height())) + m_padding.top() + m_padding.bottom());
}

void PlainTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(Font::adhd(m_size));
  p.setPen(Theme::inkNS(isDown() ? m_alpha * 0.6 : m_alpha));
  p.drawText(QRectF(rect()).marginsRemoved(QMarginsF(m_padding)), Qt::AlignLeft | Qt::AlignVCenter,
             text());
  if (hasFocus()) {
    p.setPen(QPen(Theme::palette().accentNS, 1));
    // The inset of half a pixel puts the 1-pixel outline on whole pixels inside the widget; on the
    // bare edge its outer half would be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }
}

// ---- PileContent -------------------------------------------------------------------

PileContent::PileContent(const Pile& pile, const WidgetInstance& widget, bool fixedHeight,
                         Toggle onToggle, Add onAdd, QWidget* parent)
    : QWidget(parent),
      m_pile(pile),
      m_widget(widget),
      m_fixed(fixedHeight),
      m_onToggle(std::move(onToggle)),
      m_onAdd(std::move(onAdd)) {
  setObjectName(QStringLiteral("pileContent"));
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(4);

  m_placeholder = new QLabel(this);
  m_placeholder->setTextFormat(Qt::PlainText);
  m_placeholder->setWordWrap(true);
  m_placeholder->setContentsMargins(6, 5, 6, 5);
  m_layout->addWidget(m_placeholder);

  m_rowBox = new QWidget(this);
  m_rowLayout = new QVBoxLayout(m_rowBox);
  m_rowLayout->setContentsMargins(0, 0, 0, 0);
  m_rowLayout->setSpacing(4);
  m_layout->addWidget(m_rowBox);

  m_more = new PlainTextButton(QString(), 11, 0.55, QMargins(6, 2, 6, 2), this);
  m_more->setObjectName(QStringLiteral("moreButton"));
  connect(m_more, &QAbstractButton::clicked, this, [this] {
    m_showAll = true;
    rebuild();
  });
  m_layout->addWidget(m_more);

  m_addBox = new QWidget(this);
  auto* addLayout = new QVBoxLayout(m_addBox);
  addLayout->setContentsMargins(0, 4, 0, 0);
  // Without a callback the field is told false, the same answer as for a task that was not
  // written.
  m_add = new AddField(QStringLiteral("Neu …"),
                       [this](const QString& text) { return m_onAdd && m_onAdd(text); });
  // A task dropped on the field belongs to the card, not into the field's text.
  m_add->edit()->setAcceptDrops(false);
  addLayout->addWidget(m_add);
  m_layout->addWidget(m_addBox);

  m_doneBox = new QWidget(this);
  auto* doneLayout = new QVBoxLayout(m_doneBox);
  doneLayout->setContentsMargins(0, 2, 0, 0);
  m_done = new DoneDisclosure({}, [this](const BoardItem& item) {
    if (m_onToggle) m_onToggle(item);
  });
  doneLayout->addWidget(m_done);
  m_layout->addWidget(m_doneBox);

  restyle();
  connect(Theme::changes(), &ThemeChanges::changed, this, &PileContent::restyle);
  rebuild();
}

void PileContent::setPile(const Pile& pile, const WidgetInstance& widget, bool fixedHeight) {
  // Equal input returns before any row is touched, so repeated calls with the same pile cost a
  // comparison and no layout work.
  if (pile == m_pile && widget == m_widget && fixedHeight == m_fixed) return;
  m_pile = pile;
  m_widget = widget;
  m_fixed = fixedHeight;
  rebuild();
}

std::optional<qint64> PileContent::limit(const WidgetInstance& widget) {
  const QString raw = widget.options.value(QStringLiteral("rows"), QStringLiteral("5"));
  if (raw == QLatin1String("all")) return std::nullopt;
  return wholeNumber(raw);
}

QList<BoardItem> PileContent::visible() const {
  // With 8 open tasks and a limit of 5, the first 5 are returned and rebuild offers "3 weitere"; a
  // limit of 20 is cut to 8. The clamping is done in 64 bits, so the cast to qsizetype only sees a
  // number between 0 and the list's size. A card of fixed height ignores the limit and gets a row
  // for each open task.
  const std::optional<qint64> n = limit(m_widget);
  // A negative count, only possible in a hand-edited layout, shows no row, as 0 does.
  if (n && !m_showAll && !m_fixed)
    return m_pile.open.mid(
        0, qsizetype(std::max<qint64>(0, std::min<qint64>(*n, m_pile.open.size()))));
  return m_pile.open;
}

void PileContent::rebuild() {
  const QList<BoardItem> shown = visible();
  m_placeholder->setText(m_pile.placeholder);
  m_placeholder->setVisible(m_pile.open.isEmpty());
  m_rowBox->setVisible(!m_pile.open.isEmpty());

  // Rows of unchanged tasks stay (their hover state with them); the others are made anew.
  QList<TaskRow*> rows;
  // Matched rows are taken out of this copy, so two equal tasks get two separate rows, and what is
  // left at the end are the rows whose task is gone.
  QList<TaskRow*> old = m_rows;
  for (const BoardItem& item : shown) {
    TaskRow* row = nullptr;
    for (qsizetype i = 0; i < old.size(); ++i) {
      if (old.at(i)->item() == item) {
        row = old.takeAt(i);
        break;
      }
    }
    if (!row)
      row = new TaskRow(
          item,
          [this](const BoardItem& ticked) {
            if (m_onToggle) m_onToggle(ticked);
          },
          m_rowBox);
    rows.append(row);
  }
  for (TaskRow* gone : old) {
    m_rowLayout->removeWidget(gone);
    gone->hide();
    // The row's own callback may still be running when its tick leads to this rebuild, so deletion
    // waits for the event loop; hiding takes the row off the screen until then.
    gone->deleteLater();
  }
  for (qsizetype i = 0; i < rows.size(); ++i) {
    // A kept row may have a new position, so each row is taken out and put back at its index in
    // the list. For a row just made, the removal does nothing.
    m_rowLayout->removeWidget(rows.at(i));
    m_rowLayout->insertWidget(int(i), rows.at(i));
    rows.at(i)->show();
  }
  m_rows = rows;

  const qsizetype hidden = m_pile.open.size() - shown.size();
  m_more->setText(QString::number(hidden) + QStringLiteral(" weitere"));
  m_more->setVisible(hidden > 0);
  m_more->updateGeometry();

  m_addBox->setVisible(m_widget.flag(QStringLiteral("add"), true));
  const bool done = m_widget.flag(QStringLiteral("done"), true) && !m_pile.completed.isEmpty();
  m_done->setItems(m_pile.completed);
  m_doneBox->setVisible(done);
  updateGeometry();
}

void PileContent::restyle() {
  // Runs again on each theme change, because the label keeps the font and ink it was given instead
  // of looking them up when it paints.
  m_placeholder->setFont(Font::adhd(12));
  RowLook::setInk(m_placeholder, 0.3);
}
