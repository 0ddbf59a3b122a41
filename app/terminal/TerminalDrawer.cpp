/*
 * Shows a session's terminal view under a header whose buttons act on the registry rather than on
 * the drawer. The registry's signals lead back into refresh(), which looks up the session, moves
 * its view into the container and ends in layoutHeader(), where texts, button states and positions
 * are set together. A look change takes the path through restyle() to the same end. Drawers share
 * a count per key, raised in the constructor and lowered once in retire(), which has to run before
 * Qt deletes the children because the view is only borrowed.
 */
#include "app/terminal/TerminalDrawer.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "app/look/HeaderIconButton.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/state/TerminalSessions.h"
#include "app/terminal/TerminalSession.h"
#include "app/terminal/TerminalStyle.h"
#include "platform/UserDefaults.h"

namespace {

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(float(alpha));
  return c;
}

QString labelStyle(const QColor& color) {
  // HexArgb keeps the alpha that a plain name() would drop: black at 0.55 becomes "#8c000000".
  return QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
}

// Keeps the end of a path in view: "…/Projekte/Alpha".
class ElidedPathLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void setPath(const QString& path) {
    // The whole path is kept here because text() holds only the shortened form, from which a wider
    // label could not recover the rest.
    m_path = path;
    setToolTip(path.toHtmlEscaped());
    updateText();
  }
  QString path() const { return m_path; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // The elision depends on the width, so it is worked out again from the whole path.
    updateText();
  }
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 private:
  void updateText() { setText(fontMetrics().elidedText(m_path, Qt::ElideLeft, width())); }
  QString m_path;
};

// Drawers on screen per key: the mark "in view" goes only when the last of them goes, whatever
// order the old and the new drawer come and go in.
QHash<QString, int>& liveDrawers() {
  // One table for all drawers of the process, created at the first call.
  static QHash<QString, int> counts;
  return counts;
}

}  // namespace

// ---- Container ------------------------------------------------------------------------

TerminalContainer::TerminalContainer(QWidget* parent) : QWidget(parent) {
  // Qt does not clear the background of an opaque widget, so paintEvent() has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TerminalContainer::host(SessionTerminalView* view) {
  // Nothing to do for null after null, or for a view that is still our child. The same view under
  // another parent passes this test and is taken back.
  if (m_view == view && (!view || view->parentWidget() == this)) return;
  // The old view is let go only if it is still our child; another container may have taken it
  // over, and must not lose it here.
  if (m_view && m_view != view && m_view->parentWidget() == this) {
    m_view->hide();
    m_view->setParent(nullptr);
  }
  m_view = view;
  if (!view) return;
  view->setParent(this);
  // Called directly for the geometry: the size of the container has not changed, so Qt would send
  // no event. The handler does not read its argument, which is why null is fine.
  resizeEvent(nullptr);
  // Changing the parent hides a widget, so it has to be shown again.
  view->show();
}

void TerminalContainer::release() {
  // A child would be deleted along with the container, hence the detaching. A view that has moved
  // on to another parent is merely forgotten.
  if (m_view && m_view->parentWidget() == this) {
    m_view->hide();
    m_view->setParent(nullptr);
  }
  m_view = nullptr;
}

void TerminalContainer::resizeEvent(QResizeEvent*) {
  if (!m_view) return;
  // No margin at the bottom: a container of 800 by 300 gives the view 780 by 294 at (10, 6). Sizes
  // below the margins end at 0 instead of going negative.
  m_view->setGeometry(10, 6, std::max(0, width() - 20), std::max(0, height() - 6));
}

void TerminalContainer::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), TerminalStyle::shownBackground());
}

// ---- Drawer ---------------------------------------------------------------------------

