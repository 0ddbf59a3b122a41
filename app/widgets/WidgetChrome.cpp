/*
 * Draws and drives the frame around one start board card. The chrome keeps its state in a Config;
 * setters, hover, theme and store signals change it and then call refresh, which pushes it into
 * header, edit bar and handle, while paintEvent derives the surface afresh. Pointer input on the
 * header, on the card in edit mode or on the resize handle runs through gesturePress, gestureMove
 * and gestureRelease and leaves as callbacks. Content-driven cards report their height through
 * measure. The style popover follows the store's styling value, so a click on the brush button
 * goes to the store first and comes back as a signal.
 */
#include "app/widgets/WidgetChrome.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/look/Controls.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/state/DashboardStore.h"
#include "app/widgets/WidgetLook.h"
#include "app/widgets/WidgetSettingsPopover.h"

namespace {

const QString headerHelp = QStringLiteral("Ziehen verschiebt die Kachel · Doppelklick öffnet");

// A symbol drawn at a text size; `shown` false keeps its place but paints nothing.
class SymbolView : public QWidget {
 public:
  SymbolView(const QString& symbol, qreal pointSize, QWidget* parent)
      : QWidget(parent), m_symbol(symbol), m_size(pointSize) {
    // The glyph box may have a fractional width, so it is rounded up to keep the glyph from being
    // clipped.
    const int side = int(std::ceil(Icons::glyphRect({}, pointSize).width()));
    setFixedSize(side, side);
    // This repaints with the stored m_color. The new theme's colour arrives separately, when the
    // chrome's refresh calls setColor.
    connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  }
  void setColor(const QColor& c) {
    m_color = c;
    update();
  }
  void setShown(bool shown) {
    m_shown = shown;
    update();
  }
  bool shown() const { return m_shown; }
  void setSymbol(const QString& s) {
    m_symbol = s;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!m_shown) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, QRectF(rect()), m_symbol, m_color);
  }

 private:
  QString m_symbol;
  qreal m_size;
  QColor m_color = Theme::inkNS(0.55);
  bool m_shown = true;
};

