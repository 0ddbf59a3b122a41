/*
 * Checks the card for the day's note against the note file itself. A typical test writes a note
 * into the test vault, builds a shown card on it, acts with mouse, keys or a direct call, and then
 * compares the card's open and completed lists and the file's exact bytes. The file is compared
 * straight after an action, while a list that changes through a tick or a capture is polled, since
 * the card may reload later. The last two tests cover a foreign drop on the input field and the
 * layout at two widths.
 */
#include "app/widgets/DailyWidget.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include "app/look/Controls.h"
#include "app/widgets/AddField.h"
#include "app/widgets/DayWatch.h"
#include "app/widgets/DoneDisclosure.h"
#include "app/widgets/TaskRow.h"
#include "core/board/DragPayload.h"
#include "tests/app/look/CutText.h"
#include "tests/app/widgets/WidgetFixture.h"

namespace {

// The note's path is fixed, so the tests rely on the fixture's clock standing on 10 March 2025
// until a test moves it.
class DailyWidgetTest : public WidgetFixture {
 protected:
  // Options go into the instance before the card is built from it, so they apply from its first
  // display. The caller owns the card, which as a local of the test body is destroyed before the
  // fixture.
  std::unique_ptr<DailyWidget> make(QMap<QString, QString> options = {}) {
    WidgetInstance w = WidgetInstance::make("daily-1", WidgetKind::daily);
    w.options = options;
    auto widget = std::make_unique<DailyWidget>(env(), w);
    widget->resize(300, 400);
    widget->show();
    return widget;
  }
  // Keeps the order of the items, so a comparison checks the sorting as well as the content.
  QStringList texts(const QList<BoardItem>& items) {
    QStringList out;
    for (const BoardItem& i : items) out.append(i.entry.text);
    return out;
  }
  static constexpr const char* today = "Tagesnotizen/2025-03-10.md";
};

// "wichtig" stands after "eins" in the file but is expected first, while "eins" and "zwei" keep
// their file order. The heading counts as no entry. The one completed entry is offered in a
// visible but collapsed section, whose header carries the count.
TEST_F(DailyWidgetTest, ListsOpenEntriesImportantFirstAndTheCompletedApart) {
  const ScopedLook look(ScopedLook::light());
  put(today, "# Heute\n→ eins\n✓ fertig\n!! wichtig\n→ zwei\n");
  auto w = make();
  EXPECT_EQ(texts(w->openItems()), QStringList({"wichtig", "eins", "zwei"}));
  EXPECT_EQ(texts(w->completedItems()), QStringList({"fertig"}));
  EXPECT_TRUE(w->emptyText().isEmpty());
  EXPECT_TRUE(w->doneList()->isVisibleTo(w.get()));
  EXPECT_FALSE(w->doneList()->expanded());
  EXPECT_EQ(w->doneList()->headerText(), "Erledigt (1)");
}

// All cases share one vault, so the case without a note must come first: once a later case has
// written the file, it stays. The hint tells a missing note from one whose entries are all done,
// and hiding the completed section does not change that hint.
TEST_F(DailyWidgetTest, HintsAndTheOnlyOpenOption) {
  struct Case {
    const char* text;
    QMap<QString, QString> options;
    QString hint;
    bool doneShown;
  };
  const Case cases[] = {
      {nullptr, {}, "Noch nichts für heute.", false},
      {"✓ a\n✓ b\n", {}, "Alles erledigt.", true},
      {"✓ a\n", {{"onlyOpen", "1"}}, "Alles erledigt.", false},
      {"✓ a\n", {{"onlyOpen", "true"}}, "Alles erledigt.", true},  // only "1" is on
  };
  for (const Case& c : cases) {
    if (c.text) put(today, c.text);
    auto w = make(c.options);
    EXPECT_EQ(w->emptyText(), c.hint) << c.text;
    EXPECT_EQ(w->doneList()->isVisibleTo(w.get()), c.doneShown) << c.text;
    EXPECT_TRUE(w->addField()->isVisibleTo(w.get()));
  }
}

TEST_F(DailyWidgetTest, TickingWritesTheNoteAndTickingAgainReopens) {
  // The markers a tick writes come from the current look, so the look is fixed and the expected
  // text is built from the same palette.
  const ScopedLook look(ScopedLook::light());
  put(today, "# Heute\n→ eins\n→ zwei\n");
  auto w = make();
  auto rows = w->findChildren<TaskRow*>();
  ASSERT_EQ(rows.size(), 2);
  QTest::mouseClick(rows.at(0)->checkbox(), Qt::LeftButton);
  const QString done = Theme::palette().markerSet.done;
  EXPECT_EQ(vault.read(today), QString("# Heute\n" + done + " eins\n→ zwei\n").toUtf8());
  // The file was already right after the click; the card's lists may follow only once events have
  // run, so this polls before the completed list is read.
  QTRY_COMPARE(texts(w->openItems()), QStringList({"zwei"}));
  ASSERT_EQ(texts(w->completedItems()), QStringList({"eins"}));

  w->doneList()->header()->click();
  // Rows already taken out of the list can still be found as children, so those are skipped. With
  // one completed entry, the row that remains is "eins".
  TaskRow* doneRow = nullptr;
  for (TaskRow* r : w->doneList()->findChildren<TaskRow*>())
    if (!removed(r)) doneRow = r;
  ASSERT_TRUE(doneRow);
  QTest::mouseClick(doneRow->checkbox(), Qt::LeftButton);
  // Reopening writes the palette's bullet in front of "eins"; the untouched line keeps the arrow
  // it was written with.
  EXPECT_EQ(vault.read(today),
            QString("# Heute\n" + Theme::palette().markerSet.bullet + " eins\n→ zwei\n").toUtf8());
}

// The item is copied while the line still reads "→ eins". The tick then meets "→ anders" at that
// place and must write nothing, or it would complete a task the user never chose.
TEST_F(DailyWidgetTest, ATickOnAChangedLineLeavesTheFile) {
  put(today, "→ eins\n");
  auto w = make();
  const BoardItem item = w->openItems().first();
  put(today, "→ anders\n");  // changed by another program
  w->tick(item);
  EXPECT_EQ(vault.read(today), "→ anders\n");
}

// No note exists at the start, so the first capture also has to create it. The spaces around "neu"
// are dropped, the line gets the arrow marker and a line end, and the field is emptied for the
// next entry.
TEST_F(DailyWidgetTest, CapturingAppendsAndKeepsTheFocus) {
  auto w = make();
  QLineEdit* edit = w->addField()->edit();
  edit->setFocus();
  QTest::keyClicks(edit, "  neu  ");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(vault.read(today), "→ neu\n");
  EXPECT_TRUE(edit->text().isEmpty());
  QTRY_COMPARE(texts(w->openItems()), QStringList({"neu"}));
  // Spaces alone add nothing and stay.
  QTest::keyClicks(edit, "   ");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), "   ");
  EXPECT_EQ(vault.read(today), "→ neu\n");
}

