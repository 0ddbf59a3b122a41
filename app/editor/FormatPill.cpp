/*
 * Draws a bar of six fixed-size buttons and reports each click through onCommand, without changing
 * any text itself. The constructor places the buttons by hand, and sizeHint and the divider in
 * paintEvent repeat the same arithmetic, so a change to a width, a gap or the number of buttons
 * has to be made in all three. Hovering only sets a flag and asks for a repaint; the fill is
 * chosen while painting.
 */
#include "app/editor/FormatPill.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/editor/EditorColors.h"
#include "app/look/Typography.h"

namespace {

constexpr int kOuter = 5;  // 1 point around the 4 points of padding
constexpr int kSpacing = 2;
constexpr int kDivider = 9;  // 1 point of rule and 4 on either side

QFont systemFont(double size, int weight, bool italic = false) {
  QFont f = Typography::systemFont(size, weight);
  f.setItalic(italic);
  return f;
}

}  // namespace

FormatPill::PillButton::PillButton(const QString& label, const QFont& font, const QColor& color,
                                   const QString& help, std::optional<QColor> tint, QWidget* parent)
    : QAbstractButton(parent), m_font(font), m_color(color), m_tint(std::move(tint)) {
  setText(label);
  setToolTip(help);
  // A button that took focus on a click would pull it from the editor, and updateFormatPill hides
  // the pill when the editor has no focus.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  resize(sizeHint());
}

void FormatPill::PillButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  std::optional<QColor> fill = m_tint;
  if (m_hovering) fill = QColor::fromRgbF(1, 1, 1, 0.14f);
  if (fill) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(shape, *fill);
  }
  p.setFont(m_font);
  p.setPen(m_color);
  p.drawText(rect(), Qt::AlignCenter, text());
}

void FormatPill::PillButton::enterEvent(QEnterEvent* event) {
  m_hovering = true;
  update();
  QAbstractButton::enterEvent(event);
}

void FormatPill::PillButton::leaveEvent(QEvent* event) {
  m_hovering = false;
  update();
  QAbstractButton::leaveEvent(event);
}

FormatPill::FormatPill(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  const QColor white = Qt::white;
  const QColor yellow = QColor::fromRgbF(1.0f, 0.84f, 0.04f);
  QColor yellowTint = yellow;
  yellowTint.setAlphaF(0.25f);
  struct Spec {
    Command command;
    QString label;
    QFont font;
    QColor color;
    QString help;
    std::optional<QColor> tint;
  };
  // The order must match the Command enum, because button() uses the enum value as an index into
  // m_buttons.
  const QList<Spec> specs = {
      {Command::bold, QStringLiteral("B"), systemFont(13, QFont::Black), white,
       QStringLiteral("Fett (Strg+B)"), std::nullopt},
      {Command::italic, QStringLiteral("I"), systemFont(13, QFont::Normal, true), white,
       QStringLiteral("Kursiv (Strg+I)"), std::nullopt},
      {Command::highlight, QStringLiteral("=="), systemFont(12, QFont::Bold), yellow,
       QStringLiteral("Markieren (Strg+U)"), yellowTint},
      {Command::done, QStringLiteral("✓"), systemFont(13, QFont::Bold),
       EditorColors::system(EditorColors::green, false),
       QStringLiteral("Erledigt (Strg+Umschalt+D)"), std::nullopt},
      {Command::important, QStringLiteral("!!"), systemFont(12, QFont::Bold),
       EditorColors::system(EditorColors::orange, false), QStringLiteral("Wichtig"), std::nullopt},
      {Command::heading, QStringLiteral("H"), systemFont(13, QFont::Bold), white,
       QStringLiteral("Überschrift (H1 → H2 → H3 → normal)"), std::nullopt},
  };
  // There is no layout: the buttons land at x = 5, 37, 69, then 112, 144 and 176, the jump being
  // the divider and its extra gap.
  int x = kOuter;
  for (const Spec& spec : specs) {
    auto* button = new PillButton(spec.label, spec.font, spec.color, spec.help, spec.tint, this);
    button->move(x, kOuter);
    // Copied for the lambda, since specs is gone once the constructor returns.
    const Command command = spec.command;
    connect(button, &QAbstractButton::clicked, this, [this, command] {
      // Read at the time of the click, so the owner may set onCommand after construction; while it
      // is unset a click does nothing.
      if (onCommand) onCommand(command);
    });
    m_buttons.append(button);
    x += 30 + kSpacing;
    if (command == Command::highlight) x += kDivider + kSpacing;
  }
  resize(sizeHint());
}

QSize FormatPill::sizeHint() const {
  // Six buttons and the divider make seven items with six gaps: 10 + 180 + 9 + 12 = 211 wide, and
  // 38 high.
  return {2 * kOuter + 6 * 30 + kDivider + 6 * kSpacing, 2 * kOuter + 28};
}

void FormatPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
  shape.addRoundedRect(body, 10, 10);
  p.fillPath(shape, QColor::fromRgbF(0.17f, 0.14f, 0.11f));
  QPainterPath border;
  // A pen 1 wide straddles its path, so the path sits half a point further in, with a radius
  // smaller by the same half, to keep the line within the fill.
  border.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 1));
  p.drawPath(border);
  // The divider after the third button.
  const double x = kOuter + 3 * (30 + kSpacing) + 4;
  // The divider's slot runs from 101 to 110, so the rule at 105 has 4 points free on either side.
  p.fillRect(QRectF(x, (height() - 16) / 2.0, 1, 16), QColor::fromRgbF(1, 1, 1, 0.15f));
}
