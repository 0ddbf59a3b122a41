// The main window while the library folder is missing: its notice stands in the page area
// and its three buttons do what they say.

#include "app/look/Controls.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/MissingLibraryNotice.h"
#include "app/shell/PageRouter.h"
#include "app/state/SettingsNavigation.h"
#include "tests/app/state/AppServicesFixture.h"

// Holds the view so that it can be released before the base fixture takes down the services it
// refers to.
class MissingLibraryNoticeTest : public AppServicesFixture {
 protected:
  void TearDown() override {
    view.reset();
    AppServicesFixture::TearDown();
  }
  std::unique_ptr<MainWindowView> view;
};

TEST_F(MissingLibraryNoticeTest, TheNoticeTakesThePagesPlaceUntilTheUserDecides) {
  // Creates only the parent folder. The library root inside it stays absent, which is the
  // condition that brings up the notice.
  vault.mkdir("Laufwerk");
  const QString root = vault.path("Laufwerk/Notizen");
  useFolders(root);
  startServices();
  int settingsOpened = 0;
  services->openSettingsAction = [&] { ++settingsOpened; };
  view = std::make_unique<MainWindowView>(*services);
  view->resize(1000, 700);
  view->show();
  QApplication::processEvents();

  MissingLibraryNotice* notice = view->missingLibraryNotice();
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_FALSE(view->router().isVisible());
  EXPECT_EQ(notice->text(), "Bibliothek nicht gefunden: " + root + "\nIst das Laufwerk verbunden?");
  EXPECT_EQ(notice->retryButton()->text(), "Erneut versuchen");
  EXPECT_EQ(notice->chooseButton()->text(), "Ordner wählen …");
  EXPECT_EQ(notice->createButton()->text(), "Hier neu anlegen");

  // The root is still absent, so trying again changes nothing; above all it must not create the
  // folder.
  QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_FALSE(QFileInfo::exists(root));

  // Choosing a folder both calls the settings action and asks for the storage tab, so the settings
  // open in the right place. The disk stays untouched.
  QTest::mouseClick(notice->chooseButton(), Qt::LeftButton);
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_EQ(services->settingsNavigation().requested(), SettingsTab::storage);
  EXPECT_FALSE(QFileInfo::exists(root));

  // Only this button may create the library. The checks follow without a wait, so notice and page
  // area must have swapped places by the time the click returns.
  QTest::mouseClick(notice->createButton(), Qt::LeftButton);
  EXPECT_TRUE(LibraryLayout::isStructured(root));
  EXPECT_FALSE(notice->isVisible());
  EXPECT_TRUE(view->router().isVisible());
}
