/*
 * Checks the colours, headings, window background and editor font that Theme and its neighbours
 * derive from the current LookPalette. Most tests make a look current with ScopedLook, call the
 * functions that read it, and compare the results with fixed values; leaving the scope restores
 * the previous look. Since the look is global, a ScopedLook has to stay alive for as long as its
 * results are being read.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "app/settings/DesignPreset.h"
#include "app/look/Theme.h"
#include "app/look/Typography.h"
#include "tests/app/look/ScopedLook.h"

namespace {

// The tolerance just covers rounding to 8 bits, where half a step is 0.5 / 255, about 0.00196.
// Alpha is not compared, so callers check it themselves.
void expectRgb(const QColor& c, double r, double g, double b, double tol = 0.002) {
  EXPECT_NEAR(c.redF(), r, tol);
  EXPECT_NEAR(c.greenF(), g, tol);
  EXPECT_NEAR(c.blueF(), b, tol);
}

// Compares 8-bit channels of painted pixels; the slack of 2 absorbs rounding in gradients and
// blending.
void expectNear(const QColor& actual, const QColor& expected, int tol = 2) {
  EXPECT_LE(qAbs(actual.red() - expected.red()), tol)
      << actual.name().toStdString() << " vs " << expected.name().toStdString();
  EXPECT_LE(qAbs(actual.green() - expected.green()), tol)
      << actual.name().toStdString() << " vs " << expected.name().toStdString();
  EXPECT_LE(qAbs(actual.blue() - expected.blue()), tol)
      << actual.name().toStdString() << " vs " << expected.name().toStdString();
}

}  // namespace

TEST(Theme, StartsWithTheInitialDarkLook) {
  // Reads the initial look directly and not the current one, so the result does not depend on what
  // other tests have set.
  const LookPalette& p = LookPalette::initial();
  EXPECT_FALSE(p.isLight);
  EXPECT_FALSE(p.isBeige);
  EXPECT_EQ(p.gradientPreset, "accent");
  EXPECT_EQ(p.fontFamily, "system");
  EXPECT_EQ(p.editorWeight, "light");
  EXPECT_EQ(p.editorFontSize, 15);
  EXPECT_EQ(p.editorLineSpacing, 1.35);
  EXPECT_EQ(p.markerSet, MarkerSet::standard());
  EXPECT_FALSE(p.surfaces.has_value());
  EXPECT_EQ(p.accentNS.toRgb().name(), "#e8200d");
}

TEST(Theme, ReplacingTheLookIsAnnounced) {
  QSignalSpy spy(Theme::changes(), &ThemeChanges::changed);
  {
    ScopedLook look(ScopedLook::beige());
    EXPECT_TRUE(Theme::palette().isBeige);
  }
  EXPECT_FALSE(Theme::palette().isBeige);
  // One signal for setting the look and one for restoring it, which is why the count is taken
  // after the scope has closed.
  EXPECT_EQ(spy.count(), 2);
}

TEST(Theme, InkFollowsTheLook) {
  {
    ScopedLook look(ScopedLook::dark());
    const QColor c = Theme::inkNS(0.55);
    expectRgb(c, 1, 1, 1);
    EXPECT_NEAR(c.alphaF(), 0.55, 0.001);
  }
  {
    ScopedLook look(ScopedLook::beige());
    const QColor c = Theme::ink(0.55);
    // Beige has a dark brown ink, (55, 43, 30) in 8 bits, where the plain light look uses black.
    expectRgb(c, 0.216, 0.169, 0.118);
    EXPECT_NEAR(c.alphaF(), 0.55, 0.001);
  }
  {
    ScopedLook look(ScopedLook::light());
    expectRgb(Theme::ink(1), 0, 0, 0);
  }
}

TEST(Theme, SurfacesByLookAndByPreset) {
  struct Case {
    LookPalette look;
    double content[3], sidebar[3], panel[3], inset[3];
  };
  const Case cases[] = {
      {ScopedLook::beige(),
       {0.941, 0.914, 0.859},
       {0.906, 0.871, 0.804},
       {0.973, 0.953, 0.914},
       {0.886, 0.847, 0.773}},
      {ScopedLook::light(),
       {0.961, 0.961, 0.973},
       {0.925, 0.925, 0.941},
       {1, 1, 1},
       {0.91, 0.91, 0.929}},
      {ScopedLook::dark(),
       {0.055, 0.059, 0.071},
       {0.082, 0.086, 0.102},
       {0.09, 0.094, 0.11},
       {0.043, 0.047, 0.055}},
  };
  for (const Case& c : cases) {
    ScopedLook look(c.look);
    // The getters take no look here, so they must pick up the one made current just above.
    expectRgb(Theme::contentBackground(), c.content[0], c.content[1], c.content[2]);
    expectRgb(Theme::sidebarBackground(), c.sidebar[0], c.sidebar[1], c.sidebar[2]);
    expectRgb(Theme::panelBackground(), c.panel[0], c.panel[1], c.panel[2]);
    expectRgb(Theme::insetBackground(), c.inset[0], c.inset[1], c.inset[2]);
  }
  LookPalette withPreset = ScopedLook::dark();
  // Surfaces of a preset take precedence over the look's own colours: without them the dark
  // content background would be #0e0f12, not #1e1e1e.
  withPreset.surfaces = DesignPreset::preset(QStringLiteral("dokument"))->surfaces;
  ScopedLook look(withPreset);
  EXPECT_EQ(Theme::contentBackground().name(), "#1e1e1e");
  EXPECT_EQ(Theme::sidebarBackground().name(), "#191919");
  EXPECT_EQ(Theme::panelBackground().name(), "#252527");
  EXPECT_EQ(Theme::insetBackground().name(), "#171718");
}

// Accepted are exactly six hex digits, in either case, after at most one "#". Everything else
// gives mid grey instead of an invalid colour. The last two cases are six characters long, but a
// number parser could take their sign or "0x" prefix, so checking the length alone would not do.
TEST(Theme, HexStringColours) {
  const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
  struct Case {
    const char* text;
    QColor expected;
  };
  const Case cases[] = {
      {"E8200D", QColor(0xE8, 0x20, 0x0D)},
      {"#e8200d", QColor(0xE8, 0x20, 0x0D)},
      {"#E8200D", QColor(0xE8, 0x20, 0x0D)},
      {"000000", QColor(0, 0, 0)},
      {"E8200", grey},
      {"E8200D0", grey},
      {"G8200D", grey},
      {"", grey},
      {"##E8200D", grey},
      {" E8200D", grey},
      {"+E8200", grey},
      {"0x1234", grey},
  };
  for (const Case& c : cases) {
    const QColor got = Theme::colorFromHexString(QString::fromUtf8(c.text));
    // rgba() reduces both sides to 8 bits per channel, so finer differences in how QColor stores
    // them do not count.
    EXPECT_EQ(got.rgba(), c.expected.rgba()) << c.text;
  }
}

TEST(Theme, ProjectTypeHeadings) {
  // Known types map to fixed headings and are matched exactly: "hauptprojekt" becomes the plural,
  // while "Hauptprojekt" is treated as free text. In free text each word gets a capital and the
  // rest goes to lower case, umlauts included, and double spaces stay.
  const std::pair<const char*, const char*> cases[] = {
      {"hauptprojekt", "Hauptprojekte"},
      {"retainer", "Retainer"},
      {"one-timer", "One-Timer"},
      {"custom", "Eigene"},
      {"folder", "Projekte"},
      {"Hauptprojekt", "Hauptprojekt"},
      {"kleine aufgaben", "Kleine Aufgaben"},
      {"gROSSE  übung", "Grosse  Übung"},
      {"", ""},
  };
  for (const auto& [type, heading] : cases)
    EXPECT_EQ(Theme::projectTypeLabel(QString::fromUtf8(type)), QString::fromUtf8(heading)) << type;
}

TEST(Theme, WindowBackgroundGlowsByPresetAndLook) {
  // Large enough that the second glow does not reach the first one's centre.
  const QSize size(2000, 1200);
  auto render = [&] {
    // The image is not filled beforehand, so the painted background itself has to cover the pixels
    // that are read.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    Theme::paintWindowBackground(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
  };
  struct Case {
    LookPalette look;
    QString preset;
    QColor first;
    double opacity;  // of the first glow at its centre
  };
  const QColor accent = LookPalette::initial().accentNS;
  // Both light looks weaken the glow to 0.6 of its dark strength: 0.22 * 0.6 = 0.132. "none" and
  // the wrongly capitalised "Ocean" give no glow at all.
  const Case cases[] = {
      {ScopedLook::dark(), "accent", accent, 0.22},
      {ScopedLook::light(), "accent", accent, 0.132},
      {ScopedLook::beige(), "ocean", QColor::fromRgbF(0.1f, 0.45f, 0.9f), 0.132},
      {ScopedLook::dark(), "violet", QColor::fromRgbF(0.6f, 0.3f, 0.9f), 0.22},
      {ScopedLook::dark(), "none", QColor(), 0},
      {ScopedLook::dark(), "Ocean", QColor(), 0},
  };
  for (const Case& c : cases) {
    LookPalette p = c.look;
    p.gradientPreset = c.preset;
    ScopedLook look(p);
    const QImage img = render();
    const QColor base = Theme::contentBackground();
    // Without a glow the base is laid over itself at opacity 0, which leaves the base, so one
    // check serves all cases.
    QColor glow = c.first.isValid() ? c.first : base;
    glow.setAlphaF(float(c.opacity));
    // The first glow has its centre on the top edge at a fifth of the width, 400 of 2000. For the
    // dark accent case, red goes from 14 towards 232 by 0.22: 14 * 0.78 + 232 * 0.22 is about 62.
    expectNear(img.pixelColor(400, 0), Theme::composite(base, glow));
    // Far from both glows only the base shows.
    expectNear(img.pixelColor(1990, 10), base);
  }
  // A preset's content colour lies under the gradient.
  LookPalette p = ScopedLook::dark();
  p.gradientPreset = "ocean";
  // Gradient and surfaces are set independently, so the glow must be blended over #1e1e1e and not
  // over the dark look's own background.
  p.surfaces = DesignPreset::preset(QStringLiteral("dokument"))->surfaces;
  ScopedLook look(p);
  const QImage img = render();
  expectNear(img.pixelColor(1990, 10), QColor(0x1E, 0x1E, 0x1E));
  QColor ocean = QColor::fromRgbF(0.1f, 0.45f, 0.9f);
  ocean.setAlphaF(0.22f);
  expectNear(img.pixelColor(400, 0), Theme::composite(QColor(0x1E, 0x1E, 0x1E), ocean));
}

TEST(Theme, EditorFamilyFontFollowsTheLook) {
  LookPalette p = ScopedLook::dark();
  p.fontFamily = "lexend";
  {
    ScopedLook look(p);
    const QFont f = Font::adhd(13, QFont::DemiBold);
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 13);
    // The exact face is checked only where it can be loaded; the point size must hold either way.
    if (Typography::canLoad("Lexend-SemiBold")) {
      EXPECT_EQ(Typography::postScriptName(f), "Lexend-SemiBold");
    }
  }
  p.fontFamily = "atkinson";
  {
    ScopedLook look(p);
    if (Typography::canLoad("AtkinsonHyperlegible-Regular")) {
      // A medium weight is asked for, yet the regular face is expected for this family.
      EXPECT_EQ(Typography::postScriptName(Font::adhd(13, QFont::Medium)),
                "AtkinsonHyperlegible-Regular");
    }
  }
  // A family name that is no family means the system font.
  p.fontFamily = "Lexend";
  // Family ids are matched exactly, so "Lexend" is not "lexend". This look stays current until the
  // test ends, which the comparison below needs.
  ScopedLook look(p);
  EXPECT_EQ(Font::adhd(12, QFont::Normal), Typography::systemFont(12, QFont::Normal));
}