// The header title: the section caption in the card's tint, cut to one line.
class ChromeTitle : public SectionLabel {
 public:
  ChromeTitle(const QString& text, QWidget* parent) : SectionLabel(text, 10, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  void setColor(const QColor& c) {
    m_color = c;
    update();
  }
  QColor color() const { return m_color; }
  // A minimum width of 0 lets the header row squeeze the title below its text width; paintEvent
  // then elides it instead of the card being forced wider.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
  void setTitle(const QString& text) {
    setText(text);
    updateTip();
  }

 protected:
  // Where the card is too narrow for the whole title, the tooltip holds it.
  void updateTip() {
    // The answer depends on both text and width, so setTitle and resizeEvent each ask again.
    const bool cut = width() < sizeHint().width();
    // Escaping keeps a title that contains something like a tag from being read as rich text by
    // the tooltip.
    setToolTip(cut ? displayText().toHtmlEscaped() : QString());
  }
  void resizeEvent(QResizeEvent* event) override {
    SectionLabel::resizeEvent(event);
    updateTip();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(labelFont());
    p.setPen(m_color);
    const QFontMetricsF fm(labelFont());
    p.drawText(QRectF(rect()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(displayText(), Qt::ElideRight, width()));
  }

 private:
  QColor m_color = Theme::inkNS(0.55);
};

// The small "Öffnen" arrow of the header.
class OpenButton : public QAbstractButton {
 public:
  explicit OpenButton(QWidget* parent) : QAbstractButton(parent) {
    setToolTip(QStringLiteral("Öffnen"));
    setAccessibleName(QStringLiteral("Öffnen"));
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy, a click on the arrow leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    const int side = int(std::ceil(Icons::glyphRect({}, 9).width()));
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, QRectF(rect()), QStringLiteral("arrow.up.right"), Theme::inkNS(0.55));
  }
};

// The two diagonal strokes at the bottom-trailing corner.
class ResizeHandle : public QWidget {
 public:
  explicit ResizeHandle(WidgetChrome* chrome) : QWidget(chrome), m_chrome(chrome) {
    setFixedSize(24, 24);
    setCursor(Qt::SizeFDiagCursor);
    setToolTip(QStringLiteral("Ziehen ändert die Größe"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const bool editing = m_chrome->config().editing;
    // Only the painting stops here. The handle stays in place and still takes presses, and it
    // reads the chrome's state directly, so the chrome has to call update on it when that state
    // changes.
    if (!editing && !m_chrome->hovering()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(editing ? Theme::palette().accentNS : Theme::inkNS(0.3), 1.2);
    p.setPen(pen);
    const QRectF area(5, 5, 14, 14);
    // For d = 4 the stroke runs from (16, 9) to (9, 16), for d = 8 from (16, 13) to (13, 16): two
    // parallel diagonals, the shorter one nearer the corner.
    for (qreal d : {4.0, 8.0})
      p.drawLine(QPointF(area.left() + area.width() - 3, area.top() + d),
                 QPointF(area.left() + d, area.top() + area.height() - 3));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // The press is handled and accepted here; if it went on to the chrome, edit mode would begin a
    // move instead of a resize.
    m_chrome->gesturePress(CardDrag::Kind::resize, e->globalPosition());
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override { m_chrome->gestureMove(e->globalPosition()); }
  void mouseReleaseEvent(QMouseEvent*) override { m_chrome->gestureRelease(); }
  // Swallowed so that it doesn't reach the chrome, where a double-click opens the card.
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }

 private:
  WidgetChrome* m_chrome;
};

// The capsule of edit buttons at the top-trailing corner.
class EditBar : public QWidget {
 public:
  explicit EditBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // Each margin is 4 points inside the capsule plus the inset that paintEvent leaves on that
    // side (2, 1, 2 and 3), so both places must change together.
    row->setContentsMargins(4 + 2, 4 + 1, 4 + 2, 4 + 3);  // room for the shadow
    row->setSpacing(2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).adjusted(2, 1, -2, -3);
    const qreal r = bar.height() / 2;
    // A soft shadow: black at 15 % spread over a few widening capsules, one point down.
    for (int i = 3; i >= 1; --i) {
      QPainterPath s;
      const QRectF sr = bar.translated(0, 1).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6);
      s.addRoundedRect(sr, sr.height() / 2, sr.height() / 2);
      // Where the three capsules overlap, their 5 % layers add up to roughly 15 %. The widest
      // grows by 1.8 and sits one point lower, which leaves 0.2 points to the widget's edge, so
      // the shadow isn't cut off.
      p.fillPath(s, QColor::fromRgbF(0, 0, 0, 0.05f));
    }
    QPainterPath path;
    path.addRoundedRect(bar, r, r);
    p.fillPath(path, WidgetLook::editBarColor());
  }
};

}  // namespace

// ---- EditBarButton -----------------------------------------------------------------

EditBarButton::EditBarButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
  setToolTip(help.toHtmlEscaped());
  setAccessibleName(help);
  setFixedSize(24, 22);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void EditBarButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  // The disc takes the shorter side: in a 24 by 22 button it is 22 across and starts at x = 1.
  const qreal d = std::min(r.width(), r.height());
  const QRectF circle(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
  if (m_hover || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::inkNS(0.05));
    p.drawEllipse(circle);
  }
  Icons::paint(p, Icons::glyphRect(r.center(), 11), m_symbol, Theme::inkNS(m_hover ? 0.92 : 0.55));
}

void EditBarButton::enterEvent(QEnterEvent* e) {
  m_hover = true;
  update();
  QAbstractButton::enterEvent(e);
}

void EditBarButton::leaveEvent(QEvent* e) {
  m_hover = false;
  update();
  QAbstractButton::leaveEvent(e);
}

