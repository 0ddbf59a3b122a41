/*
 * Paints the rows of the widget gallery and turns a click into an action or a menu. GalleryLabel
 * does the drawing and sizing from a widget kind's symbol, title and summary; GalleryRow and
 * GalleryMenuRow add the trailing symbol and the click. Measuring and painting share summaryRect,
 * so the height a row asks for matches the text it draws.
 */
#include "app/widgets/WidgetGallery.h"

#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "app/look/Icons.h"
#include "app/look/Theme.h"

namespace {
constexpr qreal pad = 6;
constexpr qreal tile = 24;
constexpr qreal gap = 10;
constexpr qreal trailingSide = 18;
}  // namespace

GalleryLabel::GalleryLabel(WidgetKind kind, const QString& trailing, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_trailing(trailing) {
  setAccessibleName(WidgetKinds::title(kind));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The summary wraps, so a layout has to ask heightForWidth for the row's height at its actual
  // width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

// Places the summary right of the tile and below the title line. At a width of 268 the text starts
// at x = 40 and gets 268 - 40 - 4 - 18 - 6 = 200 points; very narrow rows still wrap at 20.
QRectF GalleryLabel::summaryRect(qreal width) const {
  const qreal left = pad + tile + gap;
  const qreal textW = std::max<qreal>(20, width - left - 4 - trailingSide - pad);
  const QFontMetricsF fm(Font::adhd(11));
  const QRectF bound =
      fm.boundingRect(QRectF(0, 0, textW, 10000), Qt::TextWordWrap, WidgetKinds::summary(m_kind));
  const qreal top = pad + QFontMetricsF(Font::adhd(12.5, QFont::DemiBold)).height() + 1;
  return {left, top, textW, bound.height()};
}

int GalleryLabel::heightForWidth(int width) const {
  const QRectF s = summaryRect(width);
  // The taller of text and tile decides, so even a short summary leaves a row at least 24 + 6 + 6
  // = 36 points high.
  return int(std::ceil(std::max(s.bottom(), pad + tile) + pad));
}

QSize GalleryLabel::sizeHint() const { return {268, heightForWidth(268)}; }
QSize GalleryLabel::minimumSizeHint() const { return {120, heightForWidth(268)}; }

void GalleryLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  // A menu row has no hover fill, but the keyboard focus shows on every row.
  if ((showsHover() && m_hover) || hasFocus()) {
    QPainterPath bg;
    bg.addRoundedRect(r, 10, 10);
    p.fillPath(bg, Theme::inkNS(0.05));
  }
  const QColor accent = Theme::palette().accentNS;
  const QRectF tileRect(pad, pad, tile, tile);
  QPainterPath tilePath;
  tilePath.addRoundedRect(tileRect, 7, 7);
  QColor soft = accent;
  soft.setAlphaF(0.12f);
  p.fillPath(tilePath, soft);
  Icons::paint(p, Icons::glyphRect(tileRect.center(), 13), WidgetKinds::symbol(m_kind), accent);

  const qreal left = pad + tile + gap;
  const QFont titleFont = Font::adhd(12.5, QFont::DemiBold);
  p.setFont(titleFont);
  p.setPen(Theme::inkNS(0.92));
  const QRectF s = summaryRect(r.width());
  p.drawText(QRectF(left, pad, s.width(), QFontMetricsF(titleFont).height()),
             Qt::AlignLeft | Qt::AlignVCenter, WidgetKinds::title(m_kind));
  p.setFont(Font::adhd(11));
  p.setPen(Theme::inkNS(0.55));
  p.drawText(s, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, WidgetKinds::summary(m_kind));
  // Centred on the tile's middle, not the row's, so the symbol stays beside the title when the
  // summary takes several lines. At 268 wide its centre is (253, 18).
  Icons::paint(p, Icons::glyphRect({r.right() - pad - trailingSide / 2, pad + tile / 2}, 14),
               m_trailing, Theme::inkNS(0.3));
}

void GalleryLabel::enterEvent(QEnterEvent* e) {
  m_hover = true;
  update();
  QAbstractButton::enterEvent(e);
}

void GalleryLabel::leaveEvent(QEvent* e) {
  m_hover = false;
  update();
  QAbstractButton::leaveEvent(e);
}

GalleryRow::GalleryRow(WidgetKind kind, std::function<void()> action, QWidget* parent)
    : GalleryLabel(kind, QStringLiteral("plus.circle.fill"), parent) {
  // The action is moved into the connection and lives as long as the row; an empty one makes the
  // click do nothing.
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

GalleryMenuRow::GalleryMenuRow(WidgetKind kind, const QString& empty,
                               std::function<void(QMenu&)> items, std::function<bool()> hasItems,
                               QWidget* parent)
    : GalleryLabel(kind, QStringLiteral("chevron.down.circle.fill"), parent),
      m_empty(empty),
      m_items(std::move(items)),
      m_hasItems(std::move(hasItems)) {
  connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

QMenu* GalleryMenuRow::openMenu() {
  // The previous menu stays alive after closing until this point or the row's end, so a pointer
  // returned earlier is invalid after the next opening.
  delete m_menu.data();
  auto* menu = new QMenu(this);
  // Asked at each opening, so the menu reflects the current items. A missing callback counts as no
  // items and leads to the disabled entry with the empty text.
  if (m_hasItems && m_hasItems() && m_items) {
    m_items(*menu);
  } else {
    QAction* none = menu->addAction(m_empty);
    none->setEnabled(false);
  }
  m_menu = menu;
  // Opens at the row's lower left corner and returns at once, without waiting for a choice.
  menu->popup(mapToGlobal(QPoint(0, height())));
  return menu;
}
