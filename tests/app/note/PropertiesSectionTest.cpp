/*
 * Runs the properties section against real note files and compares the text that lands in them.
 * Each test writes a note, builds the section over it and acts as a user would: through the menu,
 * the dialog for own keys, a row's field, a chip or the calendar. Writes go straight to the file,
 * while the rows follow only when feed parses the file again and passes the entries back. A check
 * of the file can thus come right after the action, but a check of rows for written values needs a
 * feed in between. Rows survive a feed, and several tests rely on that by holding pointers to
 * them.
 */
#include "app/note/PropertiesSection.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/note/FlowChips.h"
#include "app/note/PropertyRow.h"
#include "core/notes/NoteProperties.h"
#include "tests/app/look/CutText.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

// The section over a real note in a temporary vault. Without an editor on the page, the test
// plays the host: after each write it reads the file again and passes the entries.
class PropertiesSectionTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    start();
  }

  QString note(const QString& name, const QString& text) { return put(name, text); }

  // Returns a section that is shown, active and already filled, owned by the caller. The window
  // has to be active because the tests type into fields and rely on focus moving between them; in
  // an inactive window hasFocus() stays false.
  std::unique_ptr<PropertiesSection> section(const QString& path) {
    auto s = std::make_unique<PropertiesSection>(*state, path);
    s->resize(600, 200);
    s->show();
    s->activateWindow();
    // EXPECT and not ASSERT: ASSERT leaves the function with a plain return, which does not
    // compile where a value must be returned.
    EXPECT_TRUE(QTest::qWaitForWindowActive(s.get()));
    feed(*s);
    return s;
  }
  // What the page does after every change of the note's text.
  void feed(PropertiesSection& s) {
    // The path is asked of the section on each call, so after setFilePath the same helper reads
    // the new note.
    s.setEntries(Frontmatter::parse(QString::fromStdString(read(s.filePath()))));
  }
  static std::string read(const QString& path) {
    // Opened without the Text flag, so line ends are compared as they stand in the file.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
  }
  // Collects what the rows display, not the keys: a note with the key Due gives "Fällig" here.
  static QStringList labels(const PropertiesSection& s) {
    QStringList out;
    for (PropertyRow* r : s.rows()) out << r->keyLabel()->text();
    return out;
  }
  // The date expected under a newly added due or fällig key. It is counted from today on each
  // call: on 2024-03-28 it gives 2024-04-04.
  static std::string inSevenDays() {
    return NoteProperties::iso(QDate::currentDate().addDays(7)).toStdString();
  }

  // Types into the field and presses Return.
  static void typeReturn(QLineEdit* field, const QString& text) {
    // Nothing is selected or cleared first, so the typed text joins what the field holds. Tests
    // that replace a value select all themselves and then type.
    field->setFocus();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  // Opens the dialog through the menu item "Eigene …" and adds the key.
  void addCustom(PropertiesSection& s, const QString& key) {
    // The call returns while the dialog is still open, which is what lets the test fetch it and
    // type into it.
    s.askCustomKey();
    QDialog* d = s.customDialog();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(d && d->isVisible());
    auto* field = d->findChild<QLineEdit*>();
    // The dialog is opened several times in one test, so a key left over from the last time would
    // run into the next one.
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClicks(field, key);
    QTest::keyClick(field, Qt::Key_Return);  // "Hinzufügen" is the default button
    EXPECT_FALSE(d->isVisible());
    // Without this the section would not know the key just added, and the next call would be
    // judged against old entries.
    feed(s);
  }
};

// The new block goes in front of the text and the body stays as it was. Status has no default
// value, so only the key and its colon are written.
TEST_F(PropertiesSectionTest, NoteWithoutFrontmatterGetsABlockFromTheMenu) {
  const QString path = note("A.md", "Text\n");
  auto s = section(path);
  EXPECT_TRUE(s->rows().isEmpty());
  EXPECT_FALSE(s->addButton()->isVisible());  // only while the pointer is over the head
  s->setHeadHover(true);
  EXPECT_TRUE(s->addButton()->isVisible());
  EXPECT_EQ(s->menuTitles(), (QStringList{"Status", "Fällig", "Tags", "", "Eigene …"}));
  // The signal is sent by hand, so the menu prepares itself as for a real opening without popping
  // up. The actions are fetched after it, not before.
  emit s->addMenu()->aboutToShow();
  QAction* status = s->addMenu()->actions().at(0);
  EXPECT_EQ(status->text(), "Status");
  status->trigger();
  EXPECT_EQ(read(path), "---\nstatus:\n---\nText\n");
  feed(*s);
  EXPECT_EQ(labels(*s), QStringList{"Status"});
  s->setHeadHover(false);
  EXPECT_TRUE(s->addButton()->isVisible());  // with rows it always shows
}