// Clicks count inside the disc and not in the button's corners. With the centre at (12, 11) and a
// radius of 11, a click at (12, 1) is 10 away and hits, while one at (23, 1) is about 14.9 away
// and misses.
bool EditBarButton::hitButton(const QPoint& pos) const {
  const QPointF c = QRectF(rect()).center();
  const qreal r = std::min(width(), height()) / 2.0;
  return QLineF(c, QPointF(pos)).length() <= r;
}

// ---- WidgetChrome ------------------------------------------------------------------

WidgetChrome::WidgetChrome(WidgetEnv env, Config config, QWidget* accessory, QWidget* content,
                           QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_config(std::move(config)), m_content(content) {
  setAttribute(Qt::WA_Hover);
  WidgetLook::followLook(this);
  setMouseTracking(false);
  m_stack = new QVBoxLayout(this);
  m_stack->setSpacing(4);
  // Needs m_stack, and must come before the content host is added, because the order of adding
  // puts the header on top.
  buildHeader(accessory);

  m_contentHost = new QWidget(this);
  m_contentLayout = new QVBoxLayout(m_contentHost);
  m_contentLayout->setContentsMargins(0, 0, 0, 0);
  m_stack->addWidget(m_contentHost, 1);
  placeContent();

  // The handle and the edit bar belong to no layout. They float over the card, and placeOverlays
  // moves them after each resize and refresh.
  m_handle = new ResizeHandle(this);
  m_editBar = new EditBar(this);
  // The cast holds because the EditBar constructor installs a QHBoxLayout.
  auto* barRow = static_cast<QHBoxLayout*>(m_editBar->layout());
  m_style = new EditBarButton(QStringLiteral("paintbrush"), QStringLiteral("Gestalten"), m_editBar);
  m_hide = new EditBarButton(QStringLiteral("eye.slash"), QStringLiteral("Ausblenden"), m_editBar);
  m_remove = new EditBarButton(QStringLiteral("trash"), QStringLiteral("Entfernen"), m_editBar);
  barRow->addWidget(m_style);
  barRow->addWidget(m_hide);
  barRow->addWidget(m_remove);
  connect(m_style, &QAbstractButton::clicked, this, [this] {
    // The popover isn't opened here. The store's stylingChanged signal leads to followStyling,
    // which does it, so styling set from elsewhere takes the same path.
    if (m_env.store) m_env.store->setStyling(m_config.widget.id);
  });
  connect(m_hide, &QAbstractButton::clicked, this, [this] {
    const QString id = m_config.widget.id;
    // The id is captured by value, so the change doesn't read this chrome while the store applies
    // it.
    if (m_env.store) m_env.store->update([id](Dashboard& d) { d = d.toggledHidden(id); }, true);
  });
  connect(m_remove, &QAbstractButton::clicked, this, [this] {
    const QString id = m_config.widget.id;
    if (m_env.store) m_env.store->update([id](Dashboard& d) { d = d.removing(id); }, true);
  });
  if (m_env.store) {
    connect(m_env.store, &DashboardStore::stylingChanged, this, &WidgetChrome::followStyling);
    // The layout matters even if this card's own data stays the same: refresh reads the page's
    // autoProjectPiles to decide whether the card can be removed.
    connect(m_env.store, &DashboardStore::dashboardChanged, this, &WidgetChrome::refresh);
  }
  connect(Theme::changes(), &ThemeChanges::changed, this, &WidgetChrome::refresh);
  // Comes after the parts are built, since refresh touches the header, content host, edit bar and
  // handle without null checks.
  refresh();
  // The store may already name this card when the chrome is created, and then no signal would
  // follow to open the popover.
  followStyling();
}

// The pointer is a QPointer, so a popover that is already gone reads as null and the delete does
// nothing.
WidgetChrome::~WidgetChrome() { delete m_popover.data(); }

// Fills the row from left to right: symbol, title, optional accessory, a stretch, open button and
// grip. The stretch keeps the last two at the right edge however short the title is.
void WidgetChrome::buildHeader(QWidget* accessory) {
  m_header = new QWidget(this);
  m_header->setCursor(Qt::OpenHandCursor);
  m_headerRow = new QHBoxLayout(m_header);
  m_headerRow->setSpacing(8);
  // Created even when the config has no symbol, so that setSymbol can bring one in later; refresh
  // hides it until then.
  auto* symbol = new SymbolView(m_config.symbol.value_or(QString()), 10, m_header);
  m_symbol = symbol;
  m_headerRow->addWidget(symbol);
  m_title = new ChromeTitle(m_config.title, m_header);
  m_headerRow->addWidget(m_title, 0);
  m_accessory = accessory;
  if (accessory) {
    accessory->setParent(m_header);
    m_headerRow->addWidget(accessory);
  }
  m_headerRow->addSpacing(4);
  m_headerRow->addStretch(1);
  m_open = new OpenButton(m_header);
  connect(m_open, &QAbstractButton::clicked, this, [this] {
    if (m_config.onOpen) m_config.onOpen();
  });
  m_headerRow->addWidget(m_open);
  auto* grip = new SymbolView(QStringLiteral("line.3.horizontal"), 10, m_header);
  m_grip = grip;
  m_headerRow->addWidget(grip);
  m_stack->addWidget(m_header);
}

// Hangs the content into its host according to fixedHeight and scrolls. It can run again on a
// built card, so it first undoes the previous arrangement, including the stretch item, and keeps
// the content widget itself alive.
void WidgetChrome::placeContent() {
  if (m_scroll) {
    // A scroll area owns its widget and would delete the content along with itself; takeWidget
    // hands it back first.
    if (m_content) m_scroll->takeWidget();
    m_scroll->hide();
    m_scroll->deleteLater();
    m_scroll = nullptr;
  }
  if (m_content) m_contentLayout->removeWidget(m_content);
  while (QLayoutItem* item = m_contentLayout->takeAt(0)) delete item;
  if (!m_content) return;
  if (m_config.fixedHeight && m_config.scrolls) {
    // Fixed height with scrolling: the content follows the viewport's width and only the vertical
    // bar can appear. The backgrounds are switched off so that the card's painted surface shows
    // through.
    m_scroll = new QScrollArea(m_contentHost);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_content->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false);  // setWidget turns it on
    m_contentLayout->addWidget(m_scroll);
  } else if (m_config.fixedHeight) {
    m_content->setParent(m_contentHost);
    m_contentLayout->addWidget(m_content, 1);
  } else {
    m_content->setParent(m_contentHost);
    m_contentLayout->addWidget(m_content, 0);
    // The content keeps its own height at the top, and the stretch takes up whatever the host has
    // beyond that.
    m_contentLayout->addStretch(1);
  }
  // Changing a widget's parent hides it, so it has to be shown again after the move.
  m_content->show();
}