TerminalDrawer::TerminalDrawer(const TerminalTarget& target, TerminalSessions& registry,
                               UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_target(target), m_registry(registry), m_defaults(defaults) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_symbol = new QLabel(this);
  m_title = new QLabel(this);
  m_title->setTextFormat(Qt::PlainText);
  m_folder = new ElidedPathLabel(this);
  m_folder->setTextFormat(Qt::PlainText);
  m_state = new QLabel(this);
  m_state->setTextFormat(Qt::PlainText);
  m_restartText = new QPushButton(QStringLiteral("Neu starten"), this);
  m_restartText->setFlat(true);
  m_restartText->setCursor(Qt::PointingHandCursor);
  // Without focus on click, the keyboard stays with the terminal when the button is pressed.
  m_restartText->setFocusPolicy(Qt::NoFocus);
  m_restart = new HeaderIconButton(QStringLiteral("arrow.counterclockwise"),
                                   QStringLiteral("Shell neu starten"), this);
  m_pin = new HeaderIconButton(QStringLiteral("pin"), {}, this);
  m_settings = new HeaderIconButton(QStringLiteral("gearshape"),
                                    QStringLiteral("Terminal-Einstellungen"), this);
  m_end = new HeaderIconButton(QStringLiteral("power"), QStringLiteral("Shell beenden"), this);
  // In the terminal Ctrl+J belongs to the program; the window's Ctrl+Shift+J still closes.
  m_close = new HeaderIconButton(
      QStringLiteral("xmark"),
      QStringLiteral("Schublade schließen (Strg+J, im Terminal Strg+Umschalt+J)"), this);
  m_container = new TerminalContainer(this);

  const QString key = m_target.key;
  connect(m_restart, &QAbstractButton::clicked, this, [this, key] { m_registry.restart(key); });
  connect(m_restartText, &QAbstractButton::clicked, this, [this, key] { m_registry.restart(key); });
  connect(m_pin, &QAbstractButton::clicked, this, [this, key] {
    // Pressing the pin of the pinned target clears the pin; otherwise this key takes the place of
    // whatever was pinned.
    m_registry.setPinnedKey(m_registry.pinnedKey() == key ? std::nullopt
                                                          : std::optional<QString>(key));
  });
  connect(m_settings, &QAbstractButton::clicked, this, [this] { m_registry.showSettings(); });
  connect(m_end, &QAbstractButton::clicked, this, [this, key] {
    // Hide first, so that no drawer asks for a fresh shell between the two steps.
    m_registry.setDrawerOpen(false);
    m_registry.end(key);
  });
  connect(m_close, &QAbstractButton::clicked, this, [this] { m_registry.setDrawerOpen(false); });
  auto* toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J), this);
  // The shortcut works only while the focus is in the drawer or one of its children.
  toggle->setContext(Qt::WidgetWithChildrenShortcut);
  connect(toggle, &QShortcut::activated, this, [this] { m_registry.toggleDrawer(); });

  connect(&m_registry, &TerminalSessions::sessionsChanged, this, &TerminalDrawer::refresh);
  connect(&m_registry, &TerminalSessions::pinnedKeyChanged, this, &TerminalDrawer::refresh);

  ++liveDrawers()[key];
  // The count is raised before the mark is set, so an older drawer of the same key that retires
  // later finds itself not the last and leaves the mark alone.
  m_registry.setVisibleKey(key);
  refresh();
  restyle();
  // After the first styling: building the shared settings announces a look change.
  connect(Theme::changes(), &ThemeChanges::changed, this, &TerminalDrawer::restyle);
  // Typing goes to the shell as soon as the drawer opens (once it is in a window).
  QPointer<TerminalDrawer> self(this);
  // Runs once control is back in the event loop, when the caller has had the chance to place and
  // show the drawer; one that is hidden by then does not take the focus.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->window() || !self->isVisible()) return;
    if (SessionTerminalView* view = self->m_container->hosted()) view->setFocus(Qt::OtherFocusReason);
  });
}

void TerminalDrawer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // At once, in the handling of the key that opened the drawer: the keys typed after it may
  // already wait in the queue and are handled before any deferred call, and they belong to
  // the shell, not to the note behind it.
  if (SessionTerminalView* view = m_container->hosted()) view->setFocus(Qt::OtherFocusReason);
}

