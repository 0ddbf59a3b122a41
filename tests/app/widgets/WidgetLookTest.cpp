/*
 * Checks, without building a widget, how a card's style becomes a tint, fill, border, background
 * kind, padding and corner radius. The colour tests run through tables whose expected values come
 * partly from the current theme, so a ScopedLook has to be in place before the table is built.
 * Colours are compared as text with their alpha, which makes a failed row readable.
 */
#include "app/widgets/WidgetLook.h"

#include <gtest/gtest.h>

#include "app/look/Theme.h"
#include "app/look/WidgetTint.h"
#include "tests/app/look/ScopedLook.h"

namespace {

// Keeps a missing colour apart from a fully transparent one: the first gives "none", the second
// "#00000000".
QString show(const std::optional<QColor>& c) {
  return c ? c->name(QColor::HexArgb) : QStringLiteral("none");
}
// Works on a copy and replaces the alpha instead of multiplying it, so 0.35 means 35 percent
// whatever the colour had before.
QColor alpha(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}

TEST(WidgetTint, NamesGiveTheirColours) {
  const ScopedLook look(ScopedLook::light());
  const QColor pile = QColor(10, 20, 30);
  const QColor accent = Theme::palette().accentNS;
  struct Case {
    std::optional<QString> name;
    std::optional<QColor> fallback;
    std::optional<QColor> expected;
  };
  // An absent name and an unknown one such as "Blue" both take the fallback, if there is one.
  // "none" is a choice of its own and gives no colour even when a fallback exists.
  const Case cases[] = {
      {std::nullopt, pile, pile},
      {std::nullopt, std::nullopt, std::nullopt},
      {"none", pile, std::nullopt},
      {"accent", pile, accent},
      {"blue", std::nullopt, WidgetTint::blue()},
      {"green", std::nullopt, QColor::fromRgbF(0.18f, 0.62f, 0.33f)},
      {"orange", std::nullopt, QColor::fromRgbF(0.95f, 0.55f, 0.1f)},
      {"purple", std::nullopt, QColor::fromRgbF(0.55f, 0.36f, 0.86f)},
      {"Blue", pile, pile},  // names are compared exactly
      {"teal", std::nullopt, std::nullopt},
      {"#123456", pile, QColor(0x12, 0x34, 0x56)},
      {"#abc", pile, QColor(0xE8, 0x20, 0x0D)},  // not six digits: the default accent
  };
  for (const Case& c : cases)
    EXPECT_EQ(show(WidgetTint::color(c.name, c.fallback)), show(c.expected))
        << c.name.value_or("(absent)").toStdString();
  ASSERT_EQ(WidgetTint::choices().size(), 7);
  // The first choice carries no value, so picking it leaves the name unset and the fallback
  // applies; "none" next to it turns the tint off.
  EXPECT_EQ(WidgetTint::choices().first().value, std::nullopt);
  EXPECT_EQ(WidgetTint::choices().at(1).value, QString("none"));
  EXPECT_EQ(WidgetTint::choices().at(1).label, "Neutral");
}

// One table for fill, stroke and background: surface × tint × edit, drop and hover.
TEST(WidgetLook, FillStrokeAndBackgroundFollowTheRules) {
  const ScopedLook look(ScopedLook::beige());
  using S = WidgetStyle::Surface;
  const QColor accent = Theme::palette().accentNS;
  const QColor blue = WidgetTint::blue();
  struct Case {
    const char* name;
    S surface;
    std::optional<QString> tint;
    bool editing, dropTargeted, hovering, custom;
    QColor fill;
    QColor stroke;
    qreal width;
    bool dashed;
    WidgetLook::Background background;
  };
  const QColor clear = Qt::transparent;
  // A drop target comes first and takes the tint, or the accent without one, at 0.18 for the fill
  // and 0.7 for the border. Edit mode comes next and changes only the border: accent at 0.3 and
  // dashed, or at 0.6 and solid under the mouse. Otherwise surface and tint decide. The dash
  // belongs to edit mode, so a drop target is dashed while editing and solid outside it.
  const Case cases[] = {
      {"card plain",
       S::card,
       {},
       false,
       false,
       false,
       false,
       Theme::inkNS(0.04),
       Theme::inkNS(0.08),
       1,
       false,
       WidgetLook::Background::fill},
      {"card tinted", S::card, "blue", false, false, false, false, alpha(blue, 0.09),
       alpha(blue, 0.35), 1, false, WidgetLook::Background::fill},
      {"neutral tint on a pile", S::card, "none", false, false, false, false, Theme::inkNS(0.04),
       Theme::inkNS(0.08), 1, false, WidgetLook::Background::fill},
      {"flat tinted", S::flat, "blue", false, false, false, false, alpha(blue, 0.05), clear, 1,
       false, WidgetLook::Background::fill},
      {"flat plain",
       S::flat,
       {},
       false,
       false,
       false,
       false,
       Theme::inkNS(0.025),
       clear,
       1,
       false,
       WidgetLook::Background::fill},
      {"outline", S::outline, "blue", false, false, false, false, clear, alpha(blue, 0.35), 1,
       false, WidgetLook::Background::fill},
      {"glass ignores the tint", S::glass, "blue", false, false, false, false, clear,
       Theme::inkNS(0.08), 1, false, WidgetLook::Background::glass},
      {"none", S::none, "blue", false, false, false, false, clear, clear, 1, false,
       WidgetLook::Background::fill},
      {"editing flat: dashed accent",
       S::flat,
       {},
       true,
       false,
       false,
       false,
       Theme::inkNS(0.025),
       alpha(accent, 0.3),
       1.5,
       true,
       WidgetLook::Background::fill},
      {"editing hovered: solid and stronger",
       S::none,
       {},
       true,
       false,
       true,
       false,
       clear,
       alpha(accent, 0.6),
       1.5,
       false,
       WidgetLook::Background::fill},
      {"drop on none wins over editing", S::none, "blue", true, true, false, false,
       alpha(blue, 0.18), alpha(blue, 0.7), 1.5, true, WidgetLook::Background::fill},
      {"drop without tint",
       S::card,
       {},
       false,
       true,
       false,
       false,
       alpha(accent, 0.18),
       alpha(accent, 0.7),
       1.5,
       false,
       WidgetLook::Background::fill},
      {"custom background keeps the border",
       S::glass,
       {},
       false,
       false,
       false,
       true,
       clear,
       Theme::inkNS(0.08),
       1,
       false,
       WidgetLook::Background::custom},
  };
  for (const Case& c : cases) {
    WidgetLook::Input in;
    in.kind = WidgetKind::pile;
    in.style.surface = c.surface;
    in.style.tint = c.tint;
    // A strong red that no expected value contains, so a row fails if the default wins over "none"
    // or over a named tint.
    in.defaultTint = QColor(200, 0, 0);  // a pile colour
    // Rows without a tint are meant to show the plain ink. With the default left in, they would
    // turn red, since an absent name falls back to it.
    if (c.tint == std::nullopt) in.defaultTint.reset();
    in.editing = c.editing;
    in.dropTargeted = c.dropTargeted;
    in.hovering = c.hovering;
    in.customBackground = c.custom;
    const WidgetLook::Stroke s = WidgetLook::stroke(in);
    SCOPED_TRACE(c.name);
    // The names round each channel to eight bits. Comparing the colours directly would also
    // compare their finer stored values and the way they were specified.
    EXPECT_EQ(WidgetLook::fill(in).name(QColor::HexArgb), c.fill.name(QColor::HexArgb));
    EXPECT_EQ(s.color.name(QColor::HexArgb), c.stroke.name(QColor::HexArgb));
    EXPECT_EQ(s.width, c.width);
    // A solid border is an empty pattern, not one without gaps.
    EXPECT_EQ(s.dash, c.dashed ? QList<qreal>({5, 4}) : QList<qreal>());
    EXPECT_EQ(WidgetLook::background(in), c.background);
  }
}

TEST(WidgetLook, PaddingAndRadius) {
  using D = WidgetStyle::Density;
  using R = WidgetStyle::Radius;
  // The kind outranks the density here: the welcome card has no padding even when airy. The next
  // three rows go through the densities, giving 8, 12 and 18.
  EXPECT_EQ(WidgetLook::padding(WidgetKind::welcome, D::airy), 0);
  EXPECT_EQ(WidgetLook::padding(WidgetKind::pile, D::compact), 8);
  EXPECT_EQ(WidgetLook::padding(WidgetKind::due, D::normal), 12);
  EXPECT_EQ(WidgetLook::padding(WidgetKind::graph, D::airy), 18);
  EXPECT_EQ(WidgetLook::cornerRadius(R::s), 6);
  EXPECT_EQ(WidgetLook::cornerRadius(R::m), 12);
  EXPECT_EQ(WidgetLook::cornerRadius(R::l), 20);
}

}  // namespace
