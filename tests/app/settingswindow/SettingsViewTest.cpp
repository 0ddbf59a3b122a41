/*
 * Drives the settings window with clicks, key presses and slider moves and reads the stored
 * settings back, and also changes settings from outside to see the controls follow. Except where
 * the services build the window themselves, openView() supplies it, and controls are looked up by
 * object name through child(). The last three tests grab the window or a control into an image and
 * judge single pixels, so they process pending events before the grab to let layout and painting
 * settle.
 */
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <climits>

#include "app/look/Theme.h"
#include "app/settingswindow/FontPreview.h"
#include "app/settingswindow/SettingsParts.h"
#include "tests/app/settingswindow/SettingsWindowFixture.h"

namespace {

// Adds nothing to the fixture. GoogleTest names a suite after its fixture class, so this gives the
// tests below their own suite name.
class SettingsViewTest : public SettingsWindowFixture {};

TEST_F(SettingsViewTest, TabsHaveTheirRawValuesTitlesAndOrder) {
  QStringList rows;
  for (SettingsTab tab : SettingsTabs::all())
    rows << SettingsTabs::toRaw(tab) + "=" + SettingsTabs::title(tab);
  // One joined string pins the raw values, the titles and the order together, so renaming or
  // moving a tab shows up here as a single readable difference.
  EXPECT_EQ(rows.join(' '),
            "design=Design font=Schrift storage=Speicherorte behavior=Verhalten start=Startseite "
            "ai=KI terminal=Terminal sync=Sync");
  EXPECT_EQ(SettingsTabs::fromRaw("sync"), SettingsTab::sync);
  // The lookup is case-sensitive and does not accept titles: "Sync" is the title of the tab whose
  // raw value is "sync".
  EXPECT_EQ(SettingsTabs::fromRaw("Sync"), std::nullopt);
}

TEST_F(SettingsViewTest, ShowSettingsBuildsOneWindowAndTakesOverTheRequestedTab) {
  AppServices& s = startServices(shellServices());
  // Closed: the request waits until the window appears, then is cleared.
  s.showSettings(SettingsTab::terminal);
  // Collects the settings windows among the top-level widgets, hidden ones included. That is why a
  // count of 1 after closing and reopening shows that the old window came back and no second one
  // was built beside it.
  auto windows = [] {
    QList<SettingsView*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<SettingsView*>(w)) found << v;
    return found;
  };
  // An assertion that ends the test, because first() below needs a non-empty list.
  ASSERT_EQ(windows().size(), 1);
  SettingsView* window = windows().first();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(780, 600));
  EXPECT_EQ(window->tab(), SettingsTab::terminal);
  EXPECT_EQ(s.settingsNavigation().requested(), std::nullopt);

  // Open: a request switches at once; the same tab is kept and the request still cleared.
  s.settingsNavigation().setRequested(SettingsTab::sync);
  EXPECT_EQ(window->tab(), SettingsTab::sync);
  EXPECT_EQ(s.settingsNavigation().requested(), std::nullopt);
  s.showSettings(SettingsTab::sync);
  EXPECT_EQ(window->tab(), SettingsTab::sync);
  EXPECT_EQ(s.settingsNavigation().requested(), std::nullopt);

  // Without a tab the tab stays; closing hides the one window, reopening shows it again.
  window->close();
  EXPECT_FALSE(window->isVisible());
  s.settingsNavigation().setRequested(SettingsTab::font);
  EXPECT_EQ(window->tab(), SettingsTab::sync);  // hidden: the request waits
  // No tab is passed, yet the window lands on font: the request left while it was hidden is picked
  // up when it is shown. The next call finds no request any more and leaves the tab alone.
  s.showSettings();
  EXPECT_EQ(windows().size(), 1);
  EXPECT_EQ(window->tab(), SettingsTab::font);
  s.showSettings();
  EXPECT_EQ(window->tab(), SettingsTab::font);
}

