/*
 * Checks that settings reach the look of the whole application. AppSettings runs over a temporary
 * preference file, its setters are called, and the outcome is read from Theme::palette(), the
 * QApplication palette and the window icon. Those are global, so they are saved before any
 * settings exist and put back once the settings are gone; the fixture does this for its tests, the
 * last test by hand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <memory>

#include "app/settings/AppSettings.h"
#include "app/look/Look.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "tests/app/look/ScopedLook.h"

namespace {

// Settings over a fresh preference file; the look they build is undone afterwards.
class LookTest : public ::testing::Test {
 protected:
  // The defaults must exist before the settings that are built on them. Building the settings
  // already replaces the global look.
  void SetUp() override {
    m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("defaults.json"));
    AppSettings::Environment env;
    env.home = m_dir.path();
    // Both probes answer false, so the result does not depend on the files and fonts of the
    // machine.
    env.fileExists = [](const QString&) { return false; };
    env.fontInstalled = [](const QString&) { return false; };
    m_settings = std::make_unique<AppSettings>(*m_defaults, m_secrets, env);
  }
  // The settings go first, so that they no longer exist when the earlier look is put back.
  void TearDown() override {
    m_settings.reset();
    Theme::setPalette(m_previous);
    QApplication::setPalette(m_previousQt);
    QApplication::setWindowIcon(m_previousIcon);
  }

  AppSettings& settings() { return *m_settings; }

 private:
  // Member initialisers run before SetUp, so these three still capture the look from before the
  // settings were built.
  LookPalette m_previous = Theme::palette();
  QPalette m_previousQt = QApplication::palette();
  QIcon m_previousIcon = QApplication::windowIcon();
  QTemporaryDir m_dir;
  MemorySecretStore m_secrets;
  std::unique_ptr<UserDefaults> m_defaults;
  std::unique_ptr<AppSettings> m_settings;
};

}  // namespace

// No setter is called here: SetUp alone must have produced this look. The family "lexend" shows
// that it came from the settings, since LookPalette::initial() has "system".
TEST_F(LookTest, CreationBuildsTheLookOfTheSettings) {
  const LookPalette& p = Theme::palette();
  EXPECT_FALSE(p.isLight);
  EXPECT_FALSE(p.isBeige);
  EXPECT_EQ(p.gradientPreset, "accent");
  EXPECT_EQ(p.fontFamily, "lexend");
  EXPECT_EQ(p.editorWeight, "light");
  EXPECT_EQ(p.accentNS.name(), "#e8200d");
  EXPECT_EQ(p.keyboard, EditorKeyboardOptions::standard());
  EXPECT_FALSE(p.documentLook);
  EXPECT_FALSE(p.surfaces.has_value());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::contentBackground());
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

TEST_F(LookTest, AppearanceSetsFlagsPaletteAndIcon) {
  struct Case {
    Appearance appearance;
    bool isLight, isBeige;
  };
  // The settings start out dark, so beginning with beige and ending with dark makes every step a
  // real change.
  for (const Case& c : {Case{Appearance::beige, true, true}, Case{Appearance::light, true, false},
                        Case{Appearance::dark, false, false}}) {
    settings().setAppearance(c.appearance);
    const LookPalette& p = Theme::palette();
    EXPECT_EQ(p.isLight, c.isLight);
    EXPECT_EQ(p.isBeige, c.isBeige);
    const QPalette qt = QApplication::palette();
    EXPECT_EQ(qt.color(QPalette::Window), Theme::contentBackground(p));
    EXPECT_EQ(qt.color(QPalette::Base), Theme::panelBackground(p));
    EXPECT_EQ(qt.color(QPalette::Highlight), p.accentNS);
    // Text is dark on the light looks and light on the dark one.
    EXPECT_EQ(qt.color(QPalette::WindowText).lightness() < 128, c.isLight);
    const QIcon icon = Look::appIcon(c.appearance);
    ASSERT_FALSE(icon.isNull());
    // Equal cache keys mean shared icon data, so appIcon must hand out the same icon for an
    // appearance on repeated calls, not load a new one each time.
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), icon.cacheKey());
  }
  EXPECT_NE(Look::appIcon(Appearance::light).cacheKey(),
            Look::appIcon(Appearance::dark).cacheKey());
}

// Each setter must take effect at once; nothing between the call and the check asks for a rebuild.
TEST_F(LookTest, AccentMarkersAndKeyboardReachTheLook) {
  settings().setAccentHex("00A0FF");
  EXPECT_EQ(Theme::palette().accentNS.name(), "#00a0ff");
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight).name(), "#00a0ff");
  MarkerSet markers = MarkerSet::standard();
  markers.bullet = "-";
  settings().setMarkerSet(markers);
  EXPECT_EQ(Theme::palette().markerSet.bullet, "-");
  EditorKeyboardOptions keys = EditorKeyboardOptions::standard();
  keys.moveLines = false;
  settings().setEditorKeyboard(keys);
  EXPECT_EQ(Theme::palette().keyboard, keys);
}

TEST_F(LookTest, PresetIsOneChangeAndBringsItsSurfaces) {
  // The fixture has built its look by now, so the spy counts only what apply() causes. A preset
  // sets font, spacing, gradient and surfaces together, and listeners must hear of it once, not
  // once per value.
  QSignalSpy spy(Theme::changes(), &ThemeChanges::changed);
  const DesignPreset dokument = *DesignPreset::preset(QStringLiteral("dokument"));
  settings().apply(dokument);
  EXPECT_EQ(spy.count(), 1);
  const LookPalette& p = Theme::palette();
  EXPECT_TRUE(p.documentLook);
  EXPECT_EQ(p.surfaces, dokument.surfaces);
  EXPECT_EQ(p.fontFamily, "inter");
  EXPECT_EQ(p.editorLineSpacing, 1.6);
  EXPECT_EQ(p.gradientPreset, "none");
  EXPECT_EQ(QApplication::palette().color(QPalette::Window).name(), "#1e1e1e");

  // A manual look change drops the preset, and with it the surfaces and the document look.
  settings().setEditorFontSize(17);
  // Changing the font size alone is enough to leave the preset; the new size must survive that
  // step.
  EXPECT_FALSE(Theme::palette().documentLook);
  EXPECT_FALSE(Theme::palette().surfaces.has_value());
  EXPECT_EQ(Theme::palette().editorFontSize, 17);
}

// This preset is a document look without surfaces of its own, so the colours come from the beige
// look it switches on.
TEST_F(LookTest, PaperPresetSwitchesToBeige) {
  settings().apply(*DesignPreset::preset(QStringLiteral("papier")));
  EXPECT_TRUE(Theme::palette().isBeige);
  EXPECT_TRUE(Theme::palette().isLight);
  EXPECT_TRUE(Theme::palette().documentLook);
  EXPECT_FALSE(Theme::palette().surfaces.has_value());
}

// The preferences have to be written before AppSettings is built, which the fixture would already
// have done in SetUp.
TEST(LookPalette, UnknownPresetIdGivesThePlainLook) {
  QTemporaryDir dir;
  UserDefaults defaults(dir.filePath("defaults.json"));
  // The id is "dokument"; the capital letter makes this one unknown, as ids are matched exactly.
  // The appearance stored beside it must still be honoured.
  defaults.setValue("presetID", QString("Dokument"));
  defaults.setValue("appearance", QString("light"));
  MemorySecretStore secrets;
  const LookPalette previous = Theme::palette();
  const QPalette previousQt = QApplication::palette();
  const QIcon previousIcon = QApplication::windowIcon();
  {
    // The inner block ends the settings' life before the saved look is restored below.
    AppSettings settings(
        defaults, secrets,
        {dir.path(), [](const QString&) { return false; }, [](const QString&) { return false; }});
    const LookPalette p = Look::paletteFrom(settings);
    EXPECT_FALSE(p.documentLook);
    EXPECT_FALSE(p.surfaces.has_value());
    EXPECT_TRUE(p.isLight);
  }
  Theme::setPalette(previous);
  QApplication::setPalette(previousQt);
  QApplication::setWindowIcon(previousIcon);
}
