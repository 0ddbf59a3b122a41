/*
 * Paints the sidebar's clickable tiles by hand and keeps the little state they need. Setters such
 * as setActive() return early on an equal value, else store it and ask for a repaint; paintEvent()
 * then draws from the stored state, with SidebarTile::paint() laying the background under the dock
 * buttons, the search field and the chips. A click changes nothing here: the owner reacts to it
 * and sets the new state through the setters. Colours are fetched from the theme at each paint, so
 * a theme change needs no more than an update().
 */
#include "app/sidebar/SidebarBlocks.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/look/Controls.h"
#include "app/look/GlassSidebar.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "core/text/Text.h"

namespace {

// The common setup of the buttons. WA_Hover makes Qt repaint a button when the pointer enters or
// leaves, which hovered() relies on, since it is read only while painting. The button is the
// receiver of the theme connection, so the connection ends with it.
void setUpTile(QAbstractButton* button) {
  button->setFocusPolicy(Qt::NoFocus);
  button->setAttribute(Qt::WA_Hover);
  button->setCursor(Qt::ArrowCursor);
  QObject::connect(Theme::changes(), &ThemeChanges::changed, button, qOverload<>(&QWidget::update));
}

bool hovered(const QWidget* w) { return w->testAttribute(Qt::WA_UnderMouse); }

}  // namespace

namespace SidebarTile {

// Active wins over hover, and both replace `resting` instead of blending with it. The accent's own
// alpha is overwritten by 0.12.
void paint(QPainter& painter, const QRectF& rect, bool active, bool hover, const QColor& resting) {
  QColor fill = resting;
  if (active) {
    fill = Theme::accent();
    fill.setAlphaF(0.12f);
  } else if (hover) {
    fill = Theme::inkNS(0.05);
  }
  // Callers pass Qt::transparent for a tile without a resting background; there is nothing to fill
  // then.
  if (fill.alpha() == 0) return;
  const qreal radius = SidebarGlass::isActive() ? 10 : 8;
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, fill);
}

}  // namespace SidebarTile

// ---- DockIconButton --------------------------------------------------------------------

DockIconButton::DockIconButton(const QString& symbol, double height, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_height(height) {
  setUpTile(this);
  setFixedHeight(int(height));
}

void DockIconButton::setSymbol(const QString& symbol) {
  if (symbol == m_symbol) return;
  m_symbol = symbol;
  update();
}

void DockIconButton::setActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  update();
}

// The fixed height cuts off fractions (34.5 becomes 34), and sizeHint() does the same, so the two
// agree.
void DockIconButton::setTileHeight(double height) {
  m_height = height;
  setFixedHeight(int(height));
  updateGeometry();
}

QSize DockIconButton::sizeHint() const { return {36, int(m_height)}; }

void DockIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  SidebarTile::paint(p, rect(), m_active, hovered(this) || isDown(), Qt::transparent);
  // A 16 by 16 box in the middle: in a tile of 36 by 36 it spans 10 to 26 both ways.
  const QRectF glyph(QPointF(width() / 2.0 - 8, height() / 2.0 - 8), QSizeF(16, 16));
  Icons::paint(p, glyph, m_symbol, m_active ? Theme::accent() : Theme::inkNS(0.55));
}

// ---- SidebarSearchField ----------------------------------------------------------------

SidebarSearchField::SidebarSearchField(QWidget* parent) : QAbstractButton(parent) {
  setUpTile(this);
  setObjectName(QStringLiteral("sidebarSearchField"));
  setToolTip(QStringLiteral("Schnellwechsler: Projekte, Notizen, Volltext (Strg+K)"));
  setAccessibleName(QStringLiteral("Suchen"));
  setFixedHeight(30);
}

void SidebarSearchField::setIconMode(bool iconMode) {
  if (iconMode == m_iconMode) return;
  m_iconMode = iconMode;
  // These two heights are repeated in sizeHint() and must be changed together with it.
  setFixedHeight(iconMode ? 34 : 30);
  update();
}

