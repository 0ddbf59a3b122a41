/*
 * Shows the application state's status message and takes it away again. A change signal leads to
 * follow(), which keeps the first line in m_text, has elide() fit it to the label and starts the
 * timer; the timer and the close button both end in dismiss(). The event filter on the label
 * repeats elide() when its width or font changes, working from m_text and not from the label, so a
 * widened line gets its cut words back.
 */
#include "app/shell/StatusLine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "app/look/Theme.h"
#include "app/state/AppState.h"

StatusLine::StatusLine(AppState& state, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_label(new QLabel(this)),
      m_close(new QToolButton(this)),
      m_timer(new QTimer(this)) {
  setObjectName(QStringLiteral("statusLine"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 6, 8, 6);
  row->setSpacing(8);
  m_label->setTextFormat(Qt::PlainText);
  m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The label's own width hint must not count: a long message could otherwise widen the window,
  // and each shortened text would change the layout that decided its length.
  m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_label->setFont(Font::adhd(13));
  m_close->setText(QStringLiteral("×"));
  m_close->setAutoRaise(true);
  m_close->setToolTip(QStringLiteral("Schließen"));
  m_close->setAccessibleName(QStringLiteral("Meldung schließen"));
  m_label->installEventFilter(this);
  row->addWidget(m_label, 1);
  row->addWidget(m_close);
  m_timer->setSingleShot(true);
  m_timer->setInterval(visibleMs);
  connect(m_timer, &QTimer::timeout, this, &StatusLine::dismiss);
  connect(m_close, &QToolButton::clicked, this, &StatusLine::dismiss);
  connect(&m_state, &AppState::statusMessageChanged, this, &StatusLine::follow);
  connect(Theme::changes(), &ThemeChanges::changed, this, &StatusLine::restyle);
  restyle();
  // A message set before this widget existed sends no further signal, so it is picked up here.
  follow();
}

QString StatusLine::shownText() const { return m_label->text(); }

void StatusLine::follow() {
  const auto& message = m_state.statusMessage();
  if (!message || message->isEmpty()) {
    m_timer->stop();
    hide();
    return;
  }
  // Only the first line: the status line is one line.
  m_text = message->section(u'\n', 0, 0);
  // As rich text, so that the message's own "&" or "<" show as written.
  m_label->setToolTip(Qt::convertFromPlainText(*message, Qt::WhiteSpaceNormal));
  elide();
  show();
  // Starting a running timer begins its interval anew: a message that replaces another after 5 s
  // still gets its full 8 s.
  m_timer->start();
}

void StatusLine::elide() {
  const QString shown =
      m_label->fontMetrics().elidedText(m_text, Qt::ElideRight, m_label->contentsRect().width());
  if (shown != m_label->text()) m_label->setText(shown);
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_label &&
      (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
    elide();
  return QWidget::eventFilter(watched, event);
}

void StatusLine::dismiss() {
  m_timer->stop();
  hide();
  // If the state signals this change, follow() runs again and only repeats the stop and the hide.
  m_state.setStatusMessage(std::nullopt);
}

void StatusLine::restyle() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Theme::inkNS(0.85));
  p.setColor(QPalette::ButtonText, Theme::inkNS(0.55));
  setPalette(p);
  update();
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::composite(Theme::contentBackground(), Theme::inkNS(0.06)));
  painter.fillRect(QRect(0, 0, width(), 1), Theme::inkNS(0.08));
}
