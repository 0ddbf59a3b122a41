#include "app/look/Controls.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "core/vault/ProjectBadge.h"
#include "core/text/Text.h"

namespace {

constexpr qreal kPillFontSize = 12;
constexpr qreal kPillPadX = 12;
constexpr qreal kPillPadY = 4;
constexpr qreal kPillRadius = 8;

// The widget is the receiver, so Qt drops the connection when it is destroyed.
void repaintOnLookChange(QWidget* widget) {
  QObject::connect(Theme::changes(), &ThemeChanges::changed, widget, qOverload<>(&QWidget::update));
}

// Text size plus padding on both sides, rounded to the nearest whole size: text 40 wide and 15
// high gives 64 × 23. Empty text still leaves the 24 points of side padding.
QSize pillSize(const QString& text) {
  const QFontMetricsF fm(Font::adhd(kPillFontSize, QFont::Normal));
  return QSizeF(fm.horizontalAdvance(text) + 2 * kPillPadX, fm.height() + 2 * kPillPadY)
      .toSize()
      .expandedTo(QSize(1, 1));
}

void paintPill(QPainter& painter, const QRectF& rect, const QString& text, const QColor& fill,
               const QColor* border, const QColor& textColor, qreal opacity) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Multiplied with the painter's own opacity instead of replacing it, so a caller's fade
  // survives: 0.5 outside and 0.7 for a pressed pill give 0.35.
  painter.setOpacity(painter.opacity() * opacity);
  QPainterPath shape;
  shape.addRoundedRect(rect, kPillRadius, kPillRadius);
  painter.fillPath(shape, fill);
  // A null border means no outline, as for the accent pill. The stroke is inset by half its width,
  // and its radius with it, so it stays within the fill.
  if (border) {
    painter.setPen(QPen(*border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius - 0.5,
                            kPillRadius - 0.5);
  }
  painter.setFont(Font::adhd(kPillFontSize, QFont::Normal));
  painter.setPen(textColor);
  painter.drawText(rect.adjusted(kPillPadX, kPillPadY, -kPillPadX, -kPillPadY), Qt::AlignCenter,
                   text);
  painter.restore();
}

}  // namespace

// ---- Pill buttons -------------------------------------------------------------------------

void AccentPillButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& text,
                                  bool pressed) {
  paintPill(painter, rect, text, Theme::accent(), nullptr, Qt::white, pressed ? 0.75 : 1.0);
}

QSize AccentPillButtonStyle::sizeFor(const QString& text) { return pillSize(text); }

void GlassPillButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& text,
                                 bool pressed) {
  // Passed by address below, so it has to be a named local that outlives the call.
  const QColor border = Theme::ink(0.08);
  paintPill(painter, rect, text, Theme::ink(0.07), &border, Theme::ink(0.85), pressed ? 0.7 : 1.0);
}

QSize GlassPillButtonStyle::sizeFor(const QString& text) { return pillSize(text); }

PillButton::PillButton(const QString& text, Style style, QWidget* parent)
    : QAbstractButton(parent), m_style(style) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  repaintOnLookChange(this);
}

QSize PillButton::sizeHint() const { return pillSize(text()); }

void PillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // QAbstractButton clears the down state while a held mouse is dragged off the button, so the
  // dimming also shows whether a release would click.
  const bool pressed = isDown();
  if (m_style == Style::accent)
    AccentPillButtonStyle::paint(painter, QRectF(rect()), text(), pressed);
  else
    GlassPillButtonStyle::paint(painter, QRectF(rect()), text(), pressed);
}

// ---- Todo checkbox ------------------------------------------------------------------------

TodoCheckbox::TodoCheckbox(bool done, qreal size, QWidget* parent)
    : QAbstractButton(parent), m_done(done), m_size(size) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Needs m_size, which the initialiser list has already set. Within the constructor the call
  // resolves to this class's own sizeHint().
  setFixedSize(sizeHint());
  repaintOnLookChange(this);
}

void TodoCheckbox::setDone(bool done) {
  if (done == m_done) return;
  m_done = done;
  update();
}

// Rounded up so that a fractional diameter still fits: 16.5 gives a 17 × 17 widget.
QSize TodoCheckbox::sizeHint() const {
  const int side = int(std::ceil(m_size));
  return {side, side};
}

