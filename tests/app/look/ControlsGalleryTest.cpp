/*
 * Paints single controls into images without showing a window and compares chosen pixels with
 * colours computed from the current theme. A test installs a look, sizes the control by hand,
 * draws it over the base colour, and builds the expected value by compositing in painting order:
 * fill over base, then border over fill. State changes such as focus, pressed or done need a new
 * draw, since an image keeps the old state. Other tests check click signals, sizes and text
 * without looking at pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

#include "app/settings/DesignPreset.h"
#include "app/look/Cards.h"
#include "app/look/Controls.h"
#include "app/look/Theme.h"
#include "tests/app/look/ScopedLook.h"

// Each control is drawn in the light, beige and dark looks onto the window colour and checked
// at a few pixels: fills, borders inside the edge, accent colour, pressed opacity, states.
namespace {

struct NamedLook {
  const char* name;
  LookPalette look;
};

std::vector<NamedLook> looks() {
  return {
      {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}, {"dark", ScopedLook::dark()}};
}

QImage draw(QWidget& w, const QColor& base) {
  QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
  // The opaque base matters: translucent fills blend with it, so callers must composite their
  // expected colours over the same base.
  img.fill(base);
  w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

QColor with(QColor c, double alpha) {
  // Scales the alpha the colour already has: an opaque colour times 0.4 ends at 0.4, one at 0.5
  // ends at 0.2.
  c.setAlphaF(float(c.alphaF() * alpha));
  return c;
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tol = 3) {
  // Alpha is not compared. The result type lets a failed check print both colours, and still works
  // as a plain condition in anyPixel.
  if (qAbs(actual.red() - expected.red()) <= tol &&
      qAbs(actual.green() - expected.green()) <= tol &&
      qAbs(actual.blue() - expected.blue()) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

// Whether some pixel of the image is within tolerance of the colour.
bool anyPixel(const QImage& img, const QColor& color, int tol = 6) {
  // Stops at the first match, so one stray pixel is enough. Keep the tolerance small where the
  // colour must be absent.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (near(img.pixelColor(x, y), color, tol)) return true;
  return false;
}

}  // namespace

TEST(ControlsGallery, CardSurfaces) {
  for (const NamedLook& l : looks()) {
    SCOPED_TRACE(l.name);
    ScopedLook look(l.look);
    const QColor base = Theme::contentBackground();

    FlatCard flat(12);
    flat.resize(100, 60);
    QImage img = draw(flat, base);
    const QColor flatFill = Theme::composite(base, Theme::ink(0.04));
    EXPECT_TRUE(near(img.pixelColor(50, 30), flatFill));
    // Row 0 is the border, which lies inside the edge: its ink is blended over the fill, not over
    // the base.
    EXPECT_TRUE(near(img.pixelColor(50, 0), Theme::composite(flatFill, Theme::ink(0.08))));
    EXPECT_TRUE(near(img.pixelColor(0, 0), base));  // outside the rounded corner

    SolidCard solid(12);
    solid.resize(100, 60);
    img = draw(solid, base);
    EXPECT_TRUE(near(img.pixelColor(50, 30), Theme::panelBackground()));
    EXPECT_TRUE(
        near(img.pixelColor(50, 59), Theme::composite(Theme::panelBackground(), Theme::ink(0.12))));

    InsetSurface inset(14);
    inset.resize(100, 60);
    img = draw(inset, base);
    EXPECT_TRUE(near(img.pixelColor(50, 30), Theme::insetBackground()));
    EXPECT_TRUE(
        near(img.pixelColor(0, 30), Theme::composite(Theme::insetBackground(), Theme::ink(0.08))));
    // Focus changes only the border, from ink at 0.08 to accent at 0.4. The fill is checked again
    // to show that it stays.
    inset.setFocused(true);
    img = draw(inset, base);
    EXPECT_TRUE(near(img.pixelColor(50, 30), Theme::insetBackground()));
    EXPECT_TRUE(near(img.pixelColor(0, 30),
                     Theme::composite(Theme::insetBackground(), with(Theme::accent(), 0.4))));
  }
}

TEST(ControlsGallery, SolidCardTakesThePresetPanel) {
  LookPalette p = ScopedLook::dark();
  // Made before either look is installed and drawn under both, so it passes only if the card reads
  // its panel colour when painting.
  SolidCard solid(10);
  solid.resize(80, 40);
  {
    // The inner block ends this look before the second one is installed.
    ScopedLook look(p);
    const QImage img = draw(solid, Theme::contentBackground());
    // These fractions are about (23, 24, 28) in bytes. The preset's panel below is (37, 37, 39),
    // far enough apart for the tolerance to tell them from each other.
    EXPECT_TRUE(near(img.pixelColor(40, 20), QColor::fromRgbF(0.09f, 0.094f, 0.11f)));
    EXPECT_TRUE(near(img.pixelColor(40, 0), Theme::composite(QColor::fromRgbF(0.09f, 0.094f, 0.11f),
                                                             with(Qt::white, 0.12))));
  }
  // Only the surfaces are swapped, the rest of the dark palette stays. The dereference needs a
  // preset of this name to exist.
  p.surfaces = DesignPreset::preset(QStringLiteral("dokument"))->surfaces;
  ScopedLook look(p);
  const QImage img = draw(solid, Theme::contentBackground());
  EXPECT_TRUE(near(img.pixelColor(40, 20), QColor(0x25, 0x25, 0x27), 1));
  EXPECT_TRUE(near(img.pixelColor(40, 0),
                   Theme::composite(QColor(0x25, 0x25, 0x27), with(Qt::white, 0.12))));
}

TEST(ControlsGallery, PillButtons) {
  for (const NamedLook& l : looks()) {
    SCOPED_TRACE(l.name);
    ScopedLook look(l.look);
    const QColor base = Theme::contentBackground();

    PillButton accent("Sichern", PillButton::Style::accent);
    // No layout sizes a control that stands alone, so it takes its own hint before drawing.
    accent.resize(accent.sizeHint());
    EXPECT_GT(accent.width(), 24);
    const int midY = accent.height() / 2;
    QImage img = draw(accent, base);
    // Column 4 at half height is a sample of the bare fill, between the rounded edge and the
    // label.
    EXPECT_TRUE(near(img.pixelColor(4, midY), Theme::accent()));
    EXPECT_TRUE(near(img.pixelColor(0, 0), base));
    EXPECT_TRUE(anyPixel(img, Qt::white, 40));  // the label
    // Pressing lets the base show through: the accent is expected at 0.75 of its opacity.
    accent.setDown(true);
    img = draw(accent, base);
    EXPECT_TRUE(near(img.pixelColor(4, midY), Theme::composite(base, with(Theme::accent(), 0.75))));

    PillButton glass("Abbrechen", PillButton::Style::glass);
    glass.resize(glass.sizeHint());
    img = draw(glass, base);
    const QColor glassFill = Theme::composite(base, Theme::ink(0.07));
    EXPECT_TRUE(near(img.pixelColor(4, midY), glassFill));
    EXPECT_TRUE(near(img.pixelColor(0, midY), Theme::composite(glassFill, Theme::ink(0.08))));
    // The pressed glass fill is scaled in the same manner: 0.07 times 0.7 gives ink at 0.049.
    glass.setDown(true);
    img = draw(glass, base);
    EXPECT_TRUE(near(img.pixelColor(4, midY), Theme::composite(base, Theme::ink(0.07 * 0.7))));
  }
}

TEST(ControlsGallery, PillButtonKeepsItsAction) {
  PillButton button("OK", PillButton::Style::accent);
  QSignalSpy clicked(&button, &QAbstractButton::clicked);
  button.click();
  EXPECT_EQ(clicked.count(), 1);
  button.setEnabled(false);
  // A disabled button ignores click(), so the count must stay at 1 and not reach 2.
  button.click();
  EXPECT_EQ(clicked.count(), 1);
}

TEST(ControlsGallery, TodoCheckboxStates) {
  for (const NamedLook& l : looks()) {
    SCOPED_TRACE(l.name);
    ScopedLook look(l.look);
    const QColor base = Theme::contentBackground();
    TodoCheckbox box(true, 18);
    EXPECT_EQ(box.size(), QSize(18, 18));
    QImage img = draw(box, base);
    EXPECT_TRUE(near(img.pixelColor(9, 3), Theme::accent()));  // disc above the check
    EXPECT_TRUE(near(img.pixelColor(0, 0), base));
    // The crop covers columns and rows 4 to 13, wholly inside the disc: its corner is about 7 px
    // from the centre, the radius is 9. A light base outside the disc therefore cannot pass for
    // the white check.
    EXPECT_TRUE(anyPixel(img.copy(4, 4, 10, 10), Qt::white, 30));  // the check

    box.setDone(false);
    img = draw(box, base);
    EXPECT_TRUE(near(img.pixelColor(9, 9), base));  // an empty ring
    // The ring's curved edge is antialiased, so this pixel gets a wider tolerance.
    EXPECT_TRUE(near(img.pixelColor(9, 0), Theme::composite(base, Theme::ink(0.3)), 12));
    EXPECT_FALSE(anyPixel(img, Theme::accent(), 10));
  }
}

TEST(ControlsGallery, TodoCheckboxOnlyReportsTheClick) {
  TodoCheckbox box(false, 18);
  QSignalSpy clicked(&box, &QAbstractButton::clicked);
  box.click();
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_FALSE(box.done());  // the caller toggles the task and sets the state
}

TEST(ControlsGallery, SectionLabelAndCountBadge) {
  for (const NamedLook& l : looks()) {
    SCOPED_TRACE(l.name);
    ScopedLook look(l.look);
    const QColor base = Theme::contentBackground();

    SectionLabel label(QString::fromUtf8("Straße über"), 11);
    // Upper-casing turns ß into SS, so the 11 characters become 12: the shown text may be longer
    // than the given one.
    EXPECT_EQ(label.displayText(), QString::fromUtf8("STRASSE ÜBER"));
    EXPECT_NEAR(label.labelFont().letterSpacing(), 1.2, 0.02);
    EXPECT_EQ(label.labelFont().letterSpacingType(), QFont::AbsoluteSpacing);
    label.resize(label.sizeHint());
    QImage img = draw(label, base);
    EXPECT_TRUE(anyPixel(img, Theme::composite(base, Theme::ink(0.55)), 8));
    // The stronger ink must be absent, which shows that the label is really drawn at 0.55 and not
    // merely near it.
    EXPECT_FALSE(anyPixel(img, Theme::composite(base, Theme::ink(0.9)), 4));

    // A count of 0 is still painted, capsule and digit both.
    CountBadge badge(0, false);
    badge.resize(badge.sizeHint());
    img = draw(badge, base);
    const QColor capsule = Theme::composite(base, Theme::ink(0.08));
    // Row 1 lies above the digit, so the middle column shows the bare capsule there.
    EXPECT_TRUE(near(img.pixelColor(badge.width() / 2, 1), capsule));
    EXPECT_TRUE(near(img.pixelColor(0, 0), base));
    EXPECT_TRUE(anyPixel(img, Theme::composite(capsule, Theme::ink(0.55)), 8));
    EXPECT_FALSE(anyPixel(img, Theme::composite(capsule, Theme::ink(0.92)), 4));
    // Emphasis strengthens the number from ink at 0.55 to 0.92, while the capsule it is composited
    // on keeps its colour.
    badge.setEmphasized(true);
    img = draw(badge, base);
    EXPECT_TRUE(anyPixel(img, Theme::composite(capsule, Theme::ink(0.92)), 8));
  }
  // Wider numbers make a wider badge.
  EXPECT_GT(CountBadge::sizeFor(1234).width(), CountBadge::sizeFor(7).width());
}

TEST(ControlsGallery, ProjectBadge) {
  EXPECT_EQ(ProjectBadgeIcon::tints().size(), 8);
  EXPECT_EQ(ProjectBadgeIcon::tint(""), ProjectBadgeIcon::tints()[5]);
  // Letter case does not affect the tint, so a project keeps its colour however its name is
  // capitalised.
  EXPECT_EQ(ProjectBadgeIcon::tint("Kundenportal"), ProjectBadgeIcon::tint("KUNDENPORTAL"));
  EXPECT_EQ(ProjectBadgeIcon::tints()[0].name(), QColor(0xD9, 0x5C, 0x4A).name());

  for (const NamedLook& l : looks()) {
    SCOPED_TRACE(l.name);
    ScopedLook look(l.look);
    const QColor base = Theme::contentBackground();
    // Taken from the icon's own lookup, so the checks below hold whichever of the tints the name
    // maps to.
    const QColor tint = ProjectBadgeIcon::tint("Tamblix Web");

    ProjectBadgeIcon large("Tamblix Web", true, true);
    EXPECT_EQ(large.size(), QSize(30, 26));
    QImage img = draw(large, base);
    const QColor activeFill = Theme::composite(base, with(tint, 0.3));
    EXPECT_TRUE(near(img.pixelColor(15, 2), activeFill));
    // The active badge has a border of tint at 0.55 over its fill of 0.3, hence two composites.
    EXPECT_TRUE(near(img.pixelColor(15, 0), Theme::composite(activeFill, with(tint, 0.55))));
    EXPECT_TRUE(anyPixel(img, tint, 40));  // the initials in the tint

    ProjectBadgeIcon small("Tamblix Web", false, false);
    EXPECT_EQ(small.size(), QSize(20, 18));
    img = draw(small, base);
    // The inactive badge is sampled on its top row and shows just the 0.16 fill, so no border is
    // expected there.
    EXPECT_TRUE(near(img.pixelColor(10, 0), Theme::composite(base, with(tint, 0.16))));
  }
}
