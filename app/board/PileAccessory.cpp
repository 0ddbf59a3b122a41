/*
 * Paints the due pill and decides which parts of a pile card's header accessory are visible.
 * PileAccessory::setPile passes the open count to the badge and the due date to the pill, and
 * hides the whole accessory when there is neither. The pill stores the date but works out text and
 * lateness from the clock on each call, so its size and colour follow the day whenever it is
 * measured or painted.
 */
#include "app/board/PileAccessory.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/look/Controls.h"
#include "app/look/Theme.h"
#include "core/notes/NoteProperties.h"
#include "core/text/Dates.h"

DuePill::DuePill(Clock now, QWidget* parent) : QWidget(parent), m_now(std::move(now)) {
  setObjectName(QStringLiteral("duePill"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

QDateTime DuePill::now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }

QString DuePill::text() const {
  if (!m_due.isValid()) return {};
  return QStringLiteral("fällig ") + NoteProperties::shortDate(m_due.date(), now().date());
}

// The limit is the start of today, so a pile due today at 00:00 is not late yet, while one due
// yesterday at 23:59 is.
bool DuePill::overdue() const { return m_due.isValid() && m_due < Dates::startOfDay(now()); }

QFont DuePill::pillFont() const {
  return Font::adhd(10.5, overdue() ? QFont::DemiBold : QFont::Medium);
}

void DuePill::setDue(const QDateTime& due) {
  m_due = due;
  m_shownText = text();
  updateGeometry();
  update();
}

QSize DuePill::sizeHint() const {
  const QFontMetricsF fm(pillFont());
  // The extra 14 and 4 pixels are the 7 at each side and the 2 above and below that paintEvent
  // takes off again around the text.
  return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 14,
               int(std::ceil(fm.height())) + 4);
}

void DuePill::paintEvent(QPaintEvent*) {
  const QString shown = text();
  const bool late = overdue();
  // A new day may change the text's width: the layout is asked again for the next frame.
  if (shown != m_shownText) {
    m_shownText = shown;
    updateGeometry();
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  QColor fill = late ? Theme::palette().accentNS : Theme::inkNS(0.06);
  if (late) fill.setAlphaF(0.12f);
  QPainterPath capsule;
  capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
  p.fillPath(capsule, fill);
  p.setFont(pillFont());
  p.setPen(late ? Theme::palette().accentNS : Theme::inkNS(0.55));
  p.drawText(r.adjusted(7, 2, -7, -2), Qt::AlignCenter | Qt::TextSingleLine, shown);
}

PileAccessory::PileAccessory(Clock now, QWidget* parent) : QWidget(parent), m_now(std::move(now)) {
  setObjectName(QStringLiteral("pileAccessory"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  m_badge = new CountBadge(0, false, this);
  m_pill = new DuePill(m_now, this);
  row->addWidget(m_badge);
  row->addWidget(m_pill);
  setPile(std::nullopt);
}

void PileAccessory::setPile(const std::optional<Pile>& pile) {
  const qint64 open = pile ? pile->open.size() : 0;
  m_badge->setCount(open);
  m_badge->setVisible(open > 0);
  if (pile && pile->due) {
    m_pill->setDue(*pile->due);
    m_pill->show();
  } else {
    m_pill->hide();
  }
  setVisible(pile && (open > 0 || pile->due));
}
