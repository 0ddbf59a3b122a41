/*
 * Lays out the start page's cards on a grid and handles dragging, resizing, dropped tasks and the
 * card menu. Changes in the store, the model or a card's measured height lead to relayout, which
 * syncs the cards' contents when asked to and then calls place for the geometry; until activate
 * has been called it does nothing. The layout combines the stored dashboard, the heights in
 * m_measured and the drag in m_drag, which reaches the store only through commitDrag. Cards are
 * kept by widget id and are hidden, not deleted, when they leave the board.
 */
#include "app/board/StartBoard.h"

#include <QDragEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/board/CardBody.h"
#include "app/board/MainBoardModel.h"
#include "app/board/PileAccessory.h"
#include "app/look/Theme.h"
#include "app/settings/AppSettings.h"
#include "app/settings/SettingKeys.h"
#include "app/state/AppState.h"
#include "app/state/DashboardStore.h"
#include "app/widgets/WidgetChrome.h"

namespace {

constexpr int moveMs = 180;
constexpr int previewMs = 150;

// The empty board's note: where to go on, on a faint rounded panel.
class EmptyState : public QWidget {
 public:
  explicit EmptyState(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("boardEmptyState"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(8);
    m_title = new QLabel(QStringLiteral("Die Startseite ist leer"), this);
    m_text = new QLabel(
        QStringLiteral("Über „Anpassen“ fügst du Kacheln hinzu oder wählst eine Vorlage."), this);
    for (QLabel* l : {m_title, m_text}) {
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(true);
      stack->addWidget(l);
    }
    restyle();
    connect(Theme::changes(), &ThemeChanges::changed, this, [this] { restyle(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, Theme::inkNS(0.04));
  }

 private:
  void restyle() {
    m_title->setFont(Font::adhd(15, QFont::DemiBold));
    m_text->setFont(Font::adhd(13));
    for (auto [label, alpha] : {std::pair{m_title, 0.92}, std::pair{m_text, 0.55}}) {
      QPalette pal = label->palette();
      pal.setColor(QPalette::WindowText, Theme::inkNS(alpha));
      label->setPalette(pal);
    }
  }
  QLabel* m_title;
  QLabel* m_text;
};

// A kind that is not listed here scrolls, so a new kind whose content must not scroll has to be
// added.
bool scrolls(WidgetKind kind) {
  return kind != WidgetKind::graph && kind != WidgetKind::tool && kind != WidgetKind::custom;
}

// A pile card whose pile is not found does get its kind's symbol, since the test is for the pile
// and not for the kind.
std::optional<QString> symbolOf(const WidgetInstance& w, const std::optional<Pile>& pile) {
  if (pile || w.kind == WidgetKind::welcome) return std::nullopt;
  return WidgetKinds::symbol(w.kind);
}

QString titleOf(const WidgetInstance& w, const std::optional<Pile>& pile, const AppState* state) {
  return w.style.title ? *w.style.title : StartBoard::defaultTitle(w, pile, state);
}

}  // namespace

StartBoard::StartBoard(WidgetEnv env, MainBoardModel& model, Options options, QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_model(model), m_options(std::move(options)) {
  setObjectName(QStringLiteral("startBoard"));
  setAcceptDrops(false);
  m_empty = new EmptyState(this);
  m_empty->hide();
  m_previewMotion = new QVariantAnimation(this);
  m_previewMotion->setDuration(previewMs);
  m_previewMotion->setEasingCurve(QEasingCurve::OutCubic);
  // m_preview is the rectangle being painted and m_previewTarget the one it is heading for; the
  // animation changes only the first.
  connect(m_previewMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_preview = v.toRectF();
    update();
  });

  DashboardStore* store = m_env.store;
  // Signals that come before activate have no effect, as relayout returns at once; the first pass
  // in activate then reads the state as it is by that time.
  connect(store, &DashboardStore::dashboardChanged, this, [this] { relayout(); });
  connect(store, &DashboardStore::editingChanged, this, [this] { relayout(); });
  connect(&m_model, &MainBoardModel::pilesChanged, this, [this] { relayout(); });
  connect(&m_model, &MainBoardModel::nowChanged, this, [this] { relayout(); });
  if (m_options.settings)
    connect(m_options.settings, &AppSettings::changed, this, [this](const QString& property) {
      if (property == SettingKeys::greetingName) relayout();
    });
}

void StartBoard::activate() {
  if (m_active) return;
  m_active = true;
  relayout();
}

StartBoard::~StartBoard() {
  // The frames go first: their content calls back into the board while it is torn down.
  for (Card& c : m_cards) delete c.chrome;
  m_cards.clear();
}

const Dashboard& StartBoard::dashboard() const { return m_env.store->dashboard(); }

// Worked out anew from the page settings and the current width on each call, so a resize leaves no
// stale value behind.
BoardMetrics StartBoard::metrics() const {
  return BoardMetrics::of(dashboard().page, qreal(width()));
}

qint64 StartBoard::rows(const WidgetInstance& w) const {
  const auto it = m_measured.constFind(w.id);
  // A card that has not reported a height yet is passed as no value, which the metrics can tell
  // apart from a measured height.
  const std::optional<qreal> m = it == m_measured.cend() ? std::nullopt : std::optional(*it);
  return metrics().rows(WidgetKinds::minRows(w.kind), m, w.rect.h);
}

// With a drag, the dragged card is pinned to its target cell and the other cards are resolved
// along with it; without one, this is the layout of the stored dashboard.
QHash<QString, GridRect> StartBoard::layout(const std::optional<CardDrag>& drag) const {
  const BoardMetrics m = metrics();
  std::optional<BoardGrid::Item> pinned;
  if (drag) pinned = BoardGrid::Item{drag->id, target(*drag)};
  return dashboard().resolvedRects(
      m.columns(), [this](const WidgetInstance& w) { return rows(w); }, pinned);
}

GridRect StartBoard::target(const CardDrag& drag) const {
  const std::optional<WidgetInstance> w = dashboard().widget(drag.id);
  // A minimum of 3 rows stands in when the dragged widget is no longer in the dashboard.
  return metrics().target(drag, w ? WidgetKinds::minRows(w->kind) : 3);
}

std::optional<Pile> StartBoard::pileOf(const WidgetInstance& w) const {
  if (w.kind != WidgetKind::pile || !w.source) return std::nullopt;
  return m_model.pile(*w.source);
}

// A card follows its content only if its autoHeight is set and its kind supports it. During a
// resize it counts as fixed all the same, or its own measuring would compete with the height being
// dragged.
bool StartBoard::fixedOf(const WidgetInstance& w) const {
  const bool sizing = w.autoHeight && WidgetKinds::supportsAutoHeight(w.kind);
  const bool resized = m_drag && m_drag->id == w.id && m_drag->kind == CardDrag::Kind::resize;
  return !sizing || resized;
}

// Settings and account name are optional; without them the fields keep their default values.
WelcomeContent::Input StartBoard::welcomeInput(const WidgetInstance& w) const {
  WelcomeContent::Input in;
  in.now = m_model.now();
  in.openCount = m_model.openCount();
  in.doneCount = m_model.doneCount();
  in.widget = w;
  if (m_options.settings) in.greetingName = m_options.settings->greetingName();
  if (m_options.accountName) in.accountName = m_options.accountName();
  return in;
}

QString StartBoard::defaultTitle(const WidgetInstance& w, const std::optional<Pile>& pile,
                                 const AppState* state) {
  switch (w.kind) {
    case WidgetKind::tool:
    case WidgetKind::custom:
      // Without a source, a state or a matching tool, the card falls through to the title of its
      // kind.
      if (w.source && state)
        if (const std::optional<Tool> tool = state->tool(*w.source)) return tool->name();
      return WidgetKinds::title(w.kind);
    case WidgetKind::pile:
      return pile ? pile->name : QStringLiteral("Haufen");
    default:
      return WidgetKinds::title(w.kind);
  }
}

// Returns the widget's card and builds it on first use. The callbacks capture the id and not the
// card, because an insertion into the QHash can move its entries; for the same reason the returned
// reference must not be kept across another call.
StartBoard::Card& StartBoard::ensureCard(const WidgetInstance& w) {
  auto it = m_cards.find(w.id);
  if (it != m_cards.end()) return *it;
  const QString id = w.id;
  const std::optional<Pile> pile = pileOf(w);
  const bool fixed = fixedOf(w);

  WidgetChrome::Config c;
  c.widget = w;
  c.title = titleOf(w, pile, m_env.state);
  c.defaultTint = pile ? pile->tint : std::nullopt;
  c.symbol = symbolOf(w, pile);
  c.fixedHeight = fixed;
  c.scrolls = scrolls(w.kind);
  c.editing = m_env.store->editing();
  c.dropTargeted = m_dropTarget == id;
  c.onOpen = m_model.openAction(w, pile);
  // This can fire in the middle of a layout pass; relayout then only notes that another pass is
  // needed.
  c.onMeasure = [this, id](qreal h) { measure(id, h); };
  c.onGesture = [this, id](CardDrag::Kind kind, QSizeF t) { gesture(id, kind, t); };
  c.onGestureEnd = [this] { commitDrag(); };
  c.menu = [this, id](QMenu& menu) { fillMenu(id, menu); };
  // The frame does not exist yet while its configuration is being filled, so the painter looks it
  // up by id each time. Until the card is in the hash, it paints with a default WidgetInstance.
  if (w.kind == WidgetKind::welcome)
    c.customBackground = [this, id](QPainter& p, const QRectF& r) {
      const WidgetChrome* chrome = card(id);
      WelcomeBackground::paint(p, r, m_model.now(), chrome ? chrome->widget() : WidgetInstance{});
    };
  c.board = this;

  Card card;
  card.canOpen = bool(c.onOpen);
  card.accessory = new PileAccessory(m_env.now);
  card.accessory->setPile(std::nullopt);
  card.body = new CardBody(m_env, m_model, m_options.terminals);
  card.chrome = new WidgetChrome(m_env, c, card.accessory, card.body, this);
  card.chrome->setObjectName(QStringLiteral("card:") + id);
  card.chrome->setAcceptDrops(true);
  // Drags over a card arrive at its frame, not at the board, which itself accepts no drops;
  // eventFilter handles them here.
  card.chrome->installEventFilter(this);
  // The animation is a child of the frame it moves, so deleting the frame in the destructor takes
  // the animation with it.
  card.motion = new QPropertyAnimation(card.chrome, "geometry", card.chrome);
  card.motion->setDuration(moveMs);
  card.motion->setEasingCurve(QEasingCurve::OutCubic);
  ++m_cardsMade;
  it = m_cards.insert(id, card);
  syncCard(*it, w);
  return *it;
}

void StartBoard::syncCard(Card& card, const WidgetInstance& w) {
  WidgetChrome* chrome = card.chrome;
  const std::optional<Pile> pile = pileOf(w);
  const bool fixed = fixedOf(w);
  chrome->setWidget(w);
  const QString title = titleOf(w, pile, m_env.state);
  if (chrome->config().title != title) chrome->setTitle(title);
  const std::optional<QColor> tint = pile ? pile->tint : std::nullopt;
  if (chrome->config().defaultTint != tint) chrome->setDefaultTint(tint);
  chrome->setSymbol(symbolOf(w, pile));
  chrome->setEditing(m_env.store->editing());
  chrome->setDropTargeted(m_dropTarget == w.id);
  chrome->setFixedHeight(fixed, scrolls(w.kind));
  // place clears the placed flag of a card it hides, so a card that comes back gets its action and
  // accessory renewed even if its pile is unchanged.
  if (pile != card.pile || !card.placed) {
    std::function<void()> open = m_model.openAction(w, pile);
    // An empty action is passed on only if the card could be opened before, so that the old action
    // does not stay behind. A card that had none and gets none is left alone.
    if (bool(open) || card.canOpen) chrome->setOnOpen(open);
    card.canOpen = bool(open);
    card.accessory->setPile(pile);
    card.pile = pile;
  }
  card.body->setInput(
      {w, pile, fixed, w.kind == WidgetKind::welcome ? welcomeInput(w) : WelcomeContent::Input{}});
}

// A full pass also creates missing cards and syncs their contents; a pass that is not full only
// places them, which is enough for a moving pointer, a new height or a new width. A call made
// during a pass is noted in m_again and served by the loop below, so passes never nest.
void StartBoard::relayout(bool full) {
  if (!m_active) return;
  if (m_inLayout) {
    m_again = true;
    m_againFull = m_againFull || full;
    return;
  }
  m_inLayout = true;
  // New heights can change the layout, and a new layout can change heights, so the loop is capped:
  // it ends after the fourth pass even if another was asked for, and the timer below takes over.
  int passes = 0;
  do {
    m_again = false;
    if (full) {
      for (const WidgetInstance& w : dashboard().visible()) syncCard(ensureCard(w), w);
    }
    place();
    // Read after place, so the next pass, in the loop or from the timer, syncs contents only if a
    // call during this one wanted that.
    full = m_againFull;
    m_againFull = false;
  } while (m_again && ++passes < 4);
  m_inLayout = false;
  if (m_again) {
    // A card measured itself anew in the last pass (its width had only just changed): place
    // it once more on the next turn rather than leave it at the height of its old width.
    m_again = false;
    QTimer::singleShot(0, this, [this, full] { relayout(full); });
  }

  const qint64 n = columns();
  if (n != m_columns) {
    // The new count is stored and m_inLayout cleared before the signal goes out, so a listener can
    // cause another relayout at once without the same change being announced again.
    m_columns = n;
    emit columnsChanged(n);
  }
}

void StartBoard::place() {
  const BoardMetrics m = metrics();
  const QHash<QString, GridRect> rects = layout(m_drag);
  const QList<WidgetInstance> visible = dashboard().visible();
  QSet<QString> drawn;
  // A new width (the first real one when the page opens, a window resize) places every card
  // at once; only changes of the layout itself glide.
  const bool animate = m_animated && isVisible() && width() == m_placedWidth;
  m_placedWidth = width();
  for (const WidgetInstance& w : visible) {
    const auto r = rects.constFind(w.id);
    // Cards are keyed by id, so a second widget with the same id would move the same frame again;
    // only the first one counts.
    if (r == rects.cend() || drawn.contains(w.id)) continue;
    auto it = m_cards.find(w.id);
    if (it == m_cards.end()) continue;  // made by the next full pass
    drawn.insert(w.id);
    Card& card = *it;
    WidgetChrome* chrome = card.chrome;
    const bool dragged = m_drag && m_drag->id == w.id;
    if (dragged) {
      // The dragged card tracks the pointer: no animation, above the others, with a shadow.
      card.motion->stop();
      // The translation is added to the origin of the cell where the drag began, not to the
      // current position, so rounding does not add up over many moves. A resize keeps that origin
      // and changes only the size.
      const QPointF at = m_drag->kind == CardDrag::Kind::move
                             ? m.origin(m_drag->start) + QPointF(m_drag->translation.width(),
                                                                 m_drag->translation.height())
                             : m.origin(m_drag->start);
      chrome->setGeometry(
          QRectF(at, m.draggedSize(*m_drag, WidgetKinds::minRows(w.kind))).toAlignedRect());
      chrome->raise();
      if (!chrome->graphicsEffect()) {
        auto* shadow = new QGraphicsDropShadowEffect(chrome);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.18f));
        chrome->setGraphicsEffect(shadow);
      }
    } else {
      // Qt deletes the shadow when the effect is replaced by null.
      if (card.dragged) chrome->setGraphicsEffect(nullptr);
      const QRect goal = QRectF(m.origin(*r), m.size(*r)).toAlignedRect();
      // Compared in grid cells, not pixels. A card just released counts as moved even if its cell
      // is the same, because its frame is still where the pointer left it; a card placed for the
      // first time does not glide in.
      const bool moves = card.placed && (card.rect != *r || card.dragged);
      if (animate && moves && chrome->geometry() != goal) {
        card.motion->stop();
        card.motion->setStartValue(chrome->geometry());
        card.motion->setEndValue(goal);
        card.motion->start();
      } else if (card.motion->state() == QAbstractAnimation::Running) {
        // A glide already heading for this goal runs on undisturbed. If the goal has changed
        // without a move to animate, as after a new width, the glide is cut short and the card set
        // in place.
        if (card.motion->endValue().toRect() != goal) {
          card.motion->stop();
          chrome->setGeometry(goal);
        }
      } else if (chrome->geometry() != goal) {
        chrome->setGeometry(goal);
      }
    }
    card.rect = *r;
    card.placed = true;
    card.dragged = dragged;
    chrome->show();
  }
  // Cards not drawn in this pass belong to widgets that are hidden, removed or without a
  // rectangle. They lose the placed flag, so they appear in position when they return instead of
  // gliding from an old place.
  for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
    if (drawn.contains(it.key())) continue;
    it->motion->stop();
    it->chrome->hide();
    it->placed = false;
    it->dragged = false;
  }