void TodoCheckbox::paint(QPainter& painter, const QRectF& rect, bool done) {
  const qreal side = std::min(rect.width(), rect.height());
  if (side <= 0) return;
  // The largest circle that fits, centred: a 30 × 20 rectangle at the origin gets a disc of 20
  // starting at x = 5.
  const QRectF disc(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (done) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent());
    painter.drawEllipse(disc);
    // The check is set like bold text at half the diameter.
    Icons::paint(painter, Icons::glyphRect(disc.center(), side * 0.5), QStringLiteral("checkmark"),
                 Qt::white);
  } else {
    constexpr qreal width = 1.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::ink(0.3), width));
    // Inset by half the stroke, 0.75, so the ring's outer edge matches the filled disc and the box
    // keeps its size when toggled.
    painter.drawEllipse(disc.adjusted(width / 2, width / 2, -width / 2, -width / 2));
  }
  painter.restore();
}

void TodoCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Uses the exact diameter and not the widget's rounded-up rectangle, so a size of 16.5 is drawn
  // as 16.5.
  paint(painter, QRectF(0, 0, m_size, m_size), m_done);
}

// ---- Section label ------------------------------------------------------------------------

SectionLabel::SectionLabel(const QString& text, qreal size, QWidget* parent)
    : QWidget(parent), m_text(text), m_size(size) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The look brings the font: the text's width, and so the layout's, changes with it.
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
    updateGeometry();
    update();
  });
}

void SectionLabel::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  // The size hint is measured from the text, so the layout has to ask for it again.
  updateGeometry();
  update();
}

QString SectionLabel::displayText() const { return Text::upper(m_text); }

// Shared by sizeHint() and paintEvent(), so the tracking is measured exactly as it is drawn: ten
// characters add 12 to the width. Setting it in only one of them would cut the text or leave a
// gap.
QFont SectionLabel::labelFont() const {
  QFont font = Font::adhd(m_size, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  return font;
}

QSize SectionLabel::sizeHint() const {
  // Rounded up: a width rounded down would be a fraction short, and the text elided.
  const QFontMetricsF fm(labelFont());
  return QSize(int(std::ceil(fm.horizontalAdvance(displayText()))), int(std::ceil(fm.height())));
}

void SectionLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(labelFont());
  painter.setPen(Theme::ink(0.55));
  painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   displayText());
}

// ---- Count badge --------------------------------------------------------------------------

namespace {
constexpr qreal kBadgeFontSize = 10.5;
constexpr qreal kBadgePadX = 6;
constexpr qreal kBadgePadY = 1.5;
}  // namespace

CountBadge::CountBadge(qint64 count, bool emphasized, QWidget* parent)
    : QWidget(parent), m_count(count), m_emphasized(emphasized) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  repaintOnLookChange(this);
}

void CountBadge::setCount(qint64 count) {
  if (count == m_count) return;
  m_count = count;
  updateGeometry();
  update();
}

// Emphasis changes only the ink and not the font, so unlike setCount() this needs no new geometry.
void CountBadge::setEmphasized(bool emphasized) {
  if (emphasized == m_emphasized) return;
  m_emphasized = emphasized;
  update();
}

// Padding is added before rounding up: a number 12.2 wide and 13 high gives 24.2 × 16, so 25 × 16.
// Being static, it lets a view reserve room for a badge it paints itself.
QSize CountBadge::sizeFor(qint64 count) {
  const QFontMetricsF fm(Font::adhd(kBadgeFontSize, QFont::Medium));
  const QSizeF s(fm.horizontalAdvance(QString::number(count)) + 2 * kBadgePadX,
                 fm.height() + 2 * kBadgePadY);
  return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

QSize CountBadge::sizeHint() const { return sizeFor(m_count); }

void CountBadge::paint(QPainter& painter, const QRectF& rect, qint64 count, bool emphasized) {
  if (rect.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Half the height as radius turns the ends into semicircles.
  const qreal r = rect.height() / 2;
  QPainterPath capsule;
  capsule.addRoundedRect(rect, r, r);
  painter.fillPath(capsule, Theme::ink(0.08));
  painter.setFont(Font::adhd(kBadgeFontSize, QFont::Medium));
  painter.setPen(Theme::ink(emphasized ? 0.92 : 0.55));
  painter.drawText(rect, Qt::AlignCenter, QString::number(count));
  painter.restore();
}

void CountBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()), m_count, m_emphasized);
}

// ---- Project badge ------------------------------------------------------------------------

ProjectBadgeIcon::ProjectBadgeIcon(const QString& name, bool active, bool large, QWidget* parent)
    : QWidget(parent), m_name(name), m_active(active), m_large(large) {
  setFixedSize(frameSize(large));
  repaintOnLookChange(this);
}