// Collected anew on each call instead of being cached, so refresh and paintEvent see the current
// hover, edit and drop state.
WidgetLook::Input WidgetChrome::lookInput() const {
  WidgetLook::Input in;
  in.kind = m_config.widget.kind;
  in.style = m_config.widget.style;
  in.defaultTint = m_config.defaultTint;
  in.customBackground = bool(m_config.customBackground);
  in.editing = m_config.editing;
  in.dropTargeted = m_config.dropTargeted;
  in.hovering = m_hover;
  return in;
}

QPainterPath WidgetChrome::shape() const {
  const qreal r = WidgetLook::cornerRadius(m_config.widget.style.radius);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), r, r);
  return path;
}

// Brings the child widgets in line with m_config, m_hover, the theme and the store. Setters change
// the state first and then call this; it may run any number of times.
void WidgetChrome::refresh() {
  const WidgetInstance& w = m_config.widget;
  const WidgetLook::Input in = lookInput();
  const qreal pad = WidgetLook::padding(w.kind, w.style.density);
  m_stack->setContentsMargins(int(pad), int(pad), int(pad), int(pad));

  const bool showHeader = w.style.showTitle && w.kind != WidgetKind::welcome;
  m_header->setVisible(showHeader);
  // In edit mode the row gives up 84 points on the right, where the edit bar floats over the
  // header.
  m_headerRow->setContentsMargins(0, 0, m_config.editing ? 84 : 0, 4);
  m_header->setToolTip(m_config.editing ? QString() : headerHelp);
  const auto tint = WidgetLook::tint(in);
  const QColor headerColor = tint.value_or(Theme::inkNS(0.55));
  // m_symbol, m_title and m_grip are plain QWidget pointers because their classes are local to
  // this source; the casts rely on what buildHeader created.
  auto* symbol = static_cast<SymbolView*>(m_symbol);
  symbol->setVisible(m_config.symbol.has_value());
  symbol->setSymbol(m_config.symbol.value_or(QString()));
  symbol->setColor(headerColor);
  auto* title = static_cast<ChromeTitle*>(m_title);
  title->setTitle(m_config.title);
  title->setColor(headerColor);
  m_open->setVisible(m_config.onOpen && m_hover && !m_config.editing);
  auto* grip = static_cast<SymbolView*>(m_grip);
  grip->setVisible(!m_config.editing);
  grip->setColor(Theme::inkNS(0.3));
  // Hovering changes only the painting and not the visibility, so the grip keeps its place in the
  // row while the pointer comes and goes.
  grip->setShown(m_hover);

  // Makes presses on the content land on the chrome, which is what lets the whole card be dragged
  // in edit mode.
  m_contentHost->setAttribute(Qt::WA_TransparentForMouseEvents, m_config.editing);
  m_editBar->setVisible(m_config.editing);
  // A page pile can't be removed, and neither can a project pile while the page's autoProjectPiles
  // is on. Without a store, a project pile counts as removable.
  bool removable = !w.isPagePile();
  if (w.isProjectPile() && m_env.store && m_env.store->dashboard().page.autoProjectPiles)
    removable = false;
  m_remove->setVisible(removable);
  // The bar's width depends on which buttons are visible, and placeOverlays aligns it by that
  // width, so the order is: visibility, size, position. Three buttons give 88 points, two give 62.
  m_editBar->adjustSize();
  placeOverlays();
  m_handle->update();
  update();
}