  // The drop preview: where the dragged card will land.
  const bool previewing = m_drag && rects.contains(m_drag->id);
  if (previewing) {
    const GridRect& R = rects[m_drag->id];
    const QRectF goal(m.origin(R), m.size(R));
    if (goal != m_previewTarget) {
      // An empty target means the preview is only starting, so it appears at its goal. Later goals
      // are approached from the rectangle painted at the moment, which keeps the motion continuous
      // when the target cell changes midway.
      const bool first = m_previewTarget.isEmpty();
      m_previewTarget = goal;
      m_previewMotion->stop();
      if (first || !animate) {
        m_preview = goal;
      } else {
        m_previewMotion->setStartValue(m_preview);
        m_previewMotion->setEndValue(goal);
        m_previewMotion->start();
      }
    }
  } else {
    m_previewMotion->stop();
    m_preview = m_previewTarget = QRectF();
  }

  const bool empty = visible.isEmpty();
  m_empty->setVisible(empty);
  if (empty) {
    // The width has to be fixed first, because adjustSize takes the height that the wrapped text
    // needs at that width.
    m_empty->setFixedWidth(std::max(1, width()));
    m_empty->move(0, 0);
    m_empty->adjustSize();
  }
  // The rectangles include the target of a drag in progress, so the board can already grow while a
  // card is pulled below the last row.
  const int height = int(std::ceil(m.boardHeight(rects.values())));
  if (minimumHeight() != height) setMinimumHeight(height);
  update();
}

