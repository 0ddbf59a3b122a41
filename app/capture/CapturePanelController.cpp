#include "app/capture/CapturePanelController.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/capture/CaptureView.h"
#include "app/state/AppServices.h"
#include "platform/WindowActivation.h"

// ---- CapturePanel ---------------------------------------------------------------------------

CapturePanel::CapturePanel(QWidget* content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("capturePanel"));
  setWindowTitle(QStringLiteral("Schnellerfassung"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The panel is always exactly its content's size: it grows with the card or a longer
  // entry and shrinks again when they go. A window manager keeps a grown size of a window
  // that merely allows a smaller one, so the size is fixed, not just a minimum.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(content);
}

void CapturePanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Another window took the focus: the panel goes (after the event, not inside it).
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
    QTimer::singleShot(0, this, [this] {
      if (isVisible() && !isActiveWindow()) emit deactivated();
    });
}

// ---- CapturePanelController ----------------------------------------------------------------

CapturePanelController::CapturePanelController(AppServices& services, QObject* parent)
    : QObject(parent), m_services(services) {}

CapturePanelController::~CapturePanelController() { delete m_panel.data(); }

bool CapturePanelController::isVisible() const { return m_panel && m_panel->isVisible(); }

void CapturePanelController::toggle(quint32 userTime) {
  if (isVisible())
    hide();
  else
    show(userTime);
}

void CapturePanelController::build() {
  m_view = new CaptureView(m_services, prefill ? prefill->text : QString(), nullptr, clock);
  m_panel = new CapturePanel(m_view);
  QPointer<CapturePanelController> self = this;
  connect(m_view, &CaptureView::done, this, [self] {
    if (self) self->hide();
  });
  connect(m_view, &CaptureView::contentSizeChanged, this,
          &CapturePanelController::contentSizeChanged);
  connect(m_panel, &CapturePanel::deactivated, this, [self] {
    if (self) self->hide();
  });
  connect(this, &CapturePanelController::panelShown, m_view, &CaptureView::focusSoon);
}

void CapturePanelController::resetPanel() {
  delete m_panel.data();
  m_panel = nullptr;
  m_view = nullptr;
}

void CapturePanelController::show(quint32 userTime) {
  if (!m_panel) build();
  // The card may show a note that the main window edits: that text goes to disk first.
  m_services.appState().flushEditors();
  m_view->refresh();
  m_panel->adjustSize();
  centre();
  WindowActivation::setUserTime(m_panel, userTime);
  m_panel->show();
  m_panel->raise();
  m_panel->activateWindow();
  WindowActivation::setOnAllWorkspaces(m_panel);
  emit panelShown();
}

void CapturePanelController::hide() {
  if (!m_panel) return;
  // The card's typing reaches the file, and from there every other editor of the day.
  if (m_view) m_view->flushPad();
  m_panel->hide();
}

void CapturePanelController::contentSizeChanged(QSize size) {
  if (!m_panel || size.width() <= 0 || size.height() <= 0) return;
  // The panel's layout fixes it to its content's size; settle that now, so the centring
  // sees the new size.
  m_panel->layout()->activate();
  centre();
}

void CapturePanelController::centre() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen || !m_panel) return;
  const QRect area = screen->availableGeometry();
  const QSize size = m_panel->size();
  m_panel->move(area.x() + qRound((area.width() - size.width()) / 2.0),
                area.y() + qRound((area.height() - size.height()) / 2.0));
}
