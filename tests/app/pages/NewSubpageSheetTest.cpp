/*
 * Drives the sheet that creates a sub-page of a project, through its name field, template picker
 * and button, and checks the result on disk in a temporary vault. One test asks the static
 * fileHint directly; the others type into a shown sheet and compare hint, button state, status
 * message and files. The vault's files are put in place before start() where the project must be
 * known, and templates before the sheet is made, since the picker exists only when there are some.
 * Sheets are handed to the fixture, which deletes those still alive at the end.
 */
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/pages/NewSubpageSheet.h"
#include "core/notes/Templates.h"
#include "tests/app/look/CutText.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

// Sorted by name so that two snapshots can be compared directly. Folders and hidden files are not
// listed.
QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

class NewSubpageSheetTest : public AppStateFixture {
 protected:
  // An unknown slug records a failure and gives an empty Project, so the test goes on instead of
  // crashing here.
  Project project(const QString& slug) const {
    for (const Project& p : state->allProjects())
      if (p.slug == slug) return p;
    ADD_FAILURE() << "no project " << slug.toStdString();
    return {};
  }
  NewSubpageSheet* makeSheet(const Project& p) {
    // The sheet has no parent, so the list below is what gets it deleted.
    auto* sheet = new NewSubpageSheet(*state, p);
    sheets.append(sheet);
    sheet->show();
    return sheet;
  }
  void TearDown() override {
    for (const QPointer<NewSubpageSheet>& s : sheets) delete s.data();
  }
  // A sheet may be gone by the end of a test. QPointer then turns null, and deleting null does
  // nothing, so there is no double delete.
  QList<QPointer<NewSubpageSheet>> sheets;
};

TEST_F(NewSubpageSheetTest, FileHints) {
  put("Projekte/Alpha/Vododi.md", "# Alpha");
  AppState& s = start();
  const Project alpha = project("alpha");
  // A project of the project map: its main note is "Acme - Vododi.md".
  const Project acme{"Acme", "acme", "custom", "Projects/Acme", std::nullopt};
  // Secures the premise of the last expectation: the "Acme - " prefix of a page is taken over from
  // the main note's file name.
  ASSERT_TRUE(s.config().vododiFile(acme).endsWith("/Acme - Vododi.md"));
  const auto hint = [&](const Project& p, const QString& name) {
    return NewSubpageSheet::fileHint(p, name, s.config());
  };
  // A slash becomes a dash, a leading dot is dropped, a typed ".md" is not doubled, and a blank
  // name shows the placeholder "Name". Reserved names are refused in any of the spellings tried,
  // such as "VODODI".
  const struct {
    const char* name;
    const char* hint;
  } cases[] = {
      {"Kickoff", "Datei: Kickoff.md im Projektordner"},
      {"a/b", "Datei: a-b.md im Projektordner"},
      {".plan", "Datei: plan.md im Projektordner"},
      {"Notiz.md", "Datei: Notiz.md im Projektordner"},
      {"", "Datei: Name.md im Projektordner"},
      {"   ", "Datei: Name.md im Projektordner"},
      {"Todos", "Dieser Name ist reserviert."},
      {"VODODI", "Dieser Name ist reserviert."},
      {"notes", "Dieser Name ist reserviert."},
  };
  for (const auto& c : cases) EXPECT_EQ(hint(alpha, c.name), c.hint) << c.name;
  // The hint follows the disk at the time of the call: with Kickoff.md present it offers "Kickoff
  // 2.md", and with both present "Kickoff 3.md".
  put("Projekte/Alpha/Kickoff.md", "");
  EXPECT_EQ(hint(alpha, "Kickoff"), "Datei: Kickoff 2.md im Projektordner");
  put("Projekte/Alpha/Kickoff 2.md", "");
  EXPECT_EQ(hint(alpha, "Kickoff"), "Datei: Kickoff 3.md im Projektordner");
  // Beside "Acme - Vododi.md" the pages carry the same prefix.
  EXPECT_EQ(hint(acme, "Kickoff"), "Datei: Acme - Kickoff.md im Projektordner");
}

TEST_F(NewSubpageSheetTest, CreatesTheFileAndShowsIt) {
  put("Projekte/Alpha/Vododi.md", "# Alpha");
  AppState& s = start();
  NewSubpageSheet* sheet = makeSheet(project("alpha"));
  // Closing may hide the sheet or delete it. The wait below accepts either, and through this
  // pointer it never touches a deleted sheet.
  QPointer<NewSubpageSheet> alive = sheet;
  EXPECT_FALSE(sheet->templatePicker());  // no templates: no picker
  EXPECT_FALSE(sheet->createButton()->isEnabled());
  EXPECT_EQ(sheet->hintLabel()->text(), "Datei: Name.md im Projektordner");
  QTest::keyClick(sheet->nameField(), Qt::Key_Return);  // nothing for an empty name
  EXPECT_TRUE(sheet->isVisible());

  QTest::keyClicks(sheet->nameField(), "Kickoff");
  EXPECT_EQ(sheet->hintLabel()->text(), "Datei: Kickoff.md im Projektordner");
  EXPECT_TRUE(sheet->createButton()->isEnabled());
  // If one Return were handled twice, the second pass would find Kickoff.md taken and make
  // "Kickoff 2.md"; the last check of the test looks for that file.
  QTest::keyClick(sheet->nameField(), Qt::Key_Return);
  EXPECT_TRUE(vault.exists("Projekte/Alpha/Kickoff.md"));
  EXPECT_EQ(vault.read("Projekte/Alpha/Kickoff.md"), "");
  // A sub-page is selected by "s:" followed by the full path of its file.
  EXPECT_EQ(s.lastSelection(), "s:" + vault.path("Projekte/Alpha/Kickoff.md"));
  EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isVisible(); }));
  EXPECT_FALSE(vault.exists("Projekte/Alpha/Kickoff 2.md"));  // made once
}