// The translation is the whole distance since the drag began, so it replaces the previous one. The
// first call for a card records its starting cell from the layout without a drag, or from the
// card's last placement if the layout has none for it.
void StartBoard::gesture(const QString& id, CardDrag::Kind kind, QSizeF translation) {
  if (m_drag && m_drag->id == id) {
    m_drag->translation = translation;
    relayout(false);
    return;
  }
  const auto card = m_cards.constFind(id);
  const QHash<QString, GridRect> now = layout(std::nullopt);
  GridRect start = card != m_cards.cend() ? card->rect : GridRect{};
  if (now.contains(id)) start = now[id];
  // A drag of another card replaces the one in progress.
  if (m_drag) {
    if (auto other = m_cards.find(m_drag->id); other != m_cards.end())
      other->chrome->setGraphicsEffect(nullptr);
  }
  m_drag = CardDrag{id, kind, start, translation};
  // Clearing the target makes place show the new drag's preview at its goal instead of sliding it
  // over from the previous one.
  m_previewTarget = QRectF();
  relayout();  // a resized self-sizing card stops measuring itself
}

void StartBoard::commitDrag() {
  if (!m_drag) return;
  const CardDrag d = *m_drag;
  const qint64 n = columns();
  // Resolved with the same pin as during the drag, so the cards are stored where they were last
  // shown. The neighbours that gave way are written too, not just the dragged card.
  const QHash<QString, GridRect> rects = dashboard().resolvedRects(
      n, [this](const WidgetInstance& w) { return rows(w); }, BoardGrid::Item{d.id, target(d)});
  // The drag ends first, so the one pass after the write settles every card at once.
  m_drag.reset();
  m_env.store->update(
      [&](Dashboard& dash) {
        for (WidgetInstance& w : dash.widgets) {
          const auto r = rects.constFind(w.id);
          // Widgets without a rectangle in this layout keep the position they have stored.
          if (r == rects.cend()) continue;
          if (w.id == d.id) {
            // Otherwise the card's next measurement would override the height just dragged.
            if (d.kind == CardDrag::Kind::resize) w.autoHeight = false;
            // On 4 columns, a full-width card resized to 3 loses the flag; one that still spans
            // all 4 keeps it.
            if (w.fullWidth && r->w < n) w.fullWidth = false;
          }
          w.rect.col = r->col;
          w.rect.row = r->row;
          w.rect.w = r->w;
          // The resolved height of a self-sizing card can come from its measurement, so its stored
          // height is left as it is.
          if (!(w.autoHeight && WidgetKinds::supportsAutoHeight(w.kind))) w.rect.h = r->h;
        }
      },
      true);
  // Runs even if the store announces no change, so that the released card still leaves the pointer
  // and settles in its cell.
  relayout();
}

