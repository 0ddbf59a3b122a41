/*
 * Places the main window's content by hand in layoutChildren: sidebar, rule, page area and the
 * drag strip over the sidebar's edge. Dragging, toggling and later changes of the stored width go
 * through setWidth, which lays out again and tells the listeners; persistWidths writes the result
 * once the movement has ended. The pages follow the last selection, whose changes arrive through
 * the defaults' change signal. Sidebar contents, page footer, palette and onboarding are made by
 * factories set from outside, which may come later than the state that calls for them.
 */
#include "app/shell/MainWindowView.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/look/GlassSidebar.h"
#include "app/settings/AppSettings.h"
#include "app/settings/SettingKeys.h"
#include "app/shell/MissingLibraryNotice.h"
#include "app/shell/PageRouter.h"
#include "app/shell/StatusLine.h"
#include "app/sidebar/SidebarModel.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "app/state/PaletteState.h"
#include "app/state/RequestHub.h"
#include "platform/UserDefaults.h"

namespace {

// No glass material here: the flat sidebar, flush with the window, with the rule beside it.
double inset() { return SidebarGlass::isActive() ? 8 : 0; }

}  // namespace

// The sidebar's surface: the look's sidebar colour, filling the column.
class SidebarColumn : public QWidget {
 public:
  explicit SidebarColumn(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Theme::sidebarBackground());
  }
};

namespace {

// The 1-point rule between the flat sidebar and the page.
class Rule : public QWidget {
 public:
  explicit Rule(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebarRule"));
    connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Theme::inkNS(0.08));
  }
};

}  // namespace

// An 8-point strip centred on the sidebar's right edge; a 2-point line shows while hovered
// or dragged. Dragging resizes the sidebar and snaps into icon mode below 140 points.
class ResizeHandle : public QWidget {
 public:
  explicit ResizeHandle(MainWindowView& view) : QWidget(&view), m_view(view) {
    setObjectName(QStringLiteral("sidebarResizeHandle"));
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Seitenleistenbreite"));
  }
  bool hovered() const { return m_hover; }

 protected:
  void enterEvent(QEnterEvent*) override {
    m_hover = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    // During a drag the pointer may leave the strip; the hover mark then stays until the release.
    if (!m_view.dragging()) m_hover = false;
    update();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // Global coordinates, because the strip moves along with the sidebar during a drag and a local
    // x would shift under the pointer.
    m_pressX = e->globalPosition().x();
    m_pressed = true;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!m_pressed) return;
    const double dx = e->globalPosition().x() - m_pressX;
    // A drag begins at one point of movement.
    if (!m_view.dragging() && std::abs(dx) < 1) return;
    // dx is the whole distance since the press, not the step since the last move; dragBy relies on
    // that.
    m_view.dragBy(dx);
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    // A press without movement starts no drag, so a mere click stores nothing.
    if (m_view.dragging()) m_view.endDrag();
    m_hover = false;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    if (!m_hover && !m_view.dragging()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double pad = SidebarGlass::isActive() ? 22 : 14;
    // In a strip 8 points wide the line runs from 3 to 5, centred on the sidebar's edge at 4. A
    // window too low for both pads gives a line of height 0.
    const QRectF line((width() - 2) / 2.0, pad, 2, std::max(0.0, height() - 2 * pad));
    QPainterPath capsule;
    capsule.addRoundedRect(line, 1, 1);
    p.fillPath(capsule, Theme::inkNS(0.22));
  }

 private:
  MainWindowView& m_view;
  double m_pressX = 0;
  bool m_pressed = false;
  bool m_hover = false;
};