TEST_F(SettingsViewTest, SidebarClicksAndArrowKeysSwitchTabs) {
  SettingsView& v = openView();
  SettingsSidebar* sidebar = v.sidebar();
  // The row's rectangle is in the sidebar's own coordinates, so its centre can be passed to the
  // click without mapping.
  QTest::mouseClick(sidebar, Qt::LeftButton, {}, sidebar->rowRect(SettingsTab::ai).center());
  EXPECT_EQ(v.tab(), SettingsTab::ai);
  EXPECT_EQ(v.heading()->text(), "KI");
  sidebar->setFocus();
  QTest::keyClick(sidebar, Qt::Key_Down);
  EXPECT_EQ(v.tab(), SettingsTab::terminal);
  // Two steps up from terminal pass ai and end on start, following the order of
  // SettingsTabs::all().
  QTest::keyClick(sidebar, Qt::Key_Up);
  QTest::keyClick(sidebar, Qt::Key_Up);
  EXPECT_EQ(v.tab(), SettingsTab::start);
  v.setTab(SettingsTab::sync);
  QTest::keyClick(sidebar, Qt::Key_Down);  // the last row stays
  EXPECT_EQ(v.tab(), SettingsTab::sync);
}

TEST_F(SettingsViewTest, ChosenFolderIsStoredAsThePlainPathAndCancelKeepsTheSetting) {
  SettingsView& v = openView(SettingsTab::storage);
  // Spaces and umlauts are in the path on purpose: a percent-encoded URL stored in place of the
  // plain path would not equal this string.
  const QString folder = home() + "/Meine Notizen ä/Ordner ü";
  ASSERT_TRUE(QDir().mkpath(folder));
  v.chooseFolder(SettingsView::Folder::vault);
  QFileDialog* dialog = v.folderDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  // No folder chosen yet: the dialog starts at home.
  EXPECT_EQ(dialog->directory().canonicalPath(), QDir(home()).canonicalPath());
  dialog->reject();
  QApplication::processEvents();
  EXPECT_EQ(settings->vaultPathOverride(), std::nullopt);

  // The dialog is fetched again after the second call, since the pointer from the cancelled round
  // must not be relied on.
  v.chooseFolder(SettingsView::Folder::vault);
  dialog = v.folderDialog();
  ASSERT_TRUE(dialog);
  // The signal is emitted by hand in place of a user's choice. The trailing slash must be gone in
  // the stored path, which is compared with the folder as it was written above. The dialog did not
  // close itself this way, so the reject() afterwards ends it, and the setting is already stored
  // by then.
  emit dialog->fileSelected(folder + "/");
  EXPECT_EQ(settings->vaultPathOverride(), folder);
  dialog->reject();
}

