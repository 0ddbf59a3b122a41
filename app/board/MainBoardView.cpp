/*
 * Lays out the start page: a scrolling column with heading, edit button and board, and beside it
 * an edit panel that slides in. The store owns the edit mode; the button, Esc and hiding the page
 * only set it there, and followEditing brings button, heading and panel in line when the store
 * signals the change. The board reports its column count, which goes to the model and, once it
 * exists, to the panel. Showing the page loads the model before the board is activated, and the
 * destructor takes the board down before the model.
 */
#include "app/board/MainBoardView.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/board/MainBoardModel.h"
#include "app/look/Controls.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppState.h"
#include "app/state/DashboardStore.h"
#include "app/widgets/DashboardEditPanel.h"
#include "platform/AccountName.h"

namespace {

constexpr int editMs = 200;
// The side's open width is the rule's single pixel plus the panel; it must match the widths of the
// two widgets laid out in it.
constexpr int sideWidth = 1 + DashboardEditPanel::panelWidth;

// The thin rule between the page and the edit panel.
class Rule : public QWidget {
 public:
  explicit Rule(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::inkNS(0.08)); }
};

// The page's caption. Beside the edit panel of the smallest window the heading row is narrower
// than caption and button together: the caption gives way, cut with "…" and whole in its
// tooltip, so that the button out of edit mode stays whole and the page needs no more width
// than its cards.
class HeadingLabel : public SectionLabel {
 public:
  HeadingLabel(const QString& text, QWidget* parent) : SectionLabel(text, 10, parent) {}
  // A zero minimum width lets the layout squeeze the caption below its text; the height stays that
  // of the full label.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    SectionLabel::resizeEvent(event);
    setToolTip(width() < sizeHint().width() ? displayText().toHtmlEscaped() : QString());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(labelFont());
    p.setPen(Theme::ink(0.55));
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(labelFont()).elidedText(displayText(), Qt::ElideRight, width()));
  }
};

}  // namespace

// ---- EditModeButton ------------------------------------------------------------------

EditModeButton::EditModeButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("editModeButton"));
  setCursor(Qt::PointingHandCursor);
  // Reached by Tab but not by clicking, so a click on the button leaves the keyboard focus where
  // it was.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setEditing(false);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

// Changes only the look; the mode itself lives in the store. Text and font weight both alter the
// width, so the layout is asked to measure again.
void EditModeButton::setEditing(bool editing) {
  m_editing = editing;
  setText(editing ? QStringLiteral("Fertig") : QStringLiteral("Anpassen"));
  setToolTip(
      editing ? QStringLiteral("Anpassen beenden (Esc)")
              : QStringLiteral("Startseite anpassen: Kacheln hinzufügen, ausblenden, gestalten"));
  setAccessibleName(text());
  updateGeometry();
  update();
}

QFont EditModeButton::labelFont() const {
  return Font::adhd(12, m_editing ? QFont::DemiBold : QFont::Normal);
}

QSize EditModeButton::sizeHint() const {
  const QFontMetricsF fm(labelFont());
  const qreal icon = std::ceil(fm.height() * 0.85);
  // The 5 is the gap between icon and text, the 20 is 10 on each side, as paintEvent uses them.
  // With a font height of 15 and a text 50 wide, the icon is ceil(12.75) = 13 and the button 13 +
  // 5 + 50 + 20 = 88 by 25.
  return QSize(int(std::ceil(icon + 5 + fm.horizontalAdvance(text()))) + 20,
               int(std::ceil(fm.height())) + 10);
}

void EditModeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  const QColor accent = Theme::palette().accentNS;
  QColor fill = m_editing ? accent : Theme::inkNS(0.04);
  if (m_editing) fill.setAlphaF(0.12f);
  QPainterPath capsule;
  capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
  p.fillPath(capsule, fill);
  if (hasFocus()) {
    p.setPen(QPen(accent, 1));
    // Moving the outline in by half its one-pixel width keeps the stroke inside the widget, where
    // it is not clipped.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, r.height() / 2);
  }
  const QColor ink = m_editing ? accent : Theme::inkNS(isDown() ? 0.8 : 0.55);
  const QFontMetricsF fm(labelFont());
  const qreal icon = std::ceil(fm.height() * 0.85);
  const QRectF iconRect(10, (r.height() - icon) / 2, icon, icon);
  Icons::paint(p, iconRect,
               m_editing ? QStringLiteral("checkmark") : QStringLiteral("slider.horizontal.3"),
               ink);
  p.setFont(labelFont());
  p.setPen(ink);
  p.drawText(QRectF(iconRect.right() + 5, 0, r.width() - iconRect.right() - 5 - 10, r.height()),
             Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- MainBoardView -------------------------------------------------------------------

MainBoardView::MainBoardView(AppState& state, DashboardStore& store, Options options,
                             QWidget* parent)
    : QWidget(parent), m_state(state), m_store(store), m_options(std::move(options)) {
  setObjectName(QStringLiteral("mainBoardView"));
  setFocusPolicy(Qt::ClickFocus);
  AppSettings* settings = m_options.settings ? m_options.settings : &AppSettings::shared();
  if (!m_options.accountName) m_options.accountName = &AccountName::fullName;
  m_model =
      new MainBoardModel(state, store, MainBoardModel::Options{settings, m_options.now}, this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("startScroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setAutoFillBackground(false);
  m_scroll->viewport()->setAutoFillBackground(false);
  row->addWidget(m_scroll, 1);

  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("startPage"));
  page->setAutoFillBackground(false);
  auto* pageRow = new QHBoxLayout(page);
  pageRow->setContentsMargins(32, 24, 32, 24);
  pageRow->setSpacing(0);
  m_column = new QWidget(page);
  m_column->setObjectName(QStringLiteral("startColumn"));
  // The column takes the width up to its cap; a stretch behind it keeps it leading.
  m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Factor 1 against the stretch's 0 gives the column all the width until its maximum, and only
  // the rest goes to the stretch.
  pageRow->addWidget(m_column, 1, Qt::AlignTop);
  pageRow->addStretch(0);
  auto* stack = new QVBoxLayout(m_column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);

  auto* heading = new QWidget(m_column);
  heading->setObjectName(QStringLiteral("startHeading"));
  auto* headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(0, 0, 0, 0);
  headingRow->setSpacing(10);
  m_heading = new HeadingLabel(QStringLiteral("Startseite"), heading);
  headingRow->addWidget(m_heading, 1, Qt::AlignVCenter);
  m_edit = new EditModeButton(heading);
  headingRow->addWidget(m_edit, 0, Qt::AlignVCenter);
  connect(m_edit, &QAbstractButton::clicked, this, &MainBoardView::toggleEditing);
  stack->addWidget(heading);

  WidgetEnv env;
  env.state = &state;
  env.store = &store;
  env.defaults = m_options.defaults;
  env.now = m_options.now ? m_options.now : systemClock();
  env.dialogParent = m_options.dialogParent;
  m_board = new StartBoard(
      env, *m_model, StartBoard::Options{settings, m_options.accountName, m_options.terminals},
      m_column);
  stack->addWidget(m_board);
  stack->addStretch(1);
  m_scroll->setWidget(page);
  page->setAutoFillBackground(false);  // setWidget turns it on

  m_side = new QWidget(this);
  m_side->setObjectName(QStringLiteral("editSide"));
  auto* sideRow = new QHBoxLayout(m_side);
  sideRow->setContentsMargins(0, 0, 0, 0);
  sideRow->setSpacing(0);
  sideRow->addWidget(new Rule(m_side));
  m_side->setMaximumWidth(0);
  m_side->hide();
  row->addWidget(m_side);
  auto* fade = new QGraphicsOpacityEffect(m_side);
  m_side->setGraphicsEffect(fade);
  m_sideMotion = new QParallelAnimationGroup(this);
  auto* slide = new QPropertyAnimation(m_side, "maximumWidth", m_sideMotion);
  slide->setDuration(editMs);
  slide->setEasingCurve(QEasingCurve::OutCubic);
  auto* opacity = new QPropertyAnimation(fade, "opacity", m_sideMotion);
  opacity->setDuration(editMs);
  opacity->setEasingCurve(QEasingCurve::OutCubic);
  // followEditing fetches the animations by position and casts them, so width must stay at index 0
  // and opacity at 1.
  m_sideMotion->addAnimation(slide);
  m_sideMotion->addAnimation(opacity);
  connect(m_sideMotion, &QAbstractAnimation::finished, this, [this] {
    // Hiding waits for the end of the closing slide; after an opening one m_sideShown is true and
    // the side stays.
    if (!m_sideShown) m_side->hide();
  });

  connect(&m_store, &DashboardStore::dashboardChanged, this, &MainBoardView::followPage);
  connect(&m_store, &DashboardStore::editingChanged, this, [this] { followEditing(true); });
  connect(m_board, &StartBoard::columnsChanged, this, [this](qint64 n) {
    m_model->setColumns(n);
    if (m_panel) m_panel->setColumns(n);
  });
  connect(m_board, &StartBoard::pressed, this, [this] {
    QWidget* focus = QApplication::focusWidget();
    // Focus already inside the page, for instance on a card, is left alone; otherwise the page
    // takes it so that Esc reaches keyPressEvent.
    if (!focus || !isAncestorOf(focus)) setFocus(Qt::MouseFocusReason);
  });
  connect(m_model, &MainBoardModel::pilesChanged, this, [this] {
    if (m_panel) m_panel->setPileTitles(m_model->pileTitles());
  });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) m_model->refreshNow();
  });
  followPage();
  followEditing(false);
}