MainWindowView::MainWindowView(AppServices& services, QWidget* parent)
    : WindowBackground(parent),
      m_services(services),
      m_state(services.appState()),
      m_defaults(services.defaults()),
      m_sidebar(new SidebarColumn(this)),
      m_rule(new Rule(this)),
      m_pageArea(new QWidget(this)),
      m_router(new PageRouter(m_state, m_pageArea)),
      m_statusLine(new StatusLine(m_state, m_pageArea)),
      m_handle(new ResizeHandle(*this)) {
  setObjectName(QStringLiteral("mainWindowView"));
  auto* area = new QVBoxLayout(m_pageArea);
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(0);
  area->addWidget(m_router, 1);
  m_missingLibrary = new MissingLibraryNotice(m_services, m_pageArea);
  area->addWidget(m_missingLibrary, 1);
  area->addWidget(m_statusLine);
  connect(&m_state, &AppState::missingLibraryChanged, this, &MainWindowView::followLibrary);
  followLibrary();

  m_width = m_defaults.real(SettingKeys::sidebarWidth).value_or(defaultWidth);
  m_lastFullWidth = m_defaults.real(SettingKeys::sidebarLastFullWidth).value_or(defaultWidth);
  m_rule->setVisible(!SidebarGlass::isActive());
  // A settings file that exists but cannot be read is no first start: the program works on
  // with the defaults instead of asking everything again.
  m_showOnboarding = !m_services.settings().hasCompletedOnboarding() &&
                     m_defaults.fileState() != UserDefaults::FileState::unreadable;

  // Takes over widths written elsewhere. The view's own writes in persistWidths are skipped, and
  // so are changes that arrive during a drag or a toggle, which set the width themselves.
  connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
    if (key == SettingKeys::lastSelection) {
      followSelection();
    } else if ((key == SettingKeys::sidebarWidth || key == SettingKeys::sidebarLastFullWidth) &&
               !m_persisting && !dragging() && !m_toggle) {
      m_lastFullWidth = m_defaults.real(SettingKeys::sidebarLastFullWidth).value_or(defaultWidth);
      setWidth(m_defaults.real(SettingKeys::sidebarWidth).value_or(defaultWidth));
    }
  });
  connect(&m_services.settings(), &AppSettings::changed, this, [this](const QString& name) {
    if (name == SettingKeys::hasCompletedOnboarding &&
        m_services.settings().hasCompletedOnboarding()) {
      m_showOnboarding = false;
      if (m_onboarding) m_onboarding->close();
    }
  });
  connect(&m_services.palette(), &PaletteState::presentedChanged, this,
          &MainWindowView::followPalette);
  connect(&RequestHub::instance(), &RequestHub::toggleSidebarRequested, this,
          [this] { toggleSidebarMode(); });

  auto* toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), this);
  toggle->setContext(Qt::WindowShortcut);
  connect(toggle, &QShortcut::activated, this, [this] { toggleSidebarMode(); });
  for (int digit = 1; digit <= 9; ++digit) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, digit] { activateShortcut(digit); });
  }

  followSelection();
  TrafficLights::update(m_width, iconMode());
}

MainWindowView::~MainWindowView() = default;

void MainWindowView::setSidebarFactory(SidebarFactory factory) {
  delete m_sidebarContents;
  if (!factory) return;
  m_sidebarContents = factory(*this, m_sidebar);
  if (m_sidebarContents) m_sidebar->layout()->addWidget(m_sidebarContents);
}

void MainWindowView::setPaletteFactory(OverlayFactory factory) {
  m_paletteFactory = std::move(factory);
  // The palette may have been asked for before its factory was set; in that case it opens now.
  followPalette();
}

void MainWindowView::setOnboardingFactory(OverlayFactory factory) {
  m_onboardingFactory = std::move(factory);
  showOnboardingIfDue();
}

// Puts the router into a holder made by the factory. This works once: with a footer in place
// further calls return at once, and a factory that returns null leaves the router where it is.
void MainWindowView::setPageFooter(PageFooterFactory factory) {
  if (!factory || m_pageFooter) return;
  auto* area = static_cast<QVBoxLayout*>(m_pageArea->layout());
  QWidget* holder = factory(m_router, m_pageArea);
  if (!holder) return;
  // The holder adopts the router (which leaves this layout) and takes its place.
  area->removeWidget(m_router);
  area->insertWidget(0, holder, 1);
  // A child made after its parent is on screen stays hidden until it is shown; followLibrary then
  // hides it again if the library is missing.
  holder->show();
  m_pageFooter = holder;
  followLibrary();
}