TEST_F(NewSubpageSheetTest, ReservedNameKeepsItOpenAndEscapeWritesNothing) {
  put("Projekte/Alpha/Vododi.md", "# Alpha");
  AppState& s = start();
  const QStringList before = filesIn(vault.path("Projekte/Alpha"));
  NewSubpageSheet* sheet = makeSheet(project("alpha"));
  QTest::keyClicks(sheet->nameField(), "Todos");
  EXPECT_EQ(sheet->hintLabel()->text(), "Dieser Name ist reserviert.");
  // A reserved name does not disable the button. The refusal comes on the click, as a status
  // message, and the typed name stays so that it can be corrected.
  EXPECT_TRUE(sheet->createButton()->isEnabled());
  QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->nameField()->text(), "Todos");
  EXPECT_EQ(s.statusMessage(), "Dieser Name geht nicht als Unterseite.");
  EXPECT_EQ(filesIn(vault.path("Projekte/Alpha")), before);

  QPointer<NewSubpageSheet> alive = sheet;
  // "Plan" would be a valid name, so an unchanged folder shows that Escape cancelled, not that the
  // name was refused.
  sheet->nameField()->setText("Plan");
  QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isVisible(); }));
  EXPECT_EQ(filesIn(vault.path("Projekte/Alpha")), before);
}

TEST_F(NewSubpageSheetTest, TemplatePickerAndScreenshots) {
  put("Projekte/Alpha/Vododi.md", "# Alpha");
  AppState& s = start();
  const QString folder = Templates::folder(s.config());
  // put() takes paths relative to the vault, while Templates::folder gives the full one.
  const QString rel = QDir(vault.root()).relativeFilePath(folder);
  put(rel + "/Besprechung.md", "# {{title}}\n- Agenda");
  put(rel + "/Plan.md", "plan");
  // Differs from the file above in the case of its extension alone, so the test needs a file
  // system that tells the two apart; otherwise the count of four labels fails.
  put(rel + "/Plan.MD", "PLAN");
  NewSubpageSheet* sheet = makeSheet(project("alpha"));
  QComboBox* picker = sheet->templatePicker();
  ASSERT_TRUE(picker);
  QStringList labels;
  for (int i = 0; i < picker->count(); ++i) labels.append(picker->itemText(i));
  // The two "Plan" files show their extensions; their order is the name order's.
  ASSERT_EQ(labels.size(), 4);
  EXPECT_EQ(labels.mid(0, 2), QStringList({"Leer", "Besprechung"}));
  EXPECT_EQ(QSet<QString>(labels.begin() + 2, labels.end()), QSet<QString>({"Plan.md", "Plan.MD"}));
  EXPECT_EQ(sheet->width(), NewSubpageSheet::sheetWidth);

  QTest::keyClicks(sheet->nameField(), "Kickoff");
  // Index 0 is "Leer", so 1 is "Besprechung".
  picker->setCurrentIndex(1);
  for (const auto& [name, look] :
       {std::pair{"beige", ScopedLook::beige()}, std::pair{"dark", ScopedLook::dark()}}) {
    ScopedLook scoped(look);
    // Lets the event loop deliver pending events of the look change before the sheet is grabbed.
    QTest::qWait(0);
    const QImage shot = sheet->grab().toImage();
    const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + "/new-subpage-sheet-" + name + ".png"));
    const QColor corner = shot.pixelColor(4, 4);
    const QColor panel = Theme::panelBackground();
    // The red and blue differences are added: 4 and 2 still pass, 4 and 3 do not. This leaves room
    // for small rounding in the drawing.
    EXPECT_LE(std::abs(corner.red() - panel.red()) + std::abs(corner.blue() - panel.blue()), 6)
        << name;
  }
  QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
  // The typed name replaces {{title}}, and the rest of the template is copied as it is.
  EXPECT_EQ(vault.read("Projekte/Alpha/Kickoff.md"), "# Kickoff\n- Agenda");

  // "Leer" after a template makes an empty page.
  sheet = makeSheet(project("alpha"));
  // Index 3 is one of the two "Plan" files. Going back to 0 has to drop its text again, or the new
  // page would contain it.
  sheet->templatePicker()->setCurrentIndex(3);
  sheet->templatePicker()->setCurrentIndex(0);
  QTest::keyClicks(sheet->nameField(), "Leer");
  QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
  EXPECT_EQ(vault.read("Projekte/Alpha/Leer.md"), "");
}

// The sheet's width is fixed: a long project name and a long page name take more lines, and
// the title and the file that will be made stay whole.
TEST_F(NewSubpageSheetTest, LongNamesAreShownWhole) {
  put("Projekte/Kundenportal Relaunch Phase Zwei/Vododi.md", "# Kundenportal");
  AppState& s = start();
  const auto named = std::find_if(s.allProjects().begin(), s.allProjects().end(),
                                  [](const Project& p) { return p.name.startsWith("Kunden"); });
  ASSERT_NE(named, s.allProjects().end());
  NewSubpageSheet* sheet = makeSheet(*named);
  QTest::keyClicks(sheet->nameField(), "Protokoll der Abstimmung mit dem Kunden im Mai");
  EXPECT_EQ(sheet->hintLabel()->text(),
            "Datei: Protokoll der Abstimmung mit dem Kunden im Mai.md im Projektordner");
  EXPECT_EQ(CutText::faults(sheet), QStringList());
  // The width must still be the constant, so the long texts can only have made the sheet taller.
  EXPECT_EQ(sheet->width(), NewSubpageSheet::sheetWidth);
}