void WidgetChrome::placeOverlays() {
  m_handle->move(width() - m_handle->width(), height() - m_handle->height());
  m_handle->raise();
  // The capsule sits 6 points inside the top-trailing corner (its shadow margin aside).
  m_editBar->move(width() - m_editBar->width() - 6 + 2, 6 - 1);
  m_editBar->raise();
}

void WidgetChrome::setWidget(const WidgetInstance& widget) {
  if (widget == m_config.widget) return;
  m_config.widget = widget;
  refresh();
}

void WidgetChrome::setTitle(const QString& title) {
  m_config.title = title;
  refresh();
}

void WidgetChrome::setDefaultTint(const std::optional<QColor>& tint) {
  m_config.defaultTint = tint;
  refresh();
}

void WidgetChrome::setSymbol(const std::optional<QString>& symbol) {
  if (m_config.symbol == symbol) return;
  m_config.symbol = symbol;
  refresh();
}

void WidgetChrome::setOnOpen(std::function<void()> onOpen) {
  m_config.onOpen = std::move(onOpen);
  refresh();
}

void WidgetChrome::setEditing(bool editing) {
  if (m_config.editing == editing) return;
  m_config.editing = editing;
  refresh();
}

void WidgetChrome::setDropTargeted(bool targeted) {
  if (m_config.dropTargeted == targeted) return;
  m_config.dropTargeted = targeted;
  // Repainting is enough here, as paintEvent collects the look again with the new flag.
  update();
}