// The note has a tags key, but its one item, project/alpha, gets no chip, so there is no row and
// the menu goes on offering Tags. Choosing it must not write a second tags key; it only brings up
// an empty list row to type into.
TEST_F(PropertiesSectionTest, TagsOfSystemTagsAreRevealedNotWritten) {
  const QString text = "---\ntags: [project/alpha]\n---\n";
  const QString path = note("A.md", text);
  auto s = section(path);
  EXPECT_TRUE(s->rows().isEmpty());
  EXPECT_EQ(s->menuTitles(), (QStringList{"Status", "Fällig", "Tags", "", "Eigene …"}));
  s->add("Tags");
  EXPECT_EQ(read(path), text.toStdString());
  // There is no feed before this check: the row comes from add itself, as the file did not change.
  ASSERT_EQ(labels(*s), QStringList{"Tags"});
  PropertyRow* row = s->rows().at(0);
  EXPECT_TRUE(row->chips()->chips().isEmpty());
  EXPECT_TRUE(row->addField()->isVisibleTo(row));
  EXPECT_TRUE(s->menuTitles().contains("Tags"));  // still offered after revealing
}

// A known key is recognised in any case and gets its default. "TAGS" becomes tags with an empty
// list, "  Due " is trimmed, keeps its capital and gets the date in seven days, and "Deadline" is
// unknown and stays empty. Blanks alone trim to nothing and are dropped.
TEST_F(PropertiesSectionTest, CustomKeysFromTheDialog) {
  const QString path = note("A.md", "---\nStatus: x\n---\n");
  auto s = section(path);
  addCustom(*s, "TAGS");
  addCustom(*s, "  Due ");
  addCustom(*s, "Deadline");
  addCustom(*s, "status");  // present in another case: nothing
  addCustom(*s, "   ");
  EXPECT_EQ(read(path), "---\nStatus: x\ntags: []\nDue: " + inSevenDays() + "\nDeadline:\n---\n");
  EXPECT_EQ(labels(*s), (QStringList{"Status", "Tags", "Fällig", "Deadline"}));
  // "Abbrechen" adds nothing.
  s->askCustomKey();
  QTest::keyClicks(s->customDialog()->findChild<QLineEdit*>(), "Neu");
  for (QPushButton* b : s->customDialog()->findChildren<QPushButton*>())
    if (b->text() == "Abbrechen") b->click();
  EXPECT_EQ(read(path).find("Neu"), std::string::npos);
}

// The menu leaves out Status because that key is present, but due does not count as fällig,
// although a Due key is labelled "Fällig" in its row. Both keys can stand in one note, and the old
// date is not touched.
TEST_F(PropertiesSectionTest, FaelligIsOfferedBesideDue) {
  const QString path = note("A.md", "---\ndue: 2024-01-01\nstatus: a\n---\n");
  auto s = section(path);
  EXPECT_EQ(s->menuTitles(), (QStringList{"Fällig", "Tags", "", "Eigene …"}));
  s->add("fällig");
  EXPECT_EQ(read(path), "---\ndue: 2024-01-01\nstatus: a\nfällig: " + inSevenDays() + "\n---\n");
}