TEST_F(DailyWidgetTest, AFailedCaptureShowsItsMessageAndKeepsIt) {
  // A plain file occupies the folder's name, so the day's note cannot be created below it and the
  // capture is bound to fail.
  put("Tagesnotizen", "eine Datei, kein Ordner");
  auto w = make();
  QLineEdit* edit = w->addField()->edit();
  edit->setFocus();
  QTest::keyClicks(edit, "eins");
  QTest::keyClick(edit, Qt::Key_Return);
  // The line stays in the field to retry or copy.
  EXPECT_EQ(edit->text(), "eins");
  ASSERT_TRUE(w->error());
  EXPECT_TRUE(w->error()->startsWith("2025-03-10.md konnte nicht gespeichert werden: "));
  // error() alone would not prove that the user sees anything, so a visible label with the same
  // text is looked for.
  bool shown = false;
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->text() == *w->error() && l->isVisibleTo(w.get())) shown = true;
  EXPECT_TRUE(shown);
}

TEST_F(DailyWidgetTest, TheNextDayShowsItsOwnNote) {
  put(today, "→ heute\n");
  put("Tagesnotizen/2025-03-11.md", "→ morgen\n");
  auto w = make();
  EXPECT_EQ(texts(w->openItems()), QStringList({"heute"}));
  // One minute past midnight. The check is called directly instead of waiting for the day to turn,
  // and the list must already be the new day's when it returns.
  clock.set(testing_support::local(2025, 3, 11, 0, 1));
  w->dayWatch()->check();
  EXPECT_EQ(texts(w->openItems()), QStringList({"morgen"}));
}

// Two sub-lines are spelled out and the rest are counted: of five, "a" and "b" are shown and 5 - 2
// gives "+3". A link with an alias appears as the alias.
TEST_F(DailyWidgetTest, TaskRowsShowGlyphsAndSubLines) {
  EXPECT_EQ(TaskRow::subLineSummary({"a", "b"}), "a · b");
  EXPECT_EQ(TaskRow::subLineSummary({"a", "b", "c", "d", "e"}), "a · b · +3");
  EXPECT_EQ(TaskRow::subLineSummary({"[[Ziel|Name]]"}), "Name");
}

}  // namespace

// A task dragged from a pile onto the "Für heute …" field: the card takes no dropped tasks,
// so the drop reaches no widget and the field keeps its text. The drop goes where Qt's own
// drag handling sends it: the widget under the pointer, or its nearest ancestor that takes
// drops.
TEST_F(DailyWidgetTest, ATaskDroppedOnTheFieldLeavesItsTextAlone) {
  auto w = make();
  QLineEdit* field = w->addField()->edit();
  QMimeData mime;
  // The payload travels as plain text, which a QLineEdit would insert if it took the drop.
  mime.setText(DragPayload{vault.path("Arbeit.md"), 3, "→ Angebot schreiben"}.encoded());
  const QPoint at = field->rect().center();
  QWidget* target = field;
  while (target && !target->acceptDrops()) target = target->parentWidget();
  // Without any ancestor that takes drops there is nobody to send to, and the field's text is
  // checked all the same. Otherwise the position is mapped into the target's coordinates, and the
  // drop follows only an accepted enter, as in a real drag.
  if (target) {
    const QPoint local = field->mapTo(target, at);
    QDragEnterEvent enter(local, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (enter.isAccepted()) {
      QDropEvent drop(QPointF(local), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(target, &drop);
    }
  }
  EXPECT_EQ(field->text(), "");
}

// In a narrow card every task shows its whole text: a word longer than the line breaks inside
// itself, and a summary cut for want of room keeps its whole text in the tooltip.
TEST_F(DailyWidgetTest, ANarrowCardShowsEveryTaskWhole) {
  const ScopedLook look(ScopedLook::light());
  put(today, "# Heute\n→ Rechnungsübersichtsvorlage als Tabelle bauen\n"
             "\tBelege vom Oktober scannen und ablegen\n→ kurz\n");
  auto w = make();
  for (const int width : {110, 300}) {
    w->setFixedSize(width, 400);  // a card's width: the content cannot widen it
    // Lets the layout settle at the new width before positions and texts are measured.
    QApplication::processEvents();
    for (TaskRow* row : w->findChildren<TaskRow*>())
      EXPECT_LE(row->geometry().right(), w->width()) << width;
    EXPECT_EQ(CutText::faults(w.get()), QStringList()) << width;
  }
}
