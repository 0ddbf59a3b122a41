/*
 * Hosts a graph canvas and the model it draws, both made by replaceable factories. reload() builds
 * the pair for the current mode, and appear() feeds the model whenever the card is shown. In
 * between, changes of the recent notes setting re-centre a local graph. The canvas refers to the
 * model, so it has to be deleted first wherever both go.
 */
#include "app/widgets/GraphWidget.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include "app/graph/GraphModel.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/settings/SettingKeys.h"
#include "app/state/AppState.h"
#include "platform/UserDefaults.h"

// Empty until assigned. Assign it before cards are built, since reload() returns early while the
// mode is unchanged.
GraphWidget::CanvasFactory& GraphWidget::canvasFactory() {
  static CanvasFactory factory;
  return factory;
}

GraphWidget::ModelFactory& GraphWidget::modelFactory() {
  static ModelFactory factory = [](bool isLocal) { return std::make_unique<GraphModel>(isLocal); };
  return factory;
}

GraphWidget::GraphWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent)
    : WidgetView(std::move(env), widget, parent) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  setMinimumHeight(60);
  if (UserDefaults* d = this->env().defaults)
    connect(d, &UserDefaults::changed, this, [this](const QString& key) {
      if (key == SettingKeys::recentNotes) recentChanged();
    });
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  reload();
}

GraphWidget::~GraphWidget() {
  // As a child widget the canvas would otherwise live until the base class destructor, which runs
  // after the m_model member is gone.
  delete m_canvas.data();  // before the model it draws
}

bool GraphWidget::local() const {
  return option(QStringLiteral("mode"), QStringLiteral("local")) == QLatin1String("local");
}

std::optional<QString> GraphWidget::firstRecent() const {
  if (!env().state) return std::nullopt;
  const QStringList ids = env().state->recentNotes();
  if (ids.isEmpty()) return std::nullopt;
  return ids.first();
}

void GraphWidget::reload() {
  const bool isLocal = local();
  // m_builtLocal is unset at first, so the first call builds in either mode.
  if (m_builtLocal == isLocal) return;
  m_builtLocal = isLocal;
  delete m_canvas.data();
  m_model.reset();
  if (!canvasFactory() || !env().state) {
    update();
    return;
  }
  m_model = modelFactory()(isLocal);
  m_canvas = canvasFactory()(*m_model, *env().state, this);
  if (m_canvas) m_column->addWidget(m_canvas);
  // A hidden card skips this; showEvent() does the first refresh instead.
  if (isVisible()) appear();
}

void GraphWidget::appear() {
  if (!m_model || !env().state) return;
  m_lastRecent = firstRecent();
  if (m_model->isLocal()) m_model->setCenterId(m_lastRecent);
  m_model->refresh(*env().state);
}

void GraphWidget::recentChanged() {
  const auto first = firstRecent();
  // The setting also changes when only later entries move; the same first note needs no refresh.
  if (first == m_lastRecent) return;
  m_lastRecent = first;
  if (!m_model || !m_model->isLocal() || !env().state) return;
  m_model->setCenterId(first);
  m_model->refresh(*env().state);
}

void GraphWidget::showEvent(QShowEvent* event) {
  WidgetView::showEvent(event);
  appear();
}

void GraphWidget::resizeEvent(QResizeEvent* event) {
  WidgetView::resizeEvent(event);
  if (m_canvas) {
    QPainterPath path;
    path.addRoundedRect(QRectF(m_canvas->rect()), 8, 8);
    // A mask cuts the corners off the child itself; painting in this widget could not, as children
    // are drawn on top of their parent.
    m_canvas->setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
}

void GraphWidget::paintEvent(QPaintEvent*) {
  if (m_canvas) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  Icons::paint(p, Icons::glyphRect(c, 28), WidgetKinds::symbol(WidgetKind::graph),
               Theme::inkNS(0.3));
}