TEST_F(SettingsViewTest, PresetsAndManualLookChanges) {
  openView(SettingsTab::design);
  auto* footer = child<InkLabel>("presetFooter");
  EXPECT_EQ(footer->text(),
            "Eigene Einstellung — ein Preset setzt Schrift, Maße und Flächen auf einen Schlag.");
  // Remembered before the preset is chosen, to show that a preset sets the appearance but leaves
  // the accent as it was.
  const QString accent = settings->accentHex();

  QTest::mouseClick(child("preset_papier"), Qt::LeftButton);
  EXPECT_EQ(settings->presetID(), "papier");
  EXPECT_EQ(settings->appearance(), Appearance::beige);
  EXPECT_EQ(settings->accentHex(), accent);
  EXPECT_TRUE(child("preset_papier")->property("selected").toBool());
  EXPECT_FALSE(child("preset_dokument")->property("selected").toBool());
  EXPECT_TRUE(footer->text().startsWith("Änderungen unten schalten wieder auf „Eigene“."));

  // Minimal and the accent keep the preset; the appearance leaves it, font values stay.
  QTest::mouseClick(child("minimalSidebar"), Qt::LeftButton);
  EXPECT_TRUE(settings->minimalSidebar());
  EXPECT_EQ(settings->presetID(), "papier");
  // Stands in for picking a colour. The setting holds six upper-case hex digits without a leading
  // "#", so the channels 0x12, 0xab and 0x3c become "12AB3C".
  emit child<ColorWell>("accentWell")->colorChosen(QColor(0x12, 0xab, 0x3c));
  EXPECT_EQ(settings->accentHex(), "12AB3C");
  EXPECT_EQ(settings->presetID(), "papier");
  auto* reset = child("resetAccent");
  EXPECT_TRUE(reset->isEnabled());
  // Reset writes the standard accent back and then has nothing left to do, so it disables itself.
  QTest::mouseClick(reset, Qt::LeftButton);
  EXPECT_EQ(settings->accentHex(), "E8200D");
  EXPECT_FALSE(reset->isEnabled());

  // Segments are counted from 0, and index 2 is the dark look.
  QTest::mouseClick(child<SegmentedControl>("appearance")->button(2), Qt::LeftButton);
  EXPECT_EQ(settings->appearance(), Appearance::dark);
  EXPECT_EQ(settings->presetID(), std::nullopt);
  EXPECT_EQ(settings->fontFamily(), AppFont::inter);
  EXPECT_FALSE(child("preset_papier")->property("selected").toBool());

  // A lower-case stored accent shows the red but still offers the reset.
  settings->setAccentHex("e8200d");
  // The button goes by the stored text and not by the colour it stands for: "e8200d" differs from
  // "E8200D" although both give the same red.
  EXPECT_TRUE(reset->isEnabled());
  EXPECT_EQ(child<ColorWell>("accentWell")->color(), QColor(0xE8, 0x20, 0x0D));
}

TEST_F(SettingsViewTest, FontChoicesSlidersAndLetterReset) {
  SettingsView& v = openView(SettingsTab::font);
  (void)v;
  // A preset is applied first so that there is one to lose: choosing a font family must clear the
  // preset id, unlike the accent and the minimal sidebar in the test before.
  settings->apply(DesignPreset::all().first());
  EXPECT_TRUE(settings->presetID());
  QTest::mouseClick(child("family_openDyslexic"), Qt::LeftButton);
  EXPECT_EQ(settings->fontFamily(), AppFont::openDyslexic);
  EXPECT_EQ(settings->presetID(), std::nullopt);
  EXPECT_TRUE(child("family_openDyslexic")->property("selected").toBool());
  EXPECT_FALSE(child("family_lexend")->property("selected").toBool());

  // Weight light, letter spacing 0 and line spacing 1.35 are the values the letter reset returns
  // to, so with these three set there is nothing to reset and the button is disabled.
  settings->setEditorWeight(EditorWeight::light);
  settings->setEditorLetterSpacing(0);
  settings->setEditorLineSpacing(1.35);
  auto* reset = child("resetLetters");
  EXPECT_FALSE(reset->isEnabled());
  // Each slider step is an exact value: the line spacing's steps include 1.35 itself.
  auto* line = child<StepSlider>("lineSpacing");
  EXPECT_EQ(line->slider()->value(), 4);
  // Position 4 is 1.35 and position 7 is 1.5, so three steps add 0.15. The comparison below is
  // exact, which a value summed up from 0.05 steps could miss through rounding.
  line->slider()->setValue(7);
  EXPECT_EQ(settings->editorLineSpacing(), 1.5);
  EXPECT_TRUE(reset->isEnabled());
  QTest::mouseClick(reset, Qt::LeftButton);
  EXPECT_EQ(settings->editorLineSpacing(), 1.35);
  EXPECT_FALSE(reset->isEnabled());
  // The letter reset covers weight and spacing and leaves the font family alone.
  EXPECT_EQ(settings->fontFamily(), AppFont::openDyslexic);

  auto* size = child<StepSlider>("fontSize");
  size->slider()->setValue(size->slider()->maximum());
  EXPECT_EQ(settings->editorFontSize(), 19);
  auto* spacing = child<StepSlider>("letterSpacing");
  spacing->slider()->setValue(3);
  // Position 3 gives 0.75, a quarter per step.
  EXPECT_EQ(settings->editorLetterSpacing(), 0.75);
  // A value shown from outside is not written back.
  settings->setEditorFontSize(25);
  // 25 lies above the slider's top value of 19, so the handle rests at its maximum. If the slider
  // reported that position back, the setting would drop from 25 to 19.
  EXPECT_EQ(size->slider()->value(), size->slider()->maximum());
  EXPECT_EQ(settings->editorFontSize(), 25);

  QTest::mouseClick(child<SegmentedControl>("fontWeight")->button(2), Qt::LeftButton);
  EXPECT_EQ(settings->editorWeight(), EditorWeight::medium);
}