// Tags such as project/alpha and type/note get no chip, yet each write has to carry them along.
// They go first in their old order, then the visible items: [project/alpha, idee, type/note] plus
// klee becomes [project/alpha, type/note, idee, klee].
TEST_F(PropertiesSectionTest, ChipsAddAndRemoveKeepingSystemItemsFirst) {
  const QString path = note("A.md", "---\ntags: [project/alpha, idee, type/note]\n---\n");
  auto s = section(path);
  PropertyRow* row = s->rows().at(0);
  ASSERT_EQ(row->editor(), PropertyRow::Editor::list);
  ASSERT_EQ(row->chips()->items(), QStringList{"idee"});
  // Blanks and the # marks at both ends are stripped, so klee is what gets added.
  typeReturn(row->addField(), " #klee# ");
  EXPECT_TRUE(row->addField()->text().isEmpty());
  EXPECT_EQ(read(path), "---\ntags: [project/alpha, type/note, idee, klee]\n---\n");
  feed(*s);
  EXPECT_EQ(s->rows().at(0), row);  // the same row, updated in place
  // "##" is empty once the marks are gone and idee is already in the list, so neither changes
  // anything. "a, b" stays one item and is written in quotes, since a bare comma would split it in
  // two.
  typeReturn(row->addField(), "##");
  typeReturn(row->addField(), "idee");
  typeReturn(row->addField(), "a, b");
  EXPECT_EQ(read(path), "---\ntags: [project/alpha, type/note, idee, klee, \"a, b\"]\n---\n");
  feed(*s);
  // The index counts chips, not items in the file: chip 0 is idee, though two tags without a chip
  // stand before it.
  QTest::mouseClick(row->chips()->chips().at(0)->removeButton(), Qt::LeftButton);
  EXPECT_EQ(read(path), "---\ntags: [project/alpha, type/note, klee, \"a, b\"]\n---\n");
}

// Removal goes by the item's text and not by its position: clicking the third chip of [a, b, a]
// takes out both a's and leaves [b]. It also shows that a list under status is edited as chips.
TEST_F(PropertiesSectionTest, RemovingADuplicateChipRemovesEveryCopy) {
  const QString path = note("A.md", "---\nstatus: [a, b, a]\n---\n");
  auto s = section(path);
  PropertyRow* row = s->rows().at(0);
  EXPECT_EQ(row->chips()->items(), (QStringList{"a", "b", "a"}));
  QTest::mouseClick(row->chips()->chips().at(2)->removeButton(), Qt::LeftButton);
  EXPECT_EQ(read(path), "---\nstatus: [b]\n---\n");
}

TEST_F(PropertiesSectionTest, TextFieldCommitsTrimmedOnReturnAndFocusLoss) {
  const QString path = note("A.md", "---\nstatus: offen\nfällig: \nowner: \n---\n");
  auto s = section(path);
  ASSERT_EQ(s->rows().size(), 3);
  QLineEdit* status = s->rows().at(0)->textField();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), "offen");
  // Without a value there is no date to put on a button, so even fällig gets a text field here.
  // The key shows only in the hint, which gives the date format instead of "leer".
  EXPECT_EQ(s->rows().at(1)->textField()->placeholderText(), "JJJJ-MM-TT");
  EXPECT_EQ(s->rows().at(2)->textField()->placeholderText(), "leer");

  status->setFocus();
  status->selectAll();
  QTest::keyClicks(status, "  fertig ");
  QTest::keyClick(status, Qt::Key_Return);
  // Only the edited line is rewritten. The blanks after "fällig:" and "owner:" are part of the
  // check: they would be gone if the whole block were written anew.
  EXPECT_EQ(read(path), "---\nstatus: fertig\nfällig: \nowner: \n---\n");
  const std::string before = read(path);
  QTest::keyClick(status, Qt::Key_Return);  // unchanged: nothing written
  EXPECT_EQ(read(path), before);
  feed(*s);
  // Cleared and left: the key stays with an empty value.
  status->selectAll();
  QTest::keyClick(status, Qt::Key_Delete);
  // Moving to another row's field is what commits here, as no Return is pressed.
  s->rows().at(2)->textField()->setFocus();
  EXPECT_EQ(read(path), "---\nstatus:\nfällig: \nowner: \n---\n");
}

TEST_F(PropertiesSectionTest, AFocusedRowKeepsItsWidgetAndDraftWhileTheNoteChanges) {
  const QString path = note("A.md", "---\nstatus: offen\nowner: Ida\n---\n");
  auto s = section(path);
  // A copy of the pointers, kept to tell later whether the same widgets are still in use.
  const QList<PropertyRow*> rows = s->rows();
  QLineEdit* status = rows.at(0)->textField();
  status->setFocus();
  status->selectAll();
  QTest::keyClicks(status, "Entwurf");
  // Another writer changes the note: owner changes, a key comes.
  s->setEntries({{"status", Frontmatter::Value::text("offen")},
                 {"owner", Frontmatter::Value::text("Max")},
                 {"prio", Frontmatter::Value::text("1")}});
  // Status and owner keep their rows and prio gets a new one. The row being typed in keeps its
  // draft, while the owner row, which has no focus, takes over "Max" at once.
  ASSERT_EQ(s->rows().size(), 3);
  EXPECT_EQ(s->rows().at(0), rows.at(0));
  EXPECT_EQ(s->rows().at(1), rows.at(1));
  EXPECT_EQ(status->text(), "Entwurf");
  EXPECT_TRUE(status->hasFocus());
  EXPECT_EQ(rows.at(1)->textField()->text(), "Max");
  s->setEntries({{"status", Frontmatter::Value::text("offen")}});  // owner and prio go
  EXPECT_EQ(s->rows(), QList<PropertyRow*>{rows.at(0)});
}