void StartBoard::measure(const QString& id, qreal height) {
  const qreal old = m_measured.value(id, 0);
  // The tolerance keeps tiny differences from causing pass after pass: after 120, a height of
  // 120.4 is ignored, while 121 is stored and leads to a new layout.
  if (std::abs(old - height) <= 0.5) return;
  m_measured.insert(id, height);
  relayout(false);
}

void StartBoard::setWidth(qint64 n, WidgetInstance& w) {
  w.rect.w = n;
  w.fullWidth = false;
}

void StartBoard::fillMenu(const QString& id, QMenu& menu) {
  const std::optional<WidgetInstance> w = dashboard().widget(id);
  if (!w) return;
  DashboardStore* store = m_env.store;
  // The actions run later than this function, so they hold the store weakly and name the widget by
  // id instead of keeping a pointer to it.
  QPointer<DashboardStore> weak = store;
  menu.addAction(QStringLiteral("Gestalten …"), this, [this, weak, id] {
    if (!weak) return;
    weak->setEditing(true);
    // The popover opens once edit mode has put the edit bar in place.
    QTimer::singleShot(250, this, [weak, id] {
      if (weak) weak->setStyling(id);
    });
  });
  QMenu* widths = menu.addMenu(QStringLiteral("Breite"));
  // At least one width is offered, even if the metrics yield no column.
  const qint64 n = std::max<qint64>(1, columns());
  for (qint64 i = 1; i <= n; ++i) {
    const QString text =
        i == 1 ? QStringLiteral("1 Spalte") : QString::number(i) + QStringLiteral(" Spalten");
    widths->addAction(text, this, [weak, id, i] {
      if (weak) weak->updateWidget(id, [i](WidgetInstance& x) { setWidth(i, x); });
    });
  }
  widths->addSeparator();
  widths->addAction(QStringLiteral("Volle Breite"), this, [weak, id] {
    if (weak) weak->updateWidget(id, [](WidgetInstance& x) { x.fullWidth = true; });
  });
  if (WidgetKinds::supportsAutoHeight(w->kind) && !w->autoHeight)
    menu.addAction(QStringLiteral("Höhe automatisch"), this, [weak, id] {
      if (weak) weak->updateWidget(id, [](WidgetInstance& x) { x.autoHeight = true; });
    });
  menu.addAction(QStringLiteral("Ausblenden"), this, [weak, id] {
    if (weak) weak->update([id](Dashboard& d) { d = d.toggledHidden(id); }, true);
  });
  menu.addSeparator();
  menu.addAction(QStringLiteral("Startseite anpassen …"), this, [weak] {
    if (weak) weak->setEditing(true);
  });
}