TEST_F(SettingsViewTest, MarkerChoicesChangeOneRoleAndResetAll) {
  openView(SettingsTab::font);
  settings->apply(DesignPreset::all()[3]);
  // Finds the button for a glyph within one role's row, because the row is named after the role's
  // number and the same glyph may be offered for several roles. It returns null for a glyph the
  // row does not offer, and the callers use the result directly, so they must ask for offered
  // glyphs.
  auto choice = [this](MarkerRole role, const QString& glyph) -> QAbstractButton* {
    for (QAbstractButton* b : view->findChild<QWidget*>("markerRow_" + QString::number(int(role)))
                                  ->findChildren<QAbstractButton*>())
      if (b->text() == glyph) return b;
    return nullptr;
  };
  auto* reset = child("resetMarkers");
  EXPECT_FALSE(reset->isEnabled());
  EXPECT_TRUE(choice(MarkerRole::important, "!!")->property("selected").toBool());
  QTest::mouseClick(choice(MarkerRole::important, "★"), Qt::LeftButton);
  // Starting from the standard set and changing one field lets a single comparison show that no
  // other role moved.
  MarkerSet expected = MarkerSet::standard();
  expected.important = "★";
  EXPECT_EQ(settings->markerSet(), expected);
  EXPECT_EQ(settings->presetID(), "fokus");
  EXPECT_TRUE(choice(MarkerRole::important, "★")->property("selected").toBool());
  EXPECT_FALSE(choice(MarkerRole::important, "!!")->property("selected").toBool());
  // A second role is changed before the reset, so the reset has to restore both roles and not just
  // the last one clicked.
  QTest::mouseClick(choice(MarkerRole::bullet, "»"), Qt::LeftButton);
  EXPECT_TRUE(reset->isEnabled());
  QTest::mouseClick(reset, Qt::LeftButton);
  EXPECT_EQ(settings->markerSet(), MarkerSet::standard());

  // A glyph from outside the options selects nothing in its row and offers the reset.
  MarkerSet odd = MarkerSet::standard();
  odd.done = "x";
  settings->setMarkerSet(odd);
  EXPECT_TRUE(reset->isEnabled());
  for (const QString& glyph : LineMarkers::options(MarkerRole::done))
    EXPECT_FALSE(choice(MarkerRole::done, glyph)->property("selected").toBool())
        << glyph.toStdString();
}

