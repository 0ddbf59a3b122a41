/*
 * Drives the onboarding sheet the way a user does: it steps through the pages, chooses a storage
 * option, answers the folder picker and finishes, then reads what reached the settings. Other
 * tests grab the sheet as an image and check positions and colours. Services are started once per
 * test and shared by its sheets, while settings are changed between sheets, so each new sheet
 * shows the state left before it.
 */
#include <QCloseEvent>
#include <QDir>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTextLayout>

#include "app/look/BrandHeader.h"
#include "app/look/Cards.h"
#include "app/look/Controls.h"
#include "app/look/Theme.h"
#include "app/look/Transition.h"
#include "app/settingswindow/OnboardingView.h"
#include "app/shell/MainWindowView.h"
#include "platform/ReduceMotion.h"
#include "tests/app/settingswindow/SettingsWindowFixture.h"

namespace {

using Choice = OnboardingView::StorageChoice;

// Starts each test with the onboarding still open and offers helpers to open a sheet, answer its
// picker and lay out a detectable vault.
class OnboardingViewTest : public SettingsWindowFixture {
 protected:
  void SetUp() override {
    SettingsWindowFixture::SetUp();
    settings->setHasCompletedOnboarding(false);
  }
  // Starts the services only on the first call, so a test can open several sheets in turn over the
  // same settings. Change settings before calling, as the sheet makes its preselection when it
  // opens.
  std::unique_ptr<OnboardingView> make(int step = 0) {
    if (!services) startServices(shellServices());
    auto sheet = std::make_unique<OnboardingView>(*services, step);
    sheet->show();
    QApplication::processEvents();
    return sheet;
  }
  // Stands in for the user in the folder dialog. The selection has to come before the reject,
  // which alone would count as a cancel; the reject then only closes the dialog. The folder need
  // not exist.
  void pick(OnboardingView& sheet, const QString& folder) {
    ASSERT_TRUE(sheet.folderDialog());
    emit sheet.folderDialog()->fileSelected(folder);
    sheet.folderDialog()->reject();
    QApplication::processEvents();
  }
  // Must run before the sheet is opened for the vault to be preselected.
  void standardVault() {
    ASSERT_TRUE(QDir().mkpath(home() + "/root/vault/scripts"));
    QFile map(home() + "/root/vault/scripts/project-map.json");
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write("{}");
  }
};

TEST_F(OnboardingViewTest, FooterStepsAndEscapeAndCloseAreRefused) {
  auto sheet = make(0);
  EXPECT_EQ(sheet->size(), QSize(560, 760));
  EXPECT_FALSE(sheet->backButton()->isVisible());
  EXPECT_EQ(sheet->nextButton()->text(), "Weiter");
  // Five clicks lead from step 0 to the last step, 5; a sixth would finish the onboarding.
  for (int i = 0; i < 5; ++i) QTest::mouseClick(sheet->nextButton(), Qt::LeftButton);
  EXPECT_EQ(sheet->step(), 5);
  EXPECT_TRUE(sheet->backButton()->isVisible());
  EXPECT_EQ(sheet->nextButton()->text(), "Los geht's");
  QTest::mouseClick(sheet->backButton(), Qt::LeftButton);
  EXPECT_EQ(sheet->step(), 4);

  // Neither way out may close the sheet or mark the onboarding as done; only finishing does.
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_FALSE(sheet->close());
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_FALSE(settings->hasCompletedOnboarding());
}

// The five cases build on one another: they share settings, services and home folder, and each
// clears the completed flag to begin again. A case that needs a clean start has to undo what the
// one before stored.
TEST_F(OnboardingViewTest, TheFiveWaysToFinish) {
  // 1. Nothing chosen, no vault: the default library.
  {
    // An old folder root is stored first, so finding none at the end proves that finishing cleared
    // it.
    settings->setFolderRootPath(home() + "/alt");
    auto sheet = make(5);
    EXPECT_EQ(sheet->storageChoice(), Choice::defaultFolder);
    EXPECT_TRUE(sheet->optionText(Choice::defaultFolder)
                    .startsWith("~/Documents/Tamblix — wird angelegt."));
    QTest::mouseClick(sheet->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->finished());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(settings->folderRootPath(), std::nullopt);
    EXPECT_EQ(settings->storageSystem(), StorageSystem::folder);
    EXPECT_TRUE(settings->hasCompletedOnboarding());
  }
  // 2. A custom folder with spaces and umlauts outside the home folder.
  {
    settings->setHasCompletedOnboarding(false);
    auto sheet = make(5);
    sheet->selectOption(Choice::customFolder);
    // This folder is never created here, and being outside the home folder it is shown in full,
    // without the tilde.
    const QString folder = vault.root() + "/Meine Notizen ü";
    pick(*sheet, folder);
    EXPECT_EQ(sheet->storageChoice(), Choice::customFolder);
    EXPECT_EQ(sheet->optionText(Choice::customFolder), folder);
    sheet->finish();
    EXPECT_EQ(settings->folderRootPath(), folder);
    EXPECT_EQ(settings->storageSystem(), StorageSystem::folder);
  }
  // 3. A picked vault without a project map.
  {
    settings->setHasCompletedOnboarding(false);
    auto sheet = make(5);
    sheet->selectOption(Choice::vault);
    const QString folder = home() + "/Vault";
    // This folder has no project map, so the option describes the layout to be used instead of
    // reporting a detected vault.
    QDir().mkpath(folder);
    pick(*sheet, folder);
    EXPECT_EQ(sheet->optionText(Choice::vault),
              "~/Vault — Projekte in Projects/{Projekt}/, Seiten in Tamblix/.");
    // Another option and back: the vault is selected again without a picker.
    sheet->selectOption(Choice::defaultFolder);
    sheet->selectOption(Choice::vault);
    EXPECT_FALSE(sheet->folderDialog());
    EXPECT_EQ(sheet->storageChoice(), Choice::vault);
    sheet->finish();
    EXPECT_EQ(settings->vaultPathOverride(), folder);
    EXPECT_EQ(settings->storageSystem(), StorageSystem::vault);
  }
  // 4. The vault at the standard place: only the storage system is written.
  {
    settings->setHasCompletedOnboarding(false);
    // Clears what case 3 stored. The preselected vault can then only come from detection, and the
    // storage system found at the end only from finishing.
    settings->setVaultPathOverride(std::nullopt);
    settings->setStorageSystem(StorageSystem::folder);
    standardVault();
    auto sheet = make(5);
    EXPECT_EQ(sheet->storageChoice(), Choice::vault);
    EXPECT_EQ(sheet->optionText(Choice::vault), "Erkannt: Vault mit project-map.json.");
    sheet->finish();
    EXPECT_EQ(settings->vaultPathOverride(), std::nullopt);
    EXPECT_EQ(settings->storageSystem(), StorageSystem::vault);
    // Otherwise the next case would open with this vault detected.
    QDir(home() + "/root").removeRecursively();
  }
  // 5. A custom folder picked, then the default chosen: the folder root is cleared; a
  // cancelled second pick leaves the default selected.
  {
    settings->setHasCompletedOnboarding(false);
    auto sheet = make(5);
    sheet->selectOption(Choice::customFolder);
    pick(*sheet, home() + "/Anders");
    sheet->selectOption(Choice::defaultFolder);
    // Unlike the vault in case 3, the custom folder opens its picker again even though one was
    // already picked.
    sheet->selectOption(Choice::customFolder);
    ASSERT_TRUE(sheet->folderDialog());
    sheet->folderDialog()->reject();
    QApplication::processEvents();
    EXPECT_EQ(sheet->storageChoice(), Choice::defaultFolder);
    // The earlier pick stays on show, but finishing goes by the selected option and so stores no
    // folder root.
    EXPECT_EQ(sheet->optionText(Choice::customFolder), "~/Anders");
    sheet->finish();
    EXPECT_EQ(settings->folderRootPath(), std::nullopt);
    EXPECT_TRUE(settings->hasCompletedOnboarding());
  }
}

// SetUp cleared the completed flag, which is why the window brings up the sheet without being
// asked.
TEST_F(OnboardingViewTest, TheMainWindowPresentsItUntilItIsDone) {
  startServices(shellServices());
  MainWindowView window(*services);
  ShellPlugins::installViews(window);
  window.show();
  QApplication::processEvents();
  auto* sheet = qobject_cast<OnboardingView*>(window.onboardingSheet());
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  sheet->finish();
  QApplication::processEvents();
  EXPECT_TRUE(settings->hasCompletedOnboarding());
  // The window may let go of the sheet later than finish() returns, so this waits instead of
  // checking once.
  EXPECT_TRUE(waitUntil([&] { return !window.onboardingSheet(); }));
}

TEST_F(OnboardingViewTest, BrandRowAndTheScreenshotModesImages) {
  // The feature pages show the screenshot mode's images of the same screens.
  const QList<QSize> sizes = {{960, 600}, {600, 300}, {729, 364}, {600, 300}, {800, 400}};
  // Filled by step 0 and compared on the later steps, so the header and pages must not jump when
  // the brand row appears.
  int brandTop = -1;
  int pagesTop = -1;
  for (int step = 0; step <= 5; ++step) {
    SCOPED_TRACE(step);
    auto sheet = make(step);
    // The brand row is hidden on the first page but keeps its place.
    Look::BrandHeader* brand = sheet->brandHeader();
    ASSERT_TRUE(brand);
    EXPECT_EQ(brand->isVisible(), step > 0);
    EXPECT_FALSE(brand->iconMode());
    EXPECT_EQ(brand->trailingPadding(), 0);
    const QRect at(brand->mapTo(sheet.get(), QPoint()), brand->size());
    EXPECT_EQ(at.left(), 40);
    // QRect's right edge is its last column: a row 480 wide starting at 40 ends at 519.
    EXPECT_EQ(at.right(), 560 - 40 - 1);
    EXPECT_EQ(at.top(), 18);
    auto* pages = sheet->findChild<QStackedWidget*>();
    ASSERT_TRUE(pages);
    if (step == 0) {
      brandTop = at.top();
      pagesTop = pages->y();
    }
    EXPECT_EQ(pages->y(), pagesTop);
    EXPECT_EQ(at.top(), brandTop);
    if (step > 0) {
      // Its mascot takes the accent.
      const QImage image = sheet->grab().toImage();
      // The mark's rectangle is relative to the brand row, so it is moved to sheet coordinates and
      // widened to whole pixels. These then index the image directly, which needs one image pixel
      // per widget unit.
      const QRect mark = brand->markRect().translated(at.topLeft()).toAlignedRect();
      // One pixel close to the accent is enough, as the rest of the mark may have other colours.
      bool accent = false;
      for (int y = mark.top(); y <= mark.bottom(); ++y)
        for (int x = mark.left(); x <= mark.right(); ++x)
          accent = accent || near(image.pixelColor(x, y), Theme::accent(), 40);
      EXPECT_TRUE(accent);
    }
    // The storage page has no feature image, and the size list ends at index 4.
    if (step == 5) continue;
    const OnboardingView::Step& table = OnboardingView::steps()[step];
    EXPECT_EQ(QImage(":/Onboarding/" + table.image + ".png").size(), sizes[step]);
    QWidget* page = sheet->findChild<QWidget*>(QStringLiteral("onboardingStep%1").arg(step));
    ASSERT_TRUE(page);
    QWidget* shot = page->findChild<QWidget*>("screenshot");
    ASSERT_TRUE(shot);
    // Full width, as tall as the page leaves room for, and clear of the rows below.
    EXPECT_EQ(shot->width(), 480);
    EXPECT_LE(shot->height(), int(table.imageHeight));
    // The image may shrink to fit the page, but not below half its planned height: a plan of 240
    // would allow 120 to 240.
    EXPECT_GE(shot->height(), int(table.imageHeight) / 2);
    // Starts at the page's lower edge, which then stands in as the limit when a page has no cards.
    int rowsTop = page->height();
    for (QWidget* card : page->findChildren<FlatCard*>()) rowsTop = std::min(rowsTop, card->y());
    // bottom() is the last row of the image itself: if it is 100, the first card may begin at 124,
    // leaving 23 free rows.
    EXPECT_LE(shot->geometry().bottom() + 24, rowsTop);
  }
}

TEST_F(OnboardingViewTest, EveryStepRendersInTheThreeLooks) {
  struct LookCase {
    const char* name;
    std::function<void()> apply;
    QColor panel;
  };
  // The lambdas delay each change until its turn in the loop. The panel colours come to about 248,
  // 243, 233 for beige and 23, 24, 28 for dark; the last one is 252527, the third surface of the
  // first preset.
  const LookCase looks[] = {
      {"light", [this] { settings->setAppearance(Appearance::light); }, QColor(255, 255, 255)},
      {"beige", [this] { settings->setAppearance(Appearance::beige); },
       QColor::fromRgbF(0.973f, 0.953f, 0.914f)},
      {"dark", [this] { settings->setAppearance(Appearance::dark); },
       QColor::fromRgbF(0.09f, 0.094f, 0.11f)},
      {"dokument", [this] { settings->apply(DesignPreset::all().first()); },
       QColor(0x25, 0x25, 0x27)},
  };
  for (const LookCase& look : looks) {
    look.apply();
    for (int step = 0; step <= 5; ++step) {
      auto sheet = make(step);
      const QImage image = sheet->grab().toImage();
      // Saved before the checks, so the picture is there to look at when one fails.
      image.save(screenshotPath(QStringLiteral("onboarding-%1-%2").arg(step).arg(look.name)));
      const std::string where = std::to_string(step) + " " + look.name;
      // Two pixels in from the left, halfway down, lies in the margin, where only the panel is
      // painted.
      EXPECT_TRUE(near(image.pixelColor(2, image.height() / 2), look.panel)) << where;
      // The current dot carries the accent.
      QWidget* dots = sheet->findChild<QWidget*>("pageDots");
      ASSERT_TRUE(dots);
      // The dots are 12 apart and are probed 3 in from their corner: for step 4 that is x = 51.
      const QPoint dot = dots->mapTo(sheet.get(), QPoint(step * 12 + 3, 3));
      EXPECT_TRUE(near(image.pixelColor(dot), Theme::accent(), 40)) << where;
    }
  }
}

}  // namespace