bool StartBoard::animating() const {
  if (m_previewMotion->state() == QAbstractAnimation::Running) return true;
  for (const Card& c : m_cards)
    if (c.motion->state() == QAbstractAnimation::Running) return true;
  return false;
}

WidgetChrome* StartBoard::card(const QString& id) const {
  const auto it = m_cards.constFind(id);
  return it == m_cards.cend() ? nullptr : it->chrome;
}

// Follows the dashboard's order and lists a frame once even if its id occurs twice. isHidden asks
// only about the frame itself, so the answer does not depend on whether the page is on screen.
QList<WidgetChrome*> StartBoard::shownCards() const {
  QList<WidgetChrome*> out;
  for (const WidgetInstance& w : dashboard().visible())
    if (WidgetChrome* c = card(w.id); c && !c->isHidden() && !out.contains(c)) out.append(c);
  return out;
}

CardBody* StartBoard::body(const QString& id) const {
  const auto it = m_cards.constFind(id);
  return it == m_cards.cend() ? nullptr : it->body;
}

PileAccessory* StartBoard::accessory(const QString& id) const {
  const auto it = m_cards.constFind(id);
  return it == m_cards.cend() ? nullptr : it->accessory;
}

QString StartBoard::idOf(QObject* chrome) const {
  for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
    if (it->chrome == chrome) return it.key();
  return {};
}