TEST_F(SettingsViewTest, PreviewMeasuresFollowSizeAndLineSpacing) {
  struct Case {
    double size, lineSpacing;
    double gap, heading, badge;
  };
  // The gap is 5 at line spacing 1.35 and grows by the font size times the difference: 5 + 0.45 *
  // 15 = 11.75 at 1.8, and 5 - 0.2 * 15 = 2 at 1.15. The heading is the size plus 4. The badge is
  // 1.35 times the size, 20.25 for 15, whatever the line spacing is.
  const Case cases[] = {
      {15, 1.35, 5, 19, 20.25},
      {15, 1.8, 11.75, 19, 20.25},
      {15, 1.15, 2, 19, 20.25},
      {19, 1.35, 5, 23, 25.65},
  };
  for (const Case& c : cases) {
    const FontPreview::Metrics m = FontPreview::metrics(c.size, c.lineSpacing, 0);
    EXPECT_NEAR(m.rowGap, c.gap, 1e-9) << c.size << " " << c.lineSpacing;
    EXPECT_DOUBLE_EQ(m.headingSize, c.heading);
    EXPECT_NEAR(m.badgeDiameter, c.badge, 1e-9);
    EXPECT_EQ(m.indent, 18);
  }
  // The laid-out rows keep exactly that gap.
  openView(SettingsTab::font);
  // The gap of 11.75 expected below also depends on a font size of 15, which this test leaves at
  // its starting value.
  settings->setEditorLineSpacing(1.8);
  auto* preview = view->findChild<FontPreview*>();
  ASSERT_TRUE(preview);
  const QList<QRectF> rows = preview->rowRects();
  ASSERT_EQ(rows.size(), 7);
  // For QRectF, bottom() is top plus height, so the difference is the true gap. QRect's bottom()
  // would be one less.
  for (int i = 1; i < rows.size(); ++i)
    EXPECT_NEAR(rows[i].top() - rows[i - 1].bottom(), 11.75, 1e-6);
}

TEST_F(SettingsViewTest, EveryTabRendersInTheThreeLooks) {
  openView();
  // One look to render: how to switch to it, and the colours the bare sidebar and the bare content
  // area must then have.
  struct LookCase {
    const char* name;
    std::function<void()> apply;
    QColor sidebar, content;
  };
  const LookCase looks[] = {
      {"light", [this] { settings->setAppearance(Appearance::light); },
       QColor::fromRgbF(0.925f, 0.925f, 0.941f), QColor::fromRgbF(0.961f, 0.961f, 0.973f)},
      {"beige", [this] { settings->setAppearance(Appearance::beige); },
       QColor::fromRgbF(0.906f, 0.871f, 0.804f), QColor::fromRgbF(0.941f, 0.914f, 0.859f)},
      {"dark", [this] { settings->setAppearance(Appearance::dark); },
       QColor::fromRgbF(0.082f, 0.086f, 0.102f), QColor::fromRgbF(0.055f, 0.059f, 0.071f)},
      {"dokument", [this] { settings->apply(DesignPreset::all().first()); },
       QColor(0x19, 0x19, 0x19), QColor(0x1E, 0x1E, 0x1E)},
  };
  for (const LookCase& look : looks) {
    look.apply();
    for (SettingsTab tab : SettingsTabs::all()) {
      view->setTab(tab);
      QApplication::processEvents();
      const QImage image = view->grab().toImage();
      // The image counts device pixels, so it is divided by the pixel ratio to get the window's
      // own size. The sample points below rely on that size, hence the assertion.
      ASSERT_EQ(image.size() / image.devicePixelRatio(), QSize(780, 600));
      image.save(screenshotPath(
          QStringLiteral("settings-%1-%2").arg(SettingsTabs::toRaw(tab), look.name)));
      const std::string where = SettingsTabs::toRaw(tab).toStdString() + " " + look.name;
      // The bottom left corner lies in the sidebar. near() allows 3 per channel, which absorbs the
      // rounding of the fractional colours to 8 bits.
      EXPECT_TRUE(near(image.pixelColor(4, image.height() - 4), look.sidebar)) << where;
      // Beside the sidebar, clear of the cards and of the vertical scroll bar at the edge.
      const qreal dpr = image.devicePixelRatio();
      EXPECT_TRUE(near(image.pixelColor(int(200 * dpr), image.height() - 4), look.content))
          << where;
      // The selected row carries the accent.
      const QRect row = view->sidebar()->rowRect(tab);
      const QColor rowColor = image.pixelColor(row.right() - 4, row.center().y());
      // Asks just for a difference from the plain sidebar colour; the accent's exact shade is not
      // compared.
      EXPECT_FALSE(near(rowColor, look.sidebar)) << where;
      EXPECT_EQ(cutTexts(), QStringList()) << where;
    }
  }
}


