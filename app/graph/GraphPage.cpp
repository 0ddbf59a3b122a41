/*
 * Puts a graph canvas under a set of floating controls and keeps them in step with the model, the
 * settings store, the theme and the stored preferences. Changes arrive as signals: restyle renews
 * colours and the count text, and layoutOverlays is the one place that positions the widgets, also
 * on each frame of the panel's fade. The panel's open state is written to the preference first and
 * then followed by showPanel. A focus request waits in the application state until the page is
 * visible, is taken once, and moves the camera after a delay.
 */
#include "app/graph/GraphPage.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include "app/graph/GraphActions.h"
#include "app/graph/GraphIconButton.h"
#include "app/graph/GraphSettingsPanel.h"
#include "app/graph/GraphSettingsStore.h"
#include "app/graph/GraphShadow.h"
#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "platform/UserDefaults.h"

namespace {

constexpr int margin = 16;
constexpr int panelSlide = 10;  // points the panel moves while it fades in

}  // namespace

GraphPage::GraphPage(AppState& appState, GraphModel* model, QWidget* parent,
                     GraphCanvas::Options canvasOptions)
    : QWidget(parent),
      m_appState(appState),
      m_defaults(GraphCanvas::defaultsOf(canvasOptions)),
      m_model(model) {
  m_model->setParent(this);
  AppState* state = &appState;
  // The options are moved away here; m_defaults was already obtained from them in the initialiser
  // list, and that order must stay.
  m_canvas = new GraphCanvas(
      appState, *m_model, [state](const GraphNode& node) { GraphActions::open(node, *state); },
      false, std::move(canvasOptions), this);

  m_title = new QLabel(QStringLiteral("Graph"), this);
  m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_title->setFont(Font::adhd(22, QFont::Bold));
  m_count = new QLabel(this);
  m_count->setFont(Font::adhd(11, QFont::Normal));
  m_count->setTextFormat(Qt::PlainText);

  m_gear = new GraphIconButton(QStringLiteral("gearshape"), QStringLiteral("Graph-Einstellungen"),
                               false, this);
  m_zoomOut =
      new GraphIconButton(QStringLiteral("minus"), QStringLiteral("Verkleinern"), false, this);
  m_zoomIn = new GraphIconButton(QStringLiteral("plus"), QStringLiteral("Vergrößern"), false, this);
  m_fit = new GraphIconButton(QStringLiteral("arrow.up.left.and.down.right.magnifyingglass"),
                              QStringLiteral("Einpassen"), false, this);
  connect(m_gear, &QAbstractButton::clicked, this, [this] { setPanelOpen(!isPanelOpen()); });
  // The two factors are reciprocal (0.8 * 1.25 = 1), so one press of each returns to the same
  // scale unless a zoom limit was hit.
  connect(m_zoomOut, &QAbstractButton::clicked, this, [this] { zoom(0.8); });
  connect(m_zoomIn, &QAbstractButton::clicked, this, [this] { zoom(1.25); });
  connect(m_fit, &QAbstractButton::clicked, this, [this] { m_model->fit(false); });

  GraphSettingsStore& store = m_model->store();
  GraphSettingsStore* storePtr = &store;
  m_panelHost = new GraphShadowHost(12, 12, 4, 0.15, this);
  m_panel = new GraphSettingsPanel(
      store, false, m_defaults, [this] { m_model->restart(); },
      [storePtr] { storePtr->setGlobal(GraphSettings::defaultGlobal()); }, 1, m_panelHost);
  static_cast<GraphShadowHost*>(m_panelHost)->setChild(m_panel);
  connect(m_panel, &GraphSettingsPanel::heightChanged, this, [this] { layoutOverlays(); });

  connect(m_model, &GraphModel::graphChanged, this, [this] { restyle(); });
  connect(&store, &GraphSettingsStore::globalChanged, this, [this] { restyle(); });
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] { restyle(); });
  // A hidden page leaves the request in place, and showEvent picks it up later.
  connect(&appState, &AppState::graphFocusIdChanged, this, [this] {
    if (isVisible()) applyFocus();
  });
  // The panel's state is one preference for every graph page: another page's gear, or the
  // preference set from elsewhere, opens and closes it here as well.
  connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
    if (key == panelOpenKey && isPanelOpen() != m_panelOpen) showPanel(isPanelOpen(), true);
  });

  // These calls touch the title, count, buttons, canvas and panel host, so they come after all of
  // them exist. The stored state is taken over without a fade.
  showPanel(isPanelOpen(), false);
  restyle();
  layoutOverlays();
}

GraphPage::~GraphPage() = default;

QString GraphPage::countText(qsizetype nodes, qsizetype edges) {
  return QStringLiteral("%1 Punkte · %2 Verbindungen").arg(nodes).arg(edges);
}

bool GraphPage::isPanelOpen() const { return m_defaults.boolValue(panelOpenKey).value_or(false); }

// Writing the preference may already have run showPanel through the change signal. The comparison
// with m_panelOpen then prevents a second start, and still opens the panel if no signal came.
void GraphPage::setPanelOpen(bool open) {
  m_defaults.setValue(panelOpenKey, open);
  if (m_panelOpen != open) showPanel(open, true);
}