TerminalDrawer::~TerminalDrawer() {
  // The view belongs to its session: hand it back before Qt deletes our children.
  retire();
}

// Raises the stored height to the minimum, then caps it, with the cap itself never below the
// minimum. A stored 280 gives 210 under a maximum of 210, but 120 under a maximum of 105; a stored
// 50 gives 120. Fractions are cut off.
int TerminalDrawer::heightFor(double stored, double maxHeight) {
  return int(std::min(std::max(double(minimumHeight), maxHeight),
                      std::max(double(minimumHeight), stored)));
}

void TerminalDrawer::retire() {
  m_container->release();
  // The area calls this and the destructor calls it again; the flag keeps the drawer from being
  // counted down twice.
  if (m_retired) return;
  m_retired = true;
  // Cut off before the mark is changed below, so that nothing the registry announces from then on
  // reaches this drawer.
  disconnect(&m_registry, nullptr, this, nullptr);
  int& live = liveDrawers()[m_target.key];
  // With two drawers of one key the count goes from 2 to 1 and the mark stays; the second
  // retirement reaches 0 and clears it. The reference ends with remove(), so it must not be used
  // after that.
  if (--live <= 0) {
    liveDrawers().remove(m_target.key);
    // By now the mark may name another target's terminal, which has to keep it.
    if (m_registry.visibleKey() == m_target.key) m_registry.setVisibleKey(std::nullopt);
  }
}

void TerminalDrawer::refresh() {
  // Asking the registry for a session after retirement could borrow the view again that has just
  // been handed back.
  if (m_retired) return;
  TerminalSession* s = m_registry.session(m_target);
  if (s != m_session) {
    // Otherwise the exit of a replaced session would still redo this header. If the old session is
    // already gone, the QPointer is null and its connections went with it.
    if (m_session) disconnect(m_session, nullptr, this, nullptr);
    m_session = s;
    connect(s, &TerminalSession::exitCodeChanged, this, &TerminalDrawer::layoutHeader);
  }
  // Also true when the view is the same but now sits in another container, as can happen while two
  // drawers show one key.
  if (m_container->hosted() != s->view() || (s->view() && s->view()->parentWidget() != m_container))
    m_container->host(s->view());
  layoutHeader();
}

QString TerminalDrawer::title() const { return m_title->text(); }
QString TerminalDrawer::folderText() const {
  // The cast holds because the constructor puts nothing but an ElidedPathLabel into m_folder. The
  // result is the whole path, not the elided text.
  return static_cast<ElidedPathLabel*>(m_folder)->path();
}
QString TerminalDrawer::stateText() const {
  // Also empty while the drawer itself is hidden, since isVisible() is then false for its
  // children.
  return m_state->isVisible() ? m_state->text() : QString();
}

void TerminalDrawer::restyle() {
  const QColor ink = TerminalStyle::headerInk();
  const QColor faint = withAlpha(ink, 0.55);
  m_symbol->setPixmap(Icons::pixmap(QStringLiteral("terminal"), 14, faint, devicePixelRatioF()));
  m_title->setFont(Font::adhd(12, QFont::DemiBold));
  m_title->setStyleSheet(labelStyle(withAlpha(ink, 0.92)));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSizeF(11);
  m_folder->setFont(mono);
  m_folder->setStyleSheet(labelStyle(faint));
  m_state->setFont(Font::adhd(11));
  m_state->setStyleSheet(labelStyle(faint));
  m_restartText->setFont(Font::adhd(11, QFont::Medium));
  m_restartText->setStyleSheet(
      QStringLiteral(
          "QPushButton { color: %1; border: none; background: transparent; padding: 0; }")
          .arg(Theme::palette().accentNS.name()));
  // The pin is left out: its colour depends on whether it is set, so layoutHeader() chooses it.
  for (HeaderIconButton* b : {m_restart, m_settings, m_end, m_close}) b->setColor(faint);
  if (m_session) m_session->applyTheme();
  // New fonts change the size hints, so the positions have to follow.
  layoutHeader();
  update();
}