void WidgetChrome::setFixedHeight(bool fixedHeight, bool scrolls) {
  if (m_config.fixedHeight == fixedHeight && m_config.scrolls == scrolls) return;
  m_config.fixedHeight = fixedHeight;
  m_config.scrolls = scrolls;
  placeContent();
  // Forgets the last report, so a card that returns to content height reports again even at the
  // same value. After 120, then fixed, then free at 120, measure would otherwise stay silent.
  if (!fixedHeight) m_measured.reset();
  measure();
}

QList<EditBarButton*> WidgetChrome::editBarButtons() const {
  QList<EditBarButton*> out;
  // Asks isHidden and not isVisible, so the result also holds while the bar itself is hidden
  // outside edit mode.
  for (EditBarButton* b : {m_style, m_hide, m_remove})
    if (!b->isHidden()) out.append(b);
  return out;
}

void WidgetChrome::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const WidgetLook::Input in = lookInput();
  const QPainterPath path = shape();
  switch (WidgetLook::background(in)) {
    case WidgetLook::Background::custom:
      // The custom painter is clipped to the rounded shape; save and restore keep that clip and
      // its other painter changes away from the border drawn below.
      p.save();
      p.setClipPath(path);
      m_config.customBackground(p, QRectF(rect()));
      p.restore();
      break;
    case WidgetLook::Background::glass:
      p.fillPath(path, WidgetLook::glassFill());
      break;
    case WidgetLook::Background::fill:
      p.fillPath(path, WidgetLook::fill(in));
      break;
  }
  const WidgetLook::Stroke s = WidgetLook::stroke(in);
  if (s.color.alpha() == 0) return;
  QPen pen(s.color, s.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  if (!s.dash.isEmpty()) {
    QList<qreal> pattern;  // QPen counts dashes in line widths
    // With a line width of 1.5, for example, a dash of 6 points becomes 4.
    for (qreal d : s.dash) pattern.append(d / s.width);
    pen.setDashPattern(pattern);
    pen.setDashOffset(0);
  }
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const qreal r = WidgetLook::cornerRadius(m_config.widget.style.radius);
  // A pen is centred on its path, so the outline moves in by half the line width to stay inside
  // the card. The radius shrinks with it: radius 14 and width 2 give an inset of 1 and a radius of
  // 13; the lower bound of 0 covers square corners.
  const qreal inset = s.width / 2;
  const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  p.drawRoundedRect(inner, std::max<qreal>(0, r - inset), std::max<qreal>(0, r - inset));
}

void WidgetChrome::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
  measure();
}

bool WidgetChrome::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A layout request arrives when the content's size needs change, which can alter the card's
  // height without any resize of the chrome.
  if (event->type() == QEvent::LayoutRequest) measure();
  return handled;
}

// Reports the height the whole stack needs, margins and header included, for cards whose content
// decides. Where text wraps, the height is computed for the current width; before the first layout
// the size hint's width stands in.
void WidgetChrome::measure() {
  if (m_config.fixedHeight || !m_config.onMeasure) return;
  const int w = width() > 0 ? width() : sizeHint().width();
  const qreal h = m_stack->hasHeightForWidth() ? m_stack->totalHeightForWidth(w)
                                               : m_stack->totalSizeHint().height();
  if (m_measured && *m_measured == h) return;
  // Stored before the callback: if the board resizes the card from within onMeasure, the nested
  // call finds the same height and stops instead of looping.
  m_measured = h;
  m_config.onMeasure(h);
}

void WidgetChrome::enterEvent(QEnterEvent* event) {
  m_hover = true;
  refresh();
  QWidget::enterEvent(event);
}

void WidgetChrome::leaveEvent(QEvent* event) {
  m_hover = false;
  refresh();
  QWidget::leaveEvent(event);
}

void WidgetChrome::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A spontaneous hide comes from the window system, such as minimising, and leaves the popover
  // alone; hiding by the application closes it.
  if (!event->spontaneous()) closePopover();
}

