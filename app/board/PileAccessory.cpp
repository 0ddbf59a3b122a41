#include "app/board/PileAccessory.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/look/Controls.h"
#include "app/look/Theme.h"
#include "core/notes/NoteProperties.h"
#include "core/text/Dates.h"

DuePill::DuePill(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("duePill"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

QFont DuePill::pillFont() const {
  return Font::adhd(10.5, m_overdue ? QFont::DemiBold : QFont::Medium);
}

void DuePill::setDue(const QDateTime& due, const QDateTime& now) {
  m_text = QStringLiteral("fällig ") + NoteProperties::shortDate(due.date(), now.date());
  m_overdue = due < Dates::startOfDay(now);
  updateGeometry();
  update();
}

QSize DuePill::sizeHint() const {
  const QFontMetricsF fm(pillFont());
  return QSize(int(std::ceil(fm.horizontalAdvance(m_text))) + 14, int(std::ceil(fm.height())) + 4);
}

void DuePill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  QColor fill = m_overdue ? Theme::palette().accentNS : Theme::inkNS(0.06);
  if (m_overdue) fill.setAlphaF(0.12f);
  QPainterPath capsule;
  capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
  p.fillPath(capsule, fill);
  p.setFont(pillFont());
  p.setPen(m_overdue ? Theme::palette().accentNS : Theme::inkNS(0.55));
  p.drawText(r.adjusted(7, 2, -7, -2), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

PileAccessory::PileAccessory(Clock now, QWidget* parent) : QWidget(parent), m_now(std::move(now)) {
  setObjectName(QStringLiteral("pileAccessory"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  m_badge = new CountBadge(0, false, this);
  m_pill = new DuePill(this);
  row->addWidget(m_badge);
  row->addWidget(m_pill);
  setPile(std::nullopt);
}

void PileAccessory::setPile(const std::optional<Pile>& pile) {
  const qint64 open = pile ? pile->open.size() : 0;
  m_badge->setCount(open);
  m_badge->setVisible(open > 0);
  if (pile && pile->due) {
    m_pill->setDue(*pile->due, m_now ? m_now() : QDateTime::currentDateTime());
    m_pill->show();
  } else {
    m_pill->hide();
  }
  setVisible(pile && (open > 0 || pile->due));
}