void SidebarSearchField::setActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  update();
}

QSize SidebarSearchField::sizeHint() const { return {120, m_iconMode ? 34 : 30}; }

void SidebarSearchField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool hover = hovered(this) || isDown();
  if (m_iconMode) {
    SidebarTile::paint(p, rect(), m_active, hover, Qt::transparent);
    const QRectF glyph(QPointF(width() / 2.0 - 8, height() / 2.0 - 8), QSizeF(16, 16));
    Icons::paint(p, glyph, QStringLiteral("magnifyingglass"),
                 m_active ? Theme::accent() : Theme::inkNS(0.55));
    return;
  }
  SidebarTile::paint(p, rect(), m_active, hover, Theme::inkNS(0.04));
  const QColor ink = Theme::inkNS(0.55);
  qreal x = 10;
  Icons::paint(p, QRectF(x, (height() - 12) / 2.0, 12, 12), QStringLiteral("magnifyingglass"), ink);
  x += 12 + 7;
  const QFont hintFont = Font::adhd(11);
  const qreal hintWidth = QFontMetricsF(hintFont).horizontalAdvance(QStringLiteral("Strg+K"));
  p.setFont(hintFont);
  p.setPen(Theme::inkNS(0.3));
  // The shortcut is placed first, from the right edge, because the label gets what is left. With a
  // field 200 wide and a shortcut 36 wide, the hint starts at 154 and the label runs from 29 to
  // 150. The clamp below keeps its width from going negative in a narrow field.
  const QRectF hint(width() - 10 - hintWidth, 0, hintWidth + 1, height());
  p.drawText(hint, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
             QStringLiteral("Strg+K"));
  p.setFont(Font::adhd(12));
  p.setPen(ink);
  p.drawText(QRectF(x, 0, std::max(0.0, hint.left() - 4 - x), height()),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, QStringLiteral("Suchen …"));
}

// ---- Page chips ------------------------------------------------------------------------

PageChip::PageChip(BoardPage page, QWidget* parent) : QAbstractButton(parent), m_page(page) {
  setUpTile(this);
  setObjectName(QStringLiteral("pageChip-") + toRaw(page));
  setFixedHeight(30);
}

void PageChip::setName(const QString& name) {
  if (name == m_name) return;
  m_name = name;
  setAccessibleName(name);
  update();
}

void PageChip::setActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  update();
}

void PageChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  SidebarTile::paint(p, rect(), m_active, hovered(this) || isDown(), Theme::inkNS(0.03));
  const QColor ink = Theme::inkNS(m_active ? 0.92 : 0.55);
  const QString& name = m_name;
  const QFont font = Font::adhd(12, m_active ? QFont::DemiBold : QFont::Normal);
  const QFontMetricsF fm(font);
  // Room for the name after 8 at each side, 12 for the symbol and 6 for the gap. In a chip 100
  // wide that is 66: a name 30 wide makes a block of 48 that starts at 26, while a name 90 wide is
  // cut to at most 66 and starts at 8 or slightly later. It is measured in the font it is drawn
  // with, since the active chip's semibold is wider.
  const qreal room = std::max(0.0, width() - 16.0 - 12 - 6);
  const QString shown = fm.elidedText(name, Qt::ElideRight, room);
  const qreal total = 12 + 6 + fm.horizontalAdvance(shown);
  qreal x = std::max(8.0, (width() - total) / 2);
  Icons::paint(p, QRectF(x, (height() - 12) / 2.0, 12, 12),
               m_page == BoardPage::privat ? QStringLiteral("person") : QStringLiteral("briefcase"),
               ink);
  x += 12 + 6;
  p.setFont(font);
  p.setPen(ink);
  p.drawText(QRectF(x, 0, width() - x, height()),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

SidebarPageChips::SidebarPageChips(QWidget* parent)
    : QWidget(parent),
      m_private(new PageChip(BoardPage::privat, this)),
      m_work(new PageChip(BoardPage::work, this)) {
  setObjectName(QStringLiteral("sidebarPageChips"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(m_private, 1);
  row->addWidget(m_work, 1);
  connect(m_private, &QAbstractButton::clicked, this, [this] { emit selected(BoardPage::privat); });
  connect(m_work, &QAbstractButton::clicked, this, [this] { emit selected(BoardPage::work); });
}

void SidebarPageChips::setSelected(std::optional<BoardPage> page) {
  // An empty `page` equals neither value, so both chips go inactive, as needed when no board page
  // is shown.
  m_private->setActive(page == BoardPage::privat);
  m_work->setActive(page == BoardPage::work);
}

PageChip* SidebarPageChips::chip(BoardPage page) const {
  // Any value other than privat yields the work chip, so the result is never null.
  return page == BoardPage::privat ? m_private : m_work;
}

// ---- Group header ----------------------------------------------------------------------

SidebarGroupHeader::SidebarGroupHeader(QWidget* parent) : QAbstractButton(parent) {
  setUpTile(this);
  setObjectName(QStringLiteral("sidebarGroupHeader"));
  setFixedHeight(38);
}

void SidebarGroupHeader::setHeader(const QString& title, int count, bool collapsed, bool animate) {
  if (title == m_title && count == m_count && collapsed == m_collapsed) return;
  // This must come before m_collapsed is overwritten: the comparison with the old side decides
  // whether the chevron glides. A change of only the title or count sets the angle without
  // animation.
  m_angle.set(collapsed ? 0 : 90, animate && collapsed != m_collapsed);
  m_title = title;
  m_count = count;
  m_collapsed = collapsed;
  setAccessibleName(title);
  setToolTip(collapsed ? QStringLiteral("Ausklappen") : QStringLiteral("Einklappen"));
  update();
}

// The header itself refuses the focus (see setUpTile), so whoever handles the keys reports here
// when it is the current row. The flag only draws the ring.
void SidebarGroupHeader::setKeyboardFocus(bool focused) {
  if (focused == m_keyboardFocus) return;
  m_keyboardFocus = focused;
  update();
}

void SidebarGroupHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // 18 above, 6 below, 8 at the sides; the content row between.
  const QRectF content(8, 18, width() - 16, height() - 24);
  if (m_keyboardFocus) {
    QPainterPath ring;
    // The ring surrounds the content row, not the whole widget: at height 38 it runs from 13 to 37
    // around a row from 18 to 32, leaving 5 on both sides and the gap above free.
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 13, -1, -1), 8, 8);
    p.strokePath(ring, QPen(Theme::accent(), 1.5));
  }
  QColor chevron = Theme::inkNS(0.55);
  chevron.setAlphaF(chevron.alphaF() * (hovered(this) ? 1.0 : 0.7));
  const QPointF centre(content.left() + 5, content.center().y());
  // Moving the origin to the chevron's centre first makes it turn on the spot; the box from -4 to
  // 4 is centred there. At 0 degrees the symbol points right, at 90 it points down. Without the
  // restore, the texts below would be shifted and turned as well.
  p.save();
  p.translate(centre);
  p.rotate(m_angle.value());
  Icons::paint(p, QRectF(-4, -4, 8, 8), QStringLiteral("chevron.right"), chevron);
  p.restore();
  qreal x = content.left() + 10 + 6;
  // The section label's face: capitals, semibold, 1.2 points of tracking.
  QFont font = Font::adhd(10, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  const QString text = Text::upper(m_title);
  // Measured after the letter spacing is set and on the capitals, because the count is placed
  // behind this width.
  const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
  p.setFont(font);
  p.setPen(Theme::ink(0.55));
  p.drawText(QRectF(x, content.top(), textWidth + 2, content.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  x += textWidth + 6;
  p.setFont(Font::adhd(10, QFont::Medium));
  p.setPen(Theme::inkNS(0.3));
  // The title is not shortened, so a long one can use up the row; the clamp then leaves the count
  // a width of zero.
  p.drawText(QRectF(x, content.top(), std::max(0.0, content.right() - x), content.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(m_count));
}