// Measuring against the board and not the card keeps the distance right while the card itself
// moves under the pointer.
QPointF WidgetChrome::toBoard(QPointF globalPos) const {
  return m_config.board ? m_config.board->mapFromGlobal(globalPos) : globalPos;
}

void WidgetChrome::gesturePress(CardDrag::Kind kind, QPointF globalPos) {
  m_gesture = Gesture{kind, toBoard(globalPos), false};
}

// From a start at (100, 100), a move to (102, 102) is about 2.8 long and stays silent. One to
// (103, 101) is about 3.2, starts the drag and reports the full (3, 1). Once started, the drag
// goes on reporting even if the pointer returns to its start.
void WidgetChrome::gestureMove(QPointF globalPos) {
  if (!m_gesture) return;
  const QPointF delta = toBoard(globalPos) - m_gesture->start;
  if (!m_gesture->started) {
    if (std::hypot(delta.x(), delta.y()) < dragThreshold) return;
    m_gesture->started = true;
  }
  if (m_config.onGesture) m_config.onGesture(m_gesture->kind, QSizeF(delta.x(), delta.y()));
}

void WidgetChrome::gestureRelease() {
  const bool started = m_gesture && m_gesture->started;
  // Cleared before the callback runs, so code called from onGestureEnd finds no gesture in
  // progress. A press that never passed the threshold ends without a callback.
  m_gesture.reset();
  if (started && m_config.onGestureEnd) m_config.onGestureEnd();
}

void WidgetChrome::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // The visibility check is needed because a hidden header keeps its old geometry and would still
  // seem to be hit.
  const bool onHeader = m_header->isVisible() && m_header->geometry().contains(event->pos());
  if (m_config.editing || onHeader) {
    if (onHeader || m_config.editing) m_header->setCursor(Qt::ClosedHandCursor);
    gesturePress(CardDrag::Kind::move, event->globalPosition());
  }
  event->accept();
}

void WidgetChrome::mouseMoveEvent(QMouseEvent* event) {
  // Harmless without a gesture: after a press on the content outside edit mode, gestureMove
  // returns at once.
  gestureMove(event->globalPosition());
  event->accept();
}

void WidgetChrome::mouseReleaseEvent(QMouseEvent* event) {
  m_header->setCursor(Qt::OpenHandCursor);
  gestureRelease();
  event->accept();
}

void WidgetChrome::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (!m_config.editing && m_config.onOpen) m_config.onOpen();
}

void WidgetChrome::contextMenuEvent(QContextMenuEvent* event) {
  if (!m_config.menu) return;
  // At most one context menu exists per card. The new one deletes itself on closing, and the
  // QPointer then turns null.
  delete m_menu.data();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  m_config.menu(*menu);
  m_menu = menu;
  if (menu->isEmpty()) {
    delete menu;
    return;
  }
  menu->popup(event->globalPos());
  event->accept();
}

// Compares the store's styling with this card's id and opens or closes the popover to match. If
// both already agree, nothing happens, so repeated signals are harmless.
void WidgetChrome::followStyling() {
  if (!m_env.store) return;
  const bool mine = m_env.store->styling() == m_config.widget.id;
  if (mine && !m_popover) {
    m_popover = new WidgetSettingsPopover(m_env, m_config.widget.id, m_style);
    // A closed popover is only deleted later; forget it at once so a new one can open.
    connect(m_popover, &WidgetSettingsPopover::closed, this, [this] { m_popover = nullptr; });
    connect(m_popover, &WidgetSettingsPopover::dismissed, this, [this] {
      // The check matters when styling has already moved to another card: clearing it regardless
      // would wipe out that card's selection.
      if (m_env.store && m_env.store->styling() == m_config.widget.id)
        m_env.store->setStyling(std::nullopt);
    });
    m_popover->present();
  } else if (!mine && m_popover) {
    m_popover->closeQuietly();
  }
}

void WidgetChrome::closePopover() {
  if (m_popover) m_popover->close();
}
