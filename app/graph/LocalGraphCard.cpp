/*
 * Lays out, animates and paints a floating card with the graph around one file's note. All
 * geometry hangs on m_cardHeight: sizeHint() and cardRect() derive the widget and the card from
 * it, and layoutParts() places the children inside cardRect(). Opening the panel animates that
 * height through setCardHeight(), which resizes and lays out at each step. A new index leads to
 * recentre(), which touches the model only when the file's note has another id.
 */
#include "app/graph/LocalGraphCard.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "app/graph/GraphActions.h"
#include "app/graph/GraphIconButton.h"
#include "app/graph/GraphSettingsPanel.h"
#include "app/graph/GraphSettingsStore.h"
#include "app/graph/GraphShadow.h"
#include "app/look/Theme.h"
#include "app/state/AppState.h"

namespace {

constexpr double cardRadius = 14;
constexpr int headerHeight = 36;  // 6 + the 24-point buttons + 6
constexpr double panelScale = 0.92;

QPainterPath roundedPath(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

}  // namespace

LocalGraphCard::LocalGraphCard(AppState& appState, const QString& filePath,
                               std::function<void()> onClose, QWidget* parent, GraphModel* model,
                               GraphCanvas::Options canvasOptions)
    : QWidget(parent),
      m_appState(appState),
      m_defaults(GraphCanvas::defaultsOf(canvasOptions)),
      m_filePath(filePath),
      m_onClose(std::move(onClose)),
      m_model(model ? model : new GraphModel(true)) {
  setAttribute(Qt::WA_TranslucentBackground);
  m_model->setParent(this);
  // The centre is known before the canvas first refreshes the model.
  m_model->setCenterId(centerId());

  m_clip = new QWidget(this);
  m_clip->setAttribute(Qt::WA_TranslucentBackground);
  auto* title = new QLabel(QStringLiteral("Lokaler Graph"), m_clip);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(Font::adhd(12, QFont::DemiBold));
  title->move(10, (headerHeight - title->sizeHint().height()) / 2);
  title->adjustSize();
  const auto restyleTitle = [title] {
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, Theme::inkNS(0.55));
    title->setPalette(p);
  };
  restyleTitle();
  connect(Theme::changes(), &ThemeChanges::changed, this, [this, restyleTitle] {
    restyleTitle();
    update();
  });

  m_settingsButton = new GraphIconButton(QStringLiteral("slider.horizontal.3"),
                                         QStringLiteral("Einstellungen"), true, m_clip);
  m_bigGraphButton = new GraphIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                         QStringLiteral("Im großen Graph öffnen"), true, m_clip);
  m_closeButton =
      new GraphIconButton(QStringLiteral("xmark"), QStringLiteral("Schließen"), true, m_clip);
  connect(m_settingsButton, &QAbstractButton::clicked, this,
          [this] { setPanelOpen(!m_panelOpen); });
  connect(m_bigGraphButton, &QAbstractButton::clicked, this, [this] { openBigGraph(); });
  connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
    if (m_onClose) m_onClose();
  });

  AppState* state = &appState;
  m_canvas = new GraphCanvas(
      appState, *m_model, [state](const GraphNode& node) { GraphActions::open(node, *state); },
      true, std::move(canvasOptions), m_clip);

  GraphSettingsStore* store = &m_model->store();
  m_panelHost = new GraphShadowHost(12 * panelScale, 12 * panelScale, 4 * panelScale, 0.15, m_clip);
  m_panel = new GraphSettingsPanel(
      *store, true, m_defaults, [this] { m_model->restart(); },
      [store] { store->setLocal(GraphSettings::defaultLocal()); }, panelScale, m_panelHost);
  m_panelHost->setChild(m_panel);
  // A child that is not hidden explicitly would appear together with the card, while m_panelOpen
  // starts out false.
  m_panelHost->hide();
  connect(m_panel, &GraphSettingsPanel::heightChanged, this, [this] { layoutParts(); });

  // Every new index may give the file's note another id.
  connect(&appState, &AppState::indexVersionChanged, this, [this] { recentre(); });

  setFixedSize(sizeHint());
  // A hidden widget gets its resize event only when it is shown, so the first layout is done
  // directly.
  layoutParts();
}

LocalGraphCard::~LocalGraphCard() = default;

QWidget* LocalGraphCard::make(AppState& appState, const QString& filePath,
                              std::function<void()> onClose) {
  return new LocalGraphCard(appState, filePath, std::move(onClose));
}