void StartBoard::setDropTarget(const std::optional<QString>& id) {
  if (m_dropTarget == id) return;
  const std::optional<QString> before = m_dropTarget;
  m_dropTarget = id;
  // The old and the new card are each compared with the target already stored, which switches the
  // first one off and the second one on.
  for (const std::optional<QString>& changed : {before, id})
    if (changed)
      if (WidgetChrome* c = card(*changed)) c->setDropTargeted(m_dropTarget == *changed);
}

// Drag and drop events end here with true, so the frame does not handle them as well; a mouse
// press is only announced and then goes on to the frame.
bool StartBoard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      emit pressed();
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* e = static_cast<QDragMoveEvent*>(event);
      const QString id = idOf(watched);
      const std::optional<WidgetInstance> w = dashboard().widget(id);
      // Only a card with a pile takes tasks; the others leave the highlight alone.
      if (id.isEmpty() || !w || !pileOf(*w) || !e->mimeData()->hasText()) {
        e->ignore();
        return true;
      }
      e->acceptProposedAction();
      setDropTarget(id);
      return true;
    }
    case QEvent::DragLeave: {
      const QString id = idOf(watched);
      // Clears the highlight only while it is still this card's own, so a leave cannot switch off
      // the mark on another card.
      if (m_dropTarget == id) setDropTarget(std::nullopt);
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const QString id = idOf(watched);
      if (m_dropTarget == id) setDropTarget(std::nullopt);
      const std::optional<WidgetInstance> w = dashboard().widget(id);
      const std::optional<Pile> pile = w ? pileOf(*w) : std::nullopt;
      // The model is asked even without text or pile, with an empty list or no pile; its answer
      // alone decides whether the drag's source sees the drop as accepted.
      const QStringList texts =
          e->mimeData()->hasText() ? QStringList{e->mimeData()->text()} : QStringList{};
      if (m_model.drop(texts, pile))
        e->acceptProposedAction();
      else
        e->ignore();
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void StartBoard::mousePressEvent(QMouseEvent* event) {
  emit pressed();
  QWidget::mousePressEvent(event);
}

void StartBoard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width affects geometry and column count but not the cards' contents, so no full pass is
  // needed.
  relayout(false);
}

void StartBoard::paintEvent(QPaintEvent*) {
  if (m_preview.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = Theme::palette().accentNS;
  fill.setAlphaF(0.06f);
  QColor line = Theme::palette().accentNS;
  line.setAlphaF(0.5f);
  const qreal width = 1.5;
  QPainterPath path;
  path.addRoundedRect(m_preview, 12, 12);
  p.fillPath(path, fill);
  QPen pen(line, width);
  // QPen counts dashes in pen widths, so dividing by 1.5 gives dashes of 5 pixels and gaps of 4.
  pen.setDashPattern({5 / width, 4 / width});
  p.setPen(pen);
  // Moving the outline in by half its width, 0.75, keeps the whole stroke inside the filled shape;
  // the radius shrinks by the same amount, to 11.25, so the corners stay parallel.
  const QRectF inner = m_preview.adjusted(width / 2, width / 2, -width / 2, -width / 2);
  p.drawRoundedRect(inner, 12 - width / 2, 12 - width / 2);
}