TEST_F(PropertiesSectionTest, ADraftIsWrittenIntoTheNoteItWasTypedIn) {
  const QString a = note("A.md", "---\nstatus: alt\n---\n");
  const QString b = note("B.md", "---\nstatus: b\n---\n");
  auto s = section(a);
  QLineEdit* status = s->rows().at(0)->textField();
  status->setFocus();
  status->selectAll();
  QTest::keyClicks(status, "neu");
  // The draft is still uncommitted and the field has the focus. The switch has to write it under
  // the old path first; written later, "neu" would end up in B or be lost.
  s->setFilePath(b);
  feed(*s);
  EXPECT_EQ(read(a), "---\nstatus: neu\n---\n");
  EXPECT_EQ(read(b), "---\nstatus: b\n---\n");
  // The new rows write into B; losing the focus writes nothing further into A.
  ASSERT_EQ(s->rows().size(), 1);
  EXPECT_EQ(s->rows().at(0)->filePath(), b);
  EXPECT_EQ(s->rows().at(0)->textField()->text(), "b");
}

// The form of the value picks the editor, not the key alone: a full ISO date gets a button, while
// 05.03.2024 stays text and has to come through the calendar's write unchanged.
TEST_F(PropertiesSectionTest, DatesShowAButtonAndTheCalendarWritesEachPick) {
  const QDate yesterday = QDate::currentDate().addDays(-1);
  const QString path =
      note("A.md", "---\nfällig: " + NoteProperties::iso(yesterday) + "\nbeleg: 05.03.2024\n---\n");
  auto s = section(path);
  PropertyRow* due = s->rows().at(0);
  ASSERT_EQ(due->editor(), PropertyRow::Editor::date);
  EXPECT_EQ(due->dateButton()->text(), NoteProperties::shortDate(yesterday));
  EXPECT_EQ(s->rows().at(1)->editor(), PropertyRow::Editor::text);  // not yyyy-MM-dd

  QTest::mouseClick(due->dateButton(), Qt::LeftButton);
  QCalendarWidget* cal = due->calendar();
  ASSERT_TRUE(cal && cal->isVisible());
  EXPECT_EQ(cal->selectedDate(), yesterday);
  EXPECT_EQ(cal->firstDayOfWeek(), Qt::Monday);
  const QDate pick = yesterday.addDays(3);
  // Setting the date in code does not send clicked, which the widget sends for a mouse pick. The
  // test therefore does both, so the selection and the signal agree.
  cal->setSelectedDate(pick);
  emit cal->clicked(pick);
  EXPECT_EQ(read(path), "---\nfällig: " + NoteProperties::iso(pick).toStdString() +
                            "\nbeleg: 05.03.2024\n---\n");
  EXPECT_TRUE(cal->isVisible());  // stays open
  // The entries arrive while the calendar is open. The row has to be updated in place, or due and
  // cal would point to deleted widgets below.
  feed(*s);
  EXPECT_EQ(due->dateButton()->text(), NoteProperties::shortDate(pick));
  QTest::keyClick(cal, Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return !cal->isVisible(); }));
}

TEST_F(PropertiesSectionTest, EntfernenRemovesTheProperty) {
  const QString path = note("A.md", "---\nstatus: a\nowner: b\n---\nText\n");
  auto s = section(path);
  // The menu is built without being shown, so its action can be triggered directly. The test
  // deletes it at the end.
  QMenu* menu = s->rows().at(1)->makeContextMenu(s.get());
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().at(0)->text(), "Entfernen");
  menu->actions().at(0)->trigger();
  EXPECT_EQ(read(path), "---\nstatus: a\n---\nText\n");
  delete menu;
}