// Built on the first call and kept, so the returned reference stays valid. A project's colour is a
// position in this list: reordering the entries or changing their number gives existing projects
// other colours.
const QList<QColor>& ProjectBadgeIcon::tints() {
  static const QList<QColor> list = {
      QColor::fromRgbF(0.85f, 0.36f, 0.29f), QColor::fromRgbF(0.3f, 0.52f, 0.85f),
      QColor::fromRgbF(0.27f, 0.63f, 0.43f), QColor::fromRgbF(0.56f, 0.42f, 0.8f),
      QColor::fromRgbF(0.86f, 0.56f, 0.2f),  QColor::fromRgbF(0.18f, 0.6f, 0.64f),
      QColor::fromRgbF(0.82f, 0.38f, 0.58f), QColor::fromRgbF(0.55f, 0.58f, 0.24f),
  };
  return list;
}

// The list's length is passed as the bound for the index, because at() requires a position inside
// the list.
QColor ProjectBadgeIcon::tint(const QString& name) {
  return tints().at(ProjectBadge::colorIndex(name, int(tints().size())));
}

QSize ProjectBadgeIcon::frameSize(bool large) { return large ? QSize(30, 26) : QSize(20, 18); }

void ProjectBadgeIcon::paint(QPainter& painter, const QRectF& rect, const QString& name,
                             bool active, bool large) {
  if (rect.isEmpty()) return;
  const QColor color = tint(name);
  const qreal radius = large ? 7 : 5;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = color;
  // Fill, border and text use one tint and differ only in alpha; the text is drawn at full
  // strength.
  fill.setAlphaF(active ? 0.3f : 0.16f);
  QPainterPath shape;
  shape.addRoundedRect(rect, radius, radius);
  painter.fillPath(shape, fill);
  if (active) {
    QColor border = color;
    border.setAlphaF(0.55f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  }
  // One line, shrinking to at most 70 % of the size to fit the frame.
  const QString text = ProjectBadge::abbreviation(name);
  const qreal size = large ? 11 : 9;
  QFont font = Font::adhd(size, QFont::Bold);
  const qreal width = QFontMetricsF(font).horizontalAdvance(text);
  if (width > rect.width() && width > 0) {
    // For a large badge, 30 wide at size 11, text 40 wide scales by 0.75 to size 8.25. Text 60
    // wide would need 0.5 but stops at 0.7, size 7.7, and may still be too wide.
    const qreal scale = std::max(0.7, rect.width() / width);
    font = Font::adhd(size * scale, QFont::Bold);
  }
  painter.setFont(font);
  painter.setPen(color);
  // Cuts text that overflows even at the smallest scale along the rounded shape. The restore below
  // removes the clip again.
  painter.setClipPath(shape);
  painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
  painter.restore();
}

void ProjectBadgeIcon::setName(const QString& name) {
  if (name == m_name) return;
  m_name = name;
  // The frame size depends only on the large flag, so a new name needs no layout; its tint and
  // initials are worked out again during painting.
  update();
}

void ProjectBadgeIcon::setActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  update();
}

void ProjectBadgeIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()), m_name, m_active, m_large);
}

void HoverRowButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  m_hovering = true;
  update();
}

void HoverRowButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  m_hovering = false;
  update();
}

// Hovering wins over focus, so a focused row under the pointer gets 0.05 and not the focus alpha;
// with neither, nothing is drawn. Call it before drawing the row's content, or the fill lies over
// it.
void HoverRowButton::paintHoverFill(QPainter& painter, qreal radius, double focusAlpha) const {
  if (m_hovering)
    RowLook::paintFill(painter, QRectF(rect()), radius, 0.05);
  else if (hasFocus())
    RowLook::paintFill(painter, QRectF(rect()), radius, focusAlpha);
}

namespace RowLook {

void paintFill(QPainter& painter, const QRectF& rect, qreal radius, double alpha) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect, radius, radius);
  painter.fillPath(shape, Theme::ink(alpha));
  painter.restore();
}

// Stores the ink resolved at this moment in the palette. Unlike the painted controls, the widget
// does not pick up a new look by repainting; this has to be called again. Starting from the
// widget's own palette keeps its other roles.
void setInk(QWidget* widget, double alpha) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::WindowText, Theme::ink(alpha));
  widget->setPalette(pal);
}

// Sets both text roles, since labels draw with WindowText and entry fields with Text. The
// transparent base lets the surface behind the field show through. As with setInk(), the colours
// are fixed until the next call.
void setFieldInk(QWidget* field, double alpha) {
  QPalette pal = field->palette();
  pal.setColor(QPalette::WindowText, Theme::ink(alpha));
  pal.setColor(QPalette::Text, Theme::ink(alpha));
  pal.setColor(QPalette::PlaceholderText, Theme::ink(0.3));
  pal.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(pal);
}

}  // namespace RowLook