// "Weiter" and "Zurück" fade the next page in; with less motion it is there at once.
TEST_F(OnboardingViewTest, AStepFadesItsPageInUnlessMotionIsReduced) {
  auto sheet = make(0);
  auto* pages = sheet->findChild<QStackedWidget*>();
  ASSERT_TRUE(pages);
  // The first round goes from page 0 to 1 with motion, the second from 1 to 2 without.
  for (const bool reduced : {false, true}) {
    ReduceMotion::shared().set(reduced);
    QTest::mouseClick(sheet->nextButton(), Qt::LeftButton);
    // Asked straight after the click, before the fade has had time to end.
    const TransitionEffect* coming = Transition::running(pages->currentWidget());
    if (reduced) {
      EXPECT_FALSE(coming);
    } else {
      ASSERT_TRUE(coming);
      EXPECT_EQ(coming->shape(), TransitionEffect::Shape::fade);
      EXPECT_LT(coming->progress(), 1.0);
      QTRY_VERIFY(!Transition::running(pages->currentWidget()));
    }
  }
  // The switch is shared, so it is put back for the tests that follow.
  ReduceMotion::shared().set(false);
}

// The projects page names the sidebar's button with a fullwidth plus: the font that draws
// the page's text has a glyph for it, so it is never a missing-glyph box.
TEST_F(OnboardingViewTest, TheFullwidthPlusIsDrawnWithARealGlyph) {
  auto sheet = make(2);
  QLabel* line = nullptr;
  for (QLabel* label : sheet->findChildren<QLabel*>())
    if (label->text().contains(QChar(0xFF0B))) line = label;
  ASSERT_TRUE(line);
  // Lays the text out afresh with the label's own font, which lets Qt bring in fallback fonts as
  // it does when drawing. Glyph runs exist only after the line is made and the layout ended.
  QTextLayout layout(line->text(), line->font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  ASSERT_FALSE(runs.isEmpty());
  // A fallback font gives a run of its own, so all runs are checked. Glyph index 0 is a font's
  // missing-glyph box.
  for (const QGlyphRun& run : runs)
    for (const quint32 glyph : run.glyphIndexes())
      EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
}