// The bytes fc and df are no valid UTF-8 here, so the note cannot be read as text and written back
// without loss. The write has to fail, leave the file byte for byte as it was and name it in the
// status line.
TEST_F(PropertiesSectionTest, AFailedWriteReachesTheStatusLine) {
  // The literal is split because a hex escape takes in every hex digit that follows: "\xdfe" would
  // be read as one number.
  const QByteArray latin1 =
      "---\nstatus: Gr\xfc\xdf"
      "e\n---\n";
  const QString path = vault.write("Latin.md", latin1);
  // Built without the section helper, which would parse the file; the rows here come from entries
  // given by hand.
  auto s = std::make_unique<PropertiesSection>(*state, path);
  s->setEntries({{"status", Frontmatter::Value::text("x")}});
  s->show();
  QLineEdit* field = s->rows().at(0)->textField();
  typeReturn(field, "y");
  EXPECT_TRUE(state->statusMessage().value_or("").startsWith("Latin.md konnte nicht"));
  EXPECT_EQ(vault.read("Latin.md"), latin1);
  EXPECT_EQ(s->rows().at(0)->entry().value.string(), "x");  // shows what it was given
}

// Keys of a public help vault: a label that fits is whole, one that does not is cut with
// "…" and whole in the tooltip; a long text value shows its beginning.
TEST_F(PropertiesSectionTest, LongLabelsAreElidedAndLongValuesShowTheirStart) {
  const QString value =
      "Obsidian Publish lets you publish notes from your vault in your notes as a website";
  const QString path = note("Hilfe.md", "---\ndescription: " + value +
                                            "\ncssclasses: [breit]\naliases: [Hilfe]\n---\nText\n");
  auto s = section(path);
  QStringList seen;
  for (PropertyRow* r : s->rows()) {
    QLabel* label = r->keyLabel();
    // Worked out from the key, because the label's own text may already be cut.
    const QString full = NoteProperties::label(r->entry().key);
    const QFontMetrics fm(label->font());
    // Whatever is shown fits the label.
    EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width())
        << full.toStdString();
    if (label->text() != full) {
      EXPECT_TRUE(label->text().endsWith(u'…')) << label->text().toStdString();
      EXPECT_EQ(label->toolTip(), full);
    }
    seen << full;
  }
  // Makes sure the loop saw real rows; with none, the checks inside it would pass without testing
  // anything.
  EXPECT_TRUE(seen.contains("Description")) << seen.join(",").toStdString();
  QLineEdit* field = nullptr;
  for (PropertyRow* r : s->rows())
    if (r->entry().key == "description") field = r->textField();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), value);
  // QLineEdit puts the cursor at the end when its text is set and scrolls there, so a long value
  // shows its start only if the cursor is moved back to 0.
  EXPECT_EQ(field->cursorPosition(), 0);  // the beginning is in view
}

// The list's add field is 90 wide, or as wide as its placeholder needs in the font of the
// look: "hinzufügen" shows whole in every look and font.
TEST_F(PropertiesSectionTest, TheAddFieldShowsItsPlaceholderWholeInEveryLookAndFont) {
  // An empty list gets a row at once, unlike a tags list whose items all lack a chip.
  const QString path = note("Liste.md", "---\ntags: []\n---\nText\n");
  auto s = section(path);
  ASSERT_EQ(s->rows().size(), 1);
  QLineEdit* field = s->rows().at(0)->addField();
  ASSERT_TRUE(field);
  for (LookPalette look : {ScopedLook::dark(), ScopedLook::light(), ScopedLook::beige()}) {
    for (const AppFont font : {AppFont::system, AppFont::inter, AppFont::lexend, AppFont::atkinson,
                               AppFont::openDyslexic, AppFont::quattro}) {
      look.fontFamily = toRaw(font);
      // Lives for one pass, so each font is tried on a look set up afresh.
      ScopedLook scoped(look);
      // A new font reaches widgets and layout through events; before they run, the width would
      // still be the old one.
      QApplication::processEvents();
      EXPECT_GE(field->width(), 90);
      // Checks the whole section and not just the add field, so a label cut by a wider font fails
      // too.
      EXPECT_EQ(CutText::faults(s.get()), QStringList()) << toRaw(font).toStdString();
    }
  }
}
