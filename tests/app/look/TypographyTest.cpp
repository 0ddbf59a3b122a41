/*
 * Checks how an app font family, weight and slant lead to a face name and then to a usable QFont.
 * The table from Typography::faces() is tested first as plain data, so a wrong fallback shows up
 * apart from any font loading. The later tests register the bundled fonts, ask for fonts by family
 * and weight, and compare the PostScript name of the result with the name the table gives. The
 * system family has no table and is tested against the plain system font instead.
 */
#include <gtest/gtest.h>

#include "app/look/Typography.h"
#include "tests/support/TestSupport.h"

namespace {

// Dereferences the table without a check, so it must not be called with AppFont::system, for which
// faces() yields nothing.
QString face(AppFont family, int weight, bool italic) {
  return Typography::faces(family)->name(weight, italic);
}

}  // namespace

TEST(Typography, RawValuesAreExact) {
  EXPECT_EQ(fromRaw<AppFont>("openDyslexic"), AppFont::openDyslexic);
  // Raw values are case-sensitive: a capital O already gives no family.
  EXPECT_FALSE(fromRaw<AppFont>("OpenDyslexic"));
  // The round trip catches a family whose raw text is missing or shared with another one.
  for (AppFont f : allCases<AppFont>()) EXPECT_EQ(fromRaw<AppFont>(toRaw(f)), f);
  EXPECT_EQ(allCases<AppFont>().size(), 6);
}

TEST(Typography, FaceRuleFallsBackByWeightAndSlant) {
  struct Case {
    AppFont family;
    int weight;
    bool italic;
    const char* expected;
  };
  // A missing face falls to the nearest kept one of the same slant: Inter has an upright SemiBold
  // but answers DemiBold italic with BoldItalic, and Medium italic with plain Italic.
  const Case cases[] = {
      {AppFont::lexend, QFont::Normal, true, "Lexend-Regular"},  // no italics: upright rule
      {AppFont::lexend, QFont::Bold, true, "Lexend-Bold"},
      {AppFont::lexend, QFont::DemiBold, false, "Lexend-SemiBold"},
      {AppFont::inter, QFont::DemiBold, true, "Inter-BoldItalic"},
      {AppFont::inter, QFont::Medium, true, "Inter-Italic"},
      {AppFont::inter, QFont::ExtraLight, false, "Inter-Light"},
      {AppFont::inter, QFont::Thin, false, "Inter-Light"},
      {AppFont::inter, QFont::Black, false, "Inter-Bold"},
      {AppFont::atkinson, QFont::Medium, false, "AtkinsonHyperlegible-Regular"},
      {AppFont::atkinson, QFont::DemiBold, false, "AtkinsonHyperlegible-Bold"},
      {AppFont::quattro, QFont::Light, false, "iAWriterQuattroS-Regular"},
      {AppFont::openDyslexic, 450, false, "OpenDyslexic-Regular"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(face(c.family, c.weight, c.italic), c.expected) << c.expected;
  }
  EXPECT_FALSE(Typography::faces(AppFont::system));
}

TEST(Typography, WeightConversionKeepsNamedWeightsOnly) {
  EXPECT_EQ(Typography::nsWeight(QFont::DemiBold), QFont::DemiBold);
  EXPECT_EQ(Typography::nsWeight(QFont::Thin), QFont::Thin);
  // 450 lies between Normal (400) and Medium (500) and is no named weight, so it becomes Normal.
  EXPECT_EQ(Typography::nsWeight(450), QFont::Normal);
  EXPECT_EQ(Typography::nsWeight(QFont::Normal), QFont::Normal);
}

// Every face name of the table must resolve, after registration, to a font whose file
// carries exactly that PostScript name.
TEST(Typography, EveryBundledFaceLoadsUnderItsPostScriptName) {
  EXPECT_EQ(Typography::registration(), 25);
  for (AppFont family : allCases<AppFont>()) {
    const auto faces = Typography::faces(family);
    if (!faces) continue;
    // Wrapping regular and bold in std::optional gives the braced list a single element type; the
    // other faces are optional already, and those a family lacks are skipped below.
    for (const auto& name :
         {std::optional(faces->regular), faces->light, faces->medium, faces->semibold,
          std::optional(faces->bold), faces->italic, faces->boldItalic}) {
      if (!name) continue;
      EXPECT_TRUE(Typography::canLoad(*name)) << name->toStdString();
    }
  }
  const struct {
    AppFont family;
    int weight;
    bool italic;
    const char* expected;
  } cases[] = {
      {AppFont::inter, QFont::Light, false, "Inter-Light"},
      {AppFont::inter, QFont::DemiBold, false, "Inter-SemiBold"},
      {AppFont::inter, QFont::Bold, true, "Inter-BoldItalic"},
      {AppFont::lexend, QFont::Medium, false, "Lexend-Medium"},
      {AppFont::lexend, QFont::Light, false, "Lexend-Light"},
      {AppFont::atkinson, QFont::Normal, true, "AtkinsonHyperlegible-Italic"},
      {AppFont::openDyslexic, QFont::Bold, false, "OpenDyslexic-Bold"},
      {AppFont::quattro, QFont::Bold, true, "iAWriterQuattroS-BoldItalic"},
      // The four iA Writer faces report one weight: each is found by its style name.
      {AppFont::quattro, QFont::Normal, false, "iAWriterQuattroS-Regular"},
      {AppFont::quattro, QFont::Bold, false, "iAWriterQuattroS-Bold"},
      {AppFont::quattro, QFont::Normal, true, "iAWriterQuattroS-Italic"},
  };
  for (const auto& c : cases) {
    const QFont f = Typography::nsFont(c.family, 14, c.weight, c.italic);
    EXPECT_EQ(Typography::postScriptName(f), c.expected) << c.expected;
    EXPECT_EQ(f.pointSizeF(), 14);
  }
  // font() takes no slant here and must reach the same face as the table.
  EXPECT_EQ(Typography::postScriptName(Typography::font(AppFont::lexend, 12, QFont::DemiBold)),
            "Lexend-SemiBold");
}

TEST(Typography, SystemFamilyAndEmptyFontFolderGiveTheSystemFont) {
  testing_support::TempVault empty;
  EXPECT_EQ(Typography::registerFontFiles(empty.root()), 0);
  const QFont system = Typography::nsFont(AppFont::system, 13, QFont::Bold, true);
  // Compared with systemFont() rather than a literal, because the system family differs between
  // machines.
  EXPECT_EQ(system.family(), Typography::systemFont(13, QFont::Bold).family());
  EXPECT_EQ(system.weight(), QFont::Bold);
  EXPECT_FALSE(system.italic());  // the system fallback ignores the slant
  EXPECT_FALSE(Typography::canLoad("NoSuch-Regular"));
}