// These match the 14 and 5 given to GraphShadow::paint() in paintEvent(): 14 at the sides, 14 - 5
// = 9 above, 14 + 5 = 19 below. Change them together.
QMargins LocalGraphCard::shadowMargins() { return {14, 9, 14, 19}; }

QSize LocalGraphCard::sizeHint() const {
  const QMargins m = shadowMargins();
  // Rounded up, while cardRect() rounds to the nearest, so the card never outgrows the widget: at
  // a height of 371.3 the widget is 372 + 28 = 400 high and the card 371.
  return {cardWidth + m.left() + m.right(), int(std::ceil(m_cardHeight)) + m.top() + m.bottom()};
}

QRect LocalGraphCard::cardRect() const {
  const QMargins m = shadowMargins();
  return {m.left(), m.top(), cardWidth, int(std::lround(m_cardHeight))};
}

std::optional<QString> LocalGraphCard::centerId() const {
  if (const std::optional<IndexedNote> note = m_appState.index().note(m_filePath))
    return note->source.id;
  return std::nullopt;
}

void LocalGraphCard::recentre() {
  const std::optional<QString> id = centerId();
  if (id == m_model->centerId()) return;
  m_model->setCenterId(id);
  // While hidden, the card only hands the new id to the model and skips the refresh.
  if (isVisible()) m_model->refresh(m_appState);
}

void LocalGraphCard::openBigGraph() {
  // The focus id is in place before the selection changes, so whatever reacts to the switch finds
  // it; it is empty when the file is not indexed.
  m_appState.setGraphFocusId(centerId());
  m_appState.setLastSelection(QStringLiteral("graph"));
}

void LocalGraphCard::setPanelOpen(bool open) {
  if (open == m_panelOpen) return;
  m_panelOpen = open;
  m_panelHost->setVisible(open);
  // Animations delete themselves when stopped, and the QPointer then turns null. The next one
  // starts from the current m_cardHeight, so closing in the middle of opening, say at 400, runs
  // from 400 down to 320 without a jump.
  if (m_heightAnimation) m_heightAnimation->stop();
  const double target = open ? openHeight : closedHeight;
  if (!isVisible()) {
    setCardHeight(target);
    return;
  }
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(m_cardHeight);
  animation->setEndValue(target);
  animation->setDuration(150);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setCardHeight(v.toDouble()); });
  m_heightAnimation = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LocalGraphCard::setCardHeight(double height) {
  m_cardHeight = height;
  // Fixed, so a host's layout grows and shrinks with the card.
  setFixedSize(sizeHint());
  updateGeometry();
  // Needed besides resizeEvent(), since a step can change the card without resizing the widget:
  // from 371.3 to 371.8 the widget keeps its height, but cardRect() grows from 371 to 372.
  layoutParts();
}

void LocalGraphCard::layoutParts() {
  const QRect card = cardRect();
  m_clip->setGeometry(card);
  // Placed from right to left, starting 10 points inside the edge with gaps of 4: buttons 24 wide
  // land at x = 346, 318 and 290.
  int x = card.width() - 10;
  for (GraphIconButton* b : {m_closeButton, m_bigGraphButton, m_settingsButton}) {
    x -= b->width();
    b->move(x, (headerHeight - b->height()) / 2);
    x -= 4;
  }
  const QRect area(0, headerHeight, card.width(), std::max(0, card.height() - headerHeight));
  m_canvas->setGeometry(area);
  // The graph area's lower corners are the card's.
  QPainterPath shape = roundedPath(
      QRectF(0, -headerHeight, area.width(), card.height()).adjusted(1, 1, -1, -1), cardRadius - 1);
  // The rectangle starts a header's height above the canvas, so its upper corners fall outside and
  // only the lower ones cut the graph; the inset of 1 leaves room for the card's border.
  m_canvas->setClipShape(shape);

  const QMargins shadow = m_panelHost->margins();
  m_panel->setHeightLimit(std::max(0, area.height() - 12));
  // QRect::right() is left + width - 1, hence the + 1. Taking off the shadow margins puts the
  // panel itself, not its shadow, 6 points from the edges.
  m_panelHost->move(area.right() + 1 - 6 - m_panel->width() - shadow.left(),
                    area.top() + 6 - shadow.top());
  m_panelHost->raise();
  update();
}

void LocalGraphCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void LocalGraphCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  recentre();
}

void LocalGraphCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card(cardRect());
  GraphShadow::paint(p, card, cardRadius, 14, 5, 0.14);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::panelBackground());
  p.drawRoundedRect(card, cardRadius, cardRadius);
  p.setPen(QPen(Theme::ink(0.08), 1));
  p.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so the inset of half a point keeps the 1-point border inside the
  // card's edge.
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);
}