// The heading sits in its padding: 24 from the content's left edge, 22 from the top, and no
// ink of it above or left of that.
TEST_F(SettingsViewTest, TheHeadingKeepsItsPadding) {
  settings->setAppearance(Appearance::light);
  SettingsView& v = openView(SettingsTab::behavior);
  QApplication::processEvents();
  // The content area starts one pixel to the right of the sidebar's width.
  const int contentLeft = SettingsView::sidebarWidth + 1;
  const QPoint at = v.heading()->mapTo(&v, QPoint(0, 0));
  EXPECT_EQ(at, QPoint(contentLeft + 24, 22));
  const QImage image = v.grab().toImage();
  const qreal dpr = image.devicePixelRatio();
  // Taken at height 8, above the heading's top edge at 22, so the sample is plain background.
  const QColor background = image.pixelColor(int((contentLeft + 300) * dpr), int(8 * dpr));
  int inkLeft = INT_MAX, inkTop = INT_MAX;
  const int bottom = at.y() + v.heading()->height();
  // Walks the area in window coordinates and scales each point to device pixels. The wide
  // tolerance of 40 lets the faint edges of smoothed letters pass as background, so that just
  // visible ink moves the two minimums.
  for (int y = 0; y < bottom; ++y)
    for (int x = contentLeft; x < contentLeft + 300; ++x)
      if (!near(image.pixelColor(int(x * dpr), int(y * dpr)), background, 40)) {
        inkLeft = std::min(inkLeft, x);
        inkTop = std::min(inkTop, y);
      }
  // Without any ink both minimums would still be INT_MAX and the two checks below would pass for
  // an empty heading.
  ASSERT_NE(inkLeft, INT_MAX);
  EXPECT_GE(inkLeft - contentLeft, 24);
  EXPECT_GE(inkTop, 22);
}

// The chosen option of a segmented control stands out in every look, the dark one too.
TEST_F(SettingsViewTest, TheChosenSegmentIsClearInEveryLook) {
  for (Appearance look : {Appearance::light, Appearance::beige, Appearance::dark}) {
    settings->setAppearance(look);
    // The window is built in the first round; later rounds get the same one back, already switched
    // to the new look.
    openView(SettingsTab::design);
    QApplication::processEvents();
    auto* control = child<SegmentedControl>("appearance");
    ASSERT_TRUE(control);
    const int chosen = control->current();
    ASSERT_GE(chosen, 0);
    const QImage image = control->grab().toImage();
    // Returns the colour of a segment near its left edge at half height. The point is mapped from
    // the button to the control, because the image shows the whole control, and then scaled to
    // device pixels.
    auto middle = [&](int index) {
      const QAbstractButton* b = control->button(index);
      // Beside the text, inside the segment.
      const QPoint p = b->mapTo(control, QPoint(4, b->height() / 2));
      return image.pixelColor(int(p.x() * image.devicePixelRatio()),
                              int(p.y() * image.devicePixelRatio()));
    };
    // The neighbour serves as the unchosen sample, and the modulo wraps around the three segments:
    // with index 2 chosen, index 0 is compared.
    const QColor on = middle(chosen), off = middle((chosen + 1) % 3);
    // Sum of the differences of the three channels, from 0 to 765. More than 120 means an average
    // of over 40 per channel.
    const int distance = std::abs(on.red() - off.red()) + std::abs(on.green() - off.green()) +
                         std::abs(on.blue() - off.blue());
    EXPECT_GT(distance, 120) << int(look) << " " << on.name().toStdString() << " vs "
                             << off.name().toStdString();
  }
}

}  // namespace