// Texts are set first and places worked out afterwards, because the widths come from the size
// hints of the new texts.
void TerminalDrawer::layoutHeader() {
  const bool pinned = m_registry.pinnedKey() == m_target.key;
  m_title->setText(pinned ? QStringLiteral("Terminal · ") + m_target.name
                          : QStringLiteral("Terminal"));
  m_pin->setSymbol(pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"));
  m_pin->setHelp(pinned ? QStringLiteral("Lösen — nur noch hier zeigen")
                        : QStringLiteral("Anheften — auf jeder Seite zeigen"));
  m_pin->setColor(pinned ? Theme::palette().accentNS : withAlpha(TerminalStyle::headerInk(), 0.55));
  static_cast<ElidedPathLabel*>(m_folder)->setPath(m_session ? m_session->displayPath()
                                                             : m_target.folder);
  // An exit code of any value, 0 included, means the shell has ended; the tests below ask whether
  // there is one, not what it is.
  const std::optional<int> code = m_session ? m_session->exitCode() : std::nullopt;
  m_state->setText(code ? QStringLiteral("Beendet (Code %1)").arg(*code) : QString());
  m_state->setVisible(code.has_value());
  m_restartText->setVisible(code.has_value());
  m_restart->setVisible(!code.has_value());

  // Left: symbol, title, folder (shrinking); right: state, pin, settings, end, close.
  const int h = headerHeight;
  const int gap = 8;
  int left = 14;
  const auto place = [&](QWidget* w, int width) {
    w->setGeometry(left, (h - w->sizeHint().height()) / 2, width, w->sizeHint().height());
    left += width + gap;
  };
  int right = width() - 8;
  const auto placeRight = [&](QWidget* w, int width, int height) {
    right -= width;
    w->setGeometry(right, (h - height) / 2, width, height);
    right -= gap;
  };
  // Placed from the right edge inwards, so the first in the list ends up outermost.
  for (HeaderIconButton* b : {m_close, m_end, m_settings, m_pin})
    placeRight(b, HeaderIconButton::side, HeaderIconButton::side);
  if (code) {
    placeRight(m_restartText, m_restartText->sizeHint().width(),
               m_restartText->sizeHint().height());
    placeRight(m_state, m_state->sizeHint().width(), m_state->sizeHint().height());
  } else {
    placeRight(m_restart, HeaderIconButton::side, HeaderIconButton::side);
  }
  m_symbol->setGeometry(left, (h - 14) / 2, 14, 14);
  left += 14 + gap;
  place(m_title, m_title->sizeHint().width());
  // The last placeRight() already took off a gap; it is added back and 8 kept clear instead. With
  // right at 400 and left at 120 the folder gets 280, and in a narrow drawer, where the two sides
  // meet, 0.
  m_folder->setGeometry(left, (h - m_folder->sizeHint().height()) / 2,
                        std::max(0, right + gap - 8 - left), m_folder->sizeHint().height());
  m_container->setGeometry(0, h, width(), std::max(0, height() - h));
}

void TerminalDrawer::resizeEvent(QResizeEvent*) { layoutHeader(); }

void TerminalDrawer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor background = TerminalStyle::shownBackground();
  const QColor ink = TerminalStyle::headerInk();
  p.fillRect(rect(), background);
  // Translucent header colours are composited over the terminal's background.
  const QRect header(0, 0, width(), headerHeight);
  p.fillRect(header, Theme::composite(background, withAlpha(ink, 0.04)));
  // The line takes the header's last row, y 27 of 28, so the container, which starts at y 28, does
  // not cover it.
  p.fillRect(QRect(0, headerHeight - 1, width(), 1),
             Theme::composite(background, withAlpha(ink, 0.08)));
}