MainBoardView::~MainBoardView() {
  m_sideMotion->stop();
  // The edit mode lives in the store, which outlives this view, so it is ended here, while the
  // widgets that followEditing touches still exist.
  m_store.setEditing(false);
  // The board's cards call into the model while they are torn down.
  delete m_scroll;
  m_scroll = nullptr;
}

// A maxWidth of 0 or less means no cap. Larger values are limited before the conversion to int:
// 900 stays 900, while 5000000000 becomes QWIDGETSIZE_MAX instead of overflowing.
void MainBoardView::followPage() {
  const DashboardPageStyle& page = m_store.dashboard().page;
  // The column's width cap holds the heading and the board; the padding lies outside it.
  m_column->setMaximumWidth(
      page.maxWidth > 0 ? int(std::min<qint64>(page.maxWidth, QWIDGETSIZE_MAX)) : QWIDGETSIZE_MAX);
  m_heading->setVisible(page.showHeading || m_store.editing());
}

// Safe to repeat for an unchanged mode: the button and the column are refreshed on each call, but
// the slide starts only when the mode differs from what m_sideShown records.
void MainBoardView::followEditing(bool animated) {
  const bool editing = m_store.editing();
  m_edit->setEditing(editing);
  followPage();
  // Built on the first entry into edit mode and then kept, so later changes of columns and pile
  // titles reach it even while it is hidden.
  if (editing && !m_panel) {
    WidgetEnv env;
    env.state = &m_state;
    env.store = &m_store;
    env.defaults = m_options.defaults;
    env.now = m_options.now ? m_options.now : systemClock();
    env.dialogParent = m_options.dialogParent;
    m_panel = new DashboardEditPanel(env, m_board->columns(), m_model->pileTitles(), m_side);
    m_panel->setObjectName(QStringLiteral("dashboardEditPanel"));
    m_panel->setFixedWidth(DashboardEditPanel::panelWidth);
    m_side->layout()->addWidget(m_panel);
  }
  if (editing == m_sideShown) return;
  m_sideShown = editing;
  auto* slide = static_cast<QPropertyAnimation*>(m_sideMotion->animationAt(0));
  auto* fade = static_cast<QPropertyAnimation*>(m_sideMotion->animationAt(1));
  m_sideMotion->stop();
  // Read after the stop, so a reversal begins where the last slide got to: closing with the side
  // at 120 runs from 120 to 0 without a jump.
  const int width = m_side->maximumWidth();
  auto* effect = static_cast<QGraphicsOpacityEffect*>(m_side->graphicsEffect());
  if (editing) m_side->show();
  // Off screen or at construction there is nothing to animate, so the end state is set directly,
  // including the hiding that the finished handler does otherwise.
  if (!animated || !isVisible()) {
    m_side->setMaximumWidth(editing ? sideWidth : 0);
    effect->setOpacity(editing ? 1 : 0);
    m_side->setVisible(editing);
    return;
  }
  slide->setStartValue(width);
  slide->setEndValue(editing ? sideWidth : 0);
  fade->setStartValue(effect->opacity());
  fade->setEndValue(editing ? 1.0 : 0.0);
  m_sideMotion->start();
}

void MainBoardView::toggleEditing() { m_store.setEditing(!m_store.editing()); }

void MainBoardView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_store.editing()) {
    m_store.setEditing(false);
    event->accept();
    return;
  }
  // An ignored key goes on to the parent widget, so Esc outside edit mode can still serve there.
  event->ignore();
}

void MainBoardView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimised window returns;
  // the page was not left, so nothing is reloaded.
  if (event->spontaneous()) return;
  // Piles first: a merge before they are loaded would drop the project piles' cards.
  m_model->load();
  m_board->activate();
  setFocus(Qt::OtherFocusReason);
}

void MainBoardView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Leaving the page ends edit mode; minimising the window, a spontaneous event, keeps it.
  if (!event->spontaneous()) m_store.setEditing(false);
}

void MainBoardView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}