void GraphPage::showPanel(bool open, bool animated) {
  m_panelOpen = open;
  if (m_panelAnimation) m_panelAnimation->stop();
  auto* host = static_cast<GraphShadowHost*>(m_panelHost);
  // One step of the fade: visibility, shadow, opacity and position follow the same fraction. The
  // opacity effect is created on the first step below 1 and reused until the panel is fully shown,
  // when setting a null effect deletes it.
  const auto apply = [this, host](double shown) {
    m_panelShown = shown;
    host->setVisible(shown > 0);
    host->setFade(shown);
    if (shown < 1) {
      auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_panel->graphicsEffect());
      if (!effect) {
        effect = new QGraphicsOpacityEffect(m_panel);
        m_panel->setGraphicsEffect(effect);
      }
      effect->setOpacity(shown);
    } else {
      m_panel->setGraphicsEffect(nullptr);  // no offscreen pass once it stands still
    }
    layoutOverlays();
  };
  // A page that is not on screen has nothing to animate, so the end state is set at once.
  if (!animated || !isVisible()) {
    apply(open ? 1 : 0);
    return;
  }
  auto* animation = new QVariantAnimation(this);
  // Starts from where the last animation stopped: a panel closing at 0.6 that is opened again runs
  // from 0.6 to 1, without a jump.
  animation->setStartValue(m_panelShown);
  animation->setEndValue(open ? 1.0 : 0.0);
  animation->setDuration(150);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [apply](const QVariant& v) { apply(v.toDouble()); });
  m_panelAnimation = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void GraphPage::zoom(double factor) {
  const QSizeF view = m_model->viewSize();
  m_model->zoom(factor, QPointF(view.width() * 0.5, view.height() * 0.5));
}

void GraphPage::restyle() {
  // White text is used only where the universe is on and the theme is dark; a light theme keeps
  // the normal ink even with the setting on.
  const bool universe =
      !m_model->isLocal() && m_model->settings().universe && !Theme::palette().isLight;
  QPalette titlePalette = m_title->palette();
  titlePalette.setColor(QPalette::WindowText, universe ? QColor(Qt::white) : Theme::inkNS(0.92));
  m_title->setPalette(titlePalette);
  QPalette countPalette = m_count->palette();
  countPalette.setColor(QPalette::WindowText,
                        universe ? QColor::fromRgbF(1, 1, 1, 0.55f) : Theme::inkNS(0.55));
  m_count->setPalette(countPalette);
  m_count->setText(countText(m_model->graph().nodes.size(), m_model->graph().edges.size()));
  m_count->adjustSize();
  update();
  layoutOverlays();
}

void GraphPage::layoutOverlays() {
  m_canvas->setGeometry(rect());
  m_title->adjustSize();
  m_title->move(24, 20);

  // Top right: the count line and the gear, the panel right-aligned below them.
  const int right = width() - margin;
  // The gear goes first because the count line is placed to the left of its x position, and both
  // follow the right edge.
  m_gear->move(right - m_gear->width(), margin);
  m_count->adjustSize();
  m_count->move(m_gear->x() - 6 - m_count->width(),
                margin + (m_gear->height() - m_count->height()) / 2);
  auto* host = static_cast<GraphShadowHost*>(m_panelHost);
  const QMargins shadow = host->margins();
  // At 0 shown the panel sits 10 points higher and slides down as it appears; at 0.5 it is 5
  // points higher.
  const int panelTop = margin + m_gear->height() + 8 - int((1 - m_panelShown) * panelSlide);
  // The host is larger than the panel by the shadow's margins. Taking them off aligns the panel
  // itself, and not its shadow, with the gear's right edge.
  host->move(right - m_panel->width() - shadow.left(), panelTop - shadow.top());
  host->raise();

  // Bottom left: the camera buttons.
  const int bottom = height() - margin;
  int x = margin;
  for (GraphIconButton* b : {m_zoomOut, m_zoomIn, m_fit}) {
    b->move(x, bottom - b->height());
    x += b->width() + 4;
  }
  m_title->raise();
}

void GraphPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutOverlays();
}

void GraphPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutOverlays();
  applyFocus();
}

void GraphPage::paintEvent(QPaintEvent*) {
  // The canvas is transparent where the universe is off: the page shows the window's
  // background beneath it.
}

// Takes the request by clearing it, so it is served once. If clearing it signals back into this
// method, the nested call finds no id and returns.
void GraphPage::applyFocus() {
  const std::optional<QString> id = m_appState.graphFocusId();
  if (!id) return;
  m_model->setFocusId(id);
  m_appState.setGraphFocusId(std::nullopt);
  // The model is the timer's context: a page that has gone never touches a dead model.
  const QString target = *id;
  GraphModel* model = m_model;
  // The id is looked up only when the timer fires; if the node has left the layout by then, center
  // does nothing.
  QTimer::singleShot(600, model, [model, target] { model->center(target); });
}