void MainWindowView::followLibrary() {
  // While the library is missing its notice takes the pages' place.
  const bool missing = m_state.missingLibrary().has_value();
  // With a footer the router lives inside the holder, so hiding the holder hides both.
  QWidget* pages = m_pageFooter ? m_pageFooter.data() : static_cast<QWidget*>(m_router);
  pages->setVisible(!missing);
  m_missingLibrary->setVisible(missing);
}

void MainWindowView::followSelection() { m_router->show(m_state.lastSelection()); }

void MainWindowView::followPalette() {
  const bool presented = m_services.palette().isPresented();
  if (!presented) {
    // The palette closes from its own key and click handlers: delete it after they return.
    if (m_palette) {
      // Closed without a command that put the focus elsewhere: typing goes on where it was
      // before the palette opened (the editor, a field), where that is still shown.
      QWidget* focus = QApplication::focusWidget();
      // Worked out before hide(), which would move the focus away. No focus at all counts as focus
      // in the palette.
      const bool focusInPalette = !focus || focus == m_palette || m_palette->isAncestorOf(focus);
      m_palette->hide();
      m_palette->deleteLater();
      // Cleared at once, so that a palette asked for again before the deferred deletion gets a new
      // widget.
      m_palette = nullptr;
      if (focusInPalette && m_focusBeforePalette && m_focusBeforePalette->isVisible() &&
          m_focusBeforePalette->isEnabled())
        m_focusBeforePalette->setFocus(Qt::OtherFocusReason);
    }
    m_focusBeforePalette = nullptr;
    return;
  }
  if (m_palette || !m_paletteFactory) return;
  // Taken before the factory runs, since the new palette may grab the focus. A widget outside this
  // view is not remembered.
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
    m_focusBeforePalette = focus;
  m_palette = m_paletteFactory(this);
  if (!m_palette) return;
  layoutChildren();
  m_palette->show();
  m_palette->raise();
}

void MainWindowView::showOnboardingIfDue() {
  if (!m_showOnboarding || m_onboarding || !m_onboardingFactory) return;
  m_onboarding = m_onboardingFactory(this);
  if (!m_onboarding) return;
  // A sheet: its own window over this one, blocking it while open.
  m_onboarding->setWindowFlag(Qt::Sheet);
  m_onboarding->setWindowModality(Qt::WindowModal);
  m_onboarding->setAttribute(Qt::WA_DeleteOnClose);
  // Closing the sheet deletes it, whichever way it is closed, and settles the matter for this run;
  // otherwise the next showEvent would open it again.
  connect(m_onboarding, &QObject::destroyed, this, [this] { m_showOnboarding = false; });
  m_onboarding->show();
}

// With a threshold of 140 and a base of 200, dx -70 proposes 130 and jumps to iconWidth, while dx
// -50 proposes 150 and is then held between minFullWidth and maxDragWidth.
double MainWindowView::dragWidth(double base, double dx) {
  const double proposed = base + dx;
  if (proposed < iconThreshold) return iconWidth;
  return std::clamp(proposed, minFullWidth, maxDragWidth);
}

void MainWindowView::dragBy(double dx) {
  if (m_toggle) m_toggle->stop();
  // The base stays fixed for the whole drag: from 200, dx 10 and then 15 propose 210 and 215, not
  // 225.
  if (!m_dragBase) m_dragBase = m_width;
  setWidth(dragWidth(*m_dragBase, dx));
}

void MainWindowView::endDrag() {
  m_dragBase.reset();
  // A drag that ends in icon mode keeps the former full width, to which the next toggle returns.
  if (m_width > iconThreshold) m_lastFullWidth = m_width;
  persistWidths();
  m_handle->update();
}

void MainWindowView::toggleSidebarMode(bool animated) {
  if (m_toggle) {
    // A second toggle during the animation starts from where the first one stands.
    m_toggle->stop();
    delete m_toggle;
  }
  double target;
  if (iconMode()) {
    // An interrupted toggle can leave an in-between width as the last full one, hence the lower
    // bound.
    target = std::max(m_lastFullWidth, minFullWidth);
  } else {
    m_lastFullWidth = m_width;
    target = iconWidth;
  }
  if (!animated || !isVisible()) {
    setWidth(target);
    persistWidths();
    return;
  }
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(toggleMs);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setStartValue(m_width);
  animation->setEndValue(target);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setWidth(v.toDouble()); });
  connect(animation, &QVariantAnimation::finished, this, [this, animation, target] {
    setWidth(target);
    animation->deleteLater();
    persistWidths();
  });
  m_toggle = animation;
  animation->start();
}

void MainWindowView::checkSidebarWidth() {
  // A stored width can lie below the threshold without being the icon width: with a threshold of
  // 140, 120 becomes iconWidth.
  if (m_width <= iconThreshold && m_width != iconWidth) {
    setWidth(iconWidth);
    persistWidths();
  }
  TrafficLights::update(m_width, iconMode());
}

void MainWindowView::setWidth(double width) {
  if (width == m_width) return;
  m_width = width;
  layoutChildren();
  TrafficLights::update(m_width, iconMode());
  emit sidebarWidthChanged(m_width);
}

void MainWindowView::persistWidths() {
  // Two keys are written one after the other. Without the flag, a change signal arriving between
  // them would make the constructor's handler read back the old last full width, and the second
  // write would then store that.
  m_persisting = true;
  m_defaults.setValue(SettingKeys::sidebarWidth, m_width);
  m_defaults.setValue(SettingKeys::sidebarLastFullWidth, m_lastFullWidth);
  m_persisting = false;
}

// The order decides the digits: start, the two boards, the visible pins, then the projects that
// are not pinned. With p:alpha as the one visible pin and the projects alpha and beta, Ctrl+4 goes
// to the pin and Ctrl+5 to beta.
QList<SidebarItem> MainWindowView::shortcutTargets(const AppState& state, const QString& pinsJson) {
  QList<SidebarItem> targets{SidebarItem::start(), SidebarItem::boardPage(BoardPage::privat),
                             SidebarItem::boardPage(BoardPage::work)};
  const QStringList pins = SidebarModel::visiblePins(state, pinsJson);
  for (const QString& pin : pins) targets.append(SidebarItem::fromRaw(pin));
  for (const AppState::ProjectGroup& group : state.groupedProjects())
    for (const Project& project : group.projects)
      if (!pins.contains(QStringLiteral("p:") + project.slug))
        targets.append(SidebarItem::project(project.slug));
  return targets;
}

QList<SidebarItem> MainWindowView::shortcutTargets() const {
  return shortcutTargets(
      m_state, m_defaults.string(SettingKeys::sidebarPinned).value_or(QStringLiteral("[]")));
}

void MainWindowView::activateShortcut(int digit) {
  const QList<SidebarItem> targets = shortcutTargets();
  // A digit beyond the end of the list leaves the selection as it is.
  if (digit < 1 || digit > 9 || digit > targets.size()) return;
  m_state.setLastSelection(targets.at(digit - 1).raw());
}

void MainWindowView::layoutChildren() {
  const int left = int(inset());
  const int w = int(std::lround(m_width));
  m_sidebar->setGeometry(left, left, w, std::max(0, height() - 2 * left));
  int x = left + w;
  // isVisible() is false until the window itself is shown, so showEvent lays out again. With a
  // flat sidebar of 200 the rule takes x 200 and the page starts at 201; with glass and its inset
  // of 8 the page starts at 208.
  if (m_rule->isVisible()) {
    m_rule->setGeometry(x, 0, 1, height());
    x += 1;
  }
  m_pageArea->setGeometry(x, 0, std::max(0, width() - x), height());
  m_handle->setGeometry(left + w - 4, 0, 8, height());
  // The strip overlaps the sidebar and what lies beside it, so it has to be above both to get the
  // mouse; an open palette goes above the strip in turn.
  m_handle->raise();
  if (m_palette) {
    const QSize hint = m_palette->sizeHint().boundedTo(size());
    m_palette->setGeometry(
        QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    m_palette->raise();
  }
}

void MainWindowView::resizeEvent(QResizeEvent* event) {
  WindowBackground::resizeEvent(event);
  layoutChildren();
}

void MainWindowView::showEvent(QShowEvent* event) {
  WindowBackground::showEvent(event);
  // The width is settled before the layout uses it. The children already count as visible here, so
  // the rule now gets its place.
  checkSidebarWidth();
  layoutChildren();
  showOnboardingIfDue();
}
