/*
 * Drives the whole start page in a window and checks what reaches the screen, the stored layout
 * and the notes. A test usually sets the cards with setLayout, opens the page and sends mouse, key
 * or drag events; settle() then waits until cards have stopped gliding, since positions read
 * earlier would be those of a card on its way. Geometry follows a fixed grid: rows start 44 pixels
 * apart, 12 of them gap. Pile contents and menus are also built by hand where a case is easier to
 * set up without the board.
 */
#include "app/board/MainBoardView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <cerrno>

#include "app/board/CardBody.h"
#include "app/board/PileAccessory.h"
#include "app/board/PileContent.h"
#include "app/look/Controls.h"
#include "app/widgets/AddField.h"
#include "app/widgets/DashboardEditPanel.h"
#include "app/widgets/DoneDisclosure.h"
#include "app/widgets/TaskRow.h"
#include "core/board/DragPayload.h"
#include "core/notes/MainBoard.h"
#include "core/text/Files.h"
#include "tests/app/board/BoardViewFixture.h"

namespace {

// Rectangles are compared as text so that a failed check prints the cells.
QString show(const GridRect& r) {
  return QStringLiteral("(%1,%2,%3,%4)").arg(r.col).arg(r.row).arg(r.w).arg(r.h);
}

// Separators become `—`, so that a comparison also covers the grouping.
QStringList actionTexts(const QMenu& menu) {
  QStringList out;
  for (const QAction* a : menu.actions()) out << (a->isSeparator() ? "—" : a->text());
  return out;
}

QAction* action(const QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  ADD_FAILURE() << "no entry " << text.toStdString();
  return nullptr;
}

class MainBoardViewTest : public BoardViewFixture {
 protected:
  // Three fixed cards on a grid exactly 900 points wide.
  void threeCards() {
    // With 12-pixel gaps the three columns come out whole: (900 − 2 × 12) ÷ 3 = 292 pixels.
    setLayout(
        {pileCard("page:private", {0, 0, 1, 4}), pileCard("page:work", {1, 0, 2, 5}), [] {
           WidgetInstance due = WidgetInstance::make("due-1", WidgetKind::due, {}, {0, 5, 1, 3});
           due.autoHeight = false;
           return due;
         }()});
    setPage([](DashboardPageStyle& p) {
      p.maxWidth = 900;
      p.compact = false;
    });
  }
  // Reads the layout as saved, not the one in the store. The name hides the base class's saved(),
  // hence the qualified call.
  GridRect saved(const QString& id) const {
    const std::optional<Dashboard> d = WidgetFixture::saved();
    EXPECT_TRUE(d);
    const auto w = d ? d->widget(id) : std::nullopt;
    EXPECT_TRUE(w) << id.toStdString();
    return w ? w->rect : GridRect{};
  }
  static bool sendKey(QWidget* w, int key) {
    // A new event counts as accepted, so the flag is cleared first; set afterwards, it means that
    // a widget took the key.
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    e.ignore();
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
  }
  // Sends a drag of plain text onto a card and drops it there; whether the drop was taken.
  bool dropText(WidgetChrome* c, const QString& text, bool* hovered = nullptr) {
    QMimeData mime;
    mime.setText(text);
    const QPoint at = c->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(c, &enter);
    // The highlight must be read between entering and dropping, as the drop clears it.
    if (hovered) *hovered = board()->dropTarget() == c->widget().id;
    // As in a real drag, a card that refuses the enter event gets no drop, just the leave.
    if (!enter.isAccepted()) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(c, &leave);
      return false;
    }
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, {});
    drop.ignore();
    QApplication::sendEvent(c, &drop);
    return drop.isAccepted();
  }
};

TEST_F(MainBoardViewTest, CardsSitAtTheComputedGeometry) {
  threeCards();
  open();
  ASSERT_EQ(board()->width(), 900);
  EXPECT_EQ(board()->columns(), 3);
  // Columns start 304 pixels apart (292 + 12) and rows 44: two columns and five rows give 2 × 292
  // + 12 = 596 by 5 × 44 − 12 = 208, and row 5 starts at 220.
  EXPECT_EQ(card("page:private")->geometry(), QRect(0, 0, 292, 164));
  EXPECT_EQ(card("page:work")->geometry(), QRect(304, 0, 596, 208));
  EXPECT_EQ(card("due-1")->geometry(), QRect(0, 220, 292, 120));
  EXPECT_EQ(board()->minimumHeight(), 8 * 44 - 12);
  // The column keeps its cap while the scroll area fills the window.
  EXPECT_EQ(view->scrollArea()->width(), 1100);
  EXPECT_EQ(board()->mapTo(view, QPoint(0, 0)).x(), 32);

  // No limit: the grid grows with the window and gets a fourth column.
  setPage([](DashboardPageStyle& p) { p.maxWidth = 0; });
  settle();
  EXPECT_EQ(board()->width(), 1100 - 64);
  EXPECT_EQ(board()->columns(), 3);  // 1048 ÷ 292 = 3.6
  host->resize(1300, 720);
  // settle() would wait out a glide and so hide it; one round of events shows whether the cards
  // jump.
  QApplication::processEvents();
  EXPECT_FALSE(board()->animating());  // a new width places the cards at once
  // (1300 − 64 + 12) ÷ 292 = 4.3, so four columns; at 400 pixels, further down, the same sum gives
  // 1.2 and one column.
  EXPECT_EQ(board()->columns(), 4);
  const BoardMetrics m = board()->metrics();
  const GridRect work = board()->layout(std::nullopt)["page:work"];
  EXPECT_EQ(card("page:work")->geometry(), QRectF(m.origin(work), m.size(work)).toAlignedRect());
  // One column moves every card to other cells, still without a glide.
  host->resize(400, 720);
  QApplication::processEvents();
  EXPECT_EQ(board()->columns(), 1);
  EXPECT_FALSE(board()->animating());
  EXPECT_EQ(card("page:work")->x(), 0);
}

TEST_F(MainBoardViewTest, SelfSizingCardsTakeTheRowsTheirContentNeeds) {
  write(state->config().privatePage(), "→ eins\n");
  setLayout({pileCard("page:private", {0, 0, 1, 9}, true)});
  open();
  const std::optional<qreal> natural = card("page:private")->measured();
  ASSERT_TRUE(natural);
  EXPECT_EQ(board()->measured().value("page:private"), *natural);
  // The fewest rows that hold the content, though at least three: a natural height of 130 needs
  // (130 + 12) ÷ 44 = 3.2, so 4 rows and 164 pixels. The stored 9 rows play no part.
  const qint64 rows = std::max<qint64>(3, qint64(std::ceil((*natural + 12) / 44)));
  EXPECT_EQ(board()->layout(std::nullopt)["page:private"].h, rows);
  EXPECT_EQ(card("page:private")->height(), rows * 44 - 12);
}

// The task texts of the board's cards that are not shown whole: too short for their lines,
// or partly hidden by a box around them up to the board.
QStringList cutTasks(StartBoard* board) {
  QStringList out;
  for (WidgetChrome* c : board->shownCards())
    for (TaskRow* row : c->findChildren<TaskRow*>())
      for (QLabel* text : row->findChildren<QLabel*>()) {
        // Task texts are the labels that wrap; others in the row are skipped, as are hidden ones.
        if (!text->wordWrap() || !text->isVisibleTo(board)) continue;
        const QRect r(text->mapTo(board, QPoint(0, 0)), text->size());
        // Shrinks the label's box by that of each parent up to the board and stops there, so a
        // task merely scrolled out of the window does not count as cut.
        QRect in = r;
        for (QWidget* a = text->parentWidget(); a; a = a->parentWidget()) {
          in &= QRect(a == board ? QPoint(0, 0) : a->mapTo(board, QPoint(0, 0)), a->size());
          if (a == board) break;
        }
        // A label can be squeezed below the height its wrapped text needs, or be tall enough but
        // clipped by a parent. The larger of both heights catches either: 36 visible pixels of a
        // needed 40 are reported.
        const int needed = text->heightForWidth(text->width());
        if (in.height() < std::max(needed, r.height()))
          out << QStringLiteral("%1 „%2“: %3 of %4 px")
                     .arg(c->objectName(), text->text())
                     .arg(in.height())
                     .arg(std::max(needed, r.height()));
      }
  return out;
}

TEST_F(MainBoardViewTest, TaskRowsStayInSightInAndOutOfEditMode) {
  write(state->config().workPage(),
        "→ Wochenbericht an das Team schicken\n"
        "? Wer übernimmt die Urlaubsvertretung im Dezember\n");
  write(state->config().privatePage(),
        "!! Versicherung bis Freitag kündigen #wichtig\n"
        "→ Angebot für den Relaunch fertig machen\n"
        "→ Steuerunterlagen sortieren\n\t→ Belege vom Oktober scannen\n"
        "? Lohnt sich der Jahrespass fürs Schwimmbad\n✓ Zahnarzttermin vereinbart\n");
  // Stored heights too low for the tasks: only the measured content gives the rows.
  setLayout(
      {pileCard("page:private", {0, 0, 1, 3}, true), pileCard("page:work", {1, 0, 1, 3}, true)});
  open();
  // A narrower window wraps the texts onto more lines, so the measured heights must follow at each
  // width, in and out of edit mode.
  for (const int width : {1100, 900, 700, 520}) {
    for (const bool editing : {false, true}) {
      store->setEditing(editing);
      host->resize(width, 720);
      settle();
      EXPECT_EQ(cutTasks(board()), QStringList()) << width << (editing ? " bearbeiten" : "");
    }
  }
}

TEST_F(MainBoardViewTest, AHeaderDragMovesTheCardAndSavesIt) {
  threeCards();
  open();
  WidgetChrome* c = card("page:private");
  const QPoint grip = c->header()->geometry().center();
  // The card moves under the pointer, so targets are fixed on the board and mapped into the card
  // anew for each event.
  const QPoint start = c->mapTo(board(), grip);
  QTest::mousePress(c, Qt::LeftButton, {}, grip);
  QTest::mouseMove(c, c->mapFrom(board(), start + QPoint(200, 10)));
  // In mid-drag the card follows the pointer and the preview shows its cell.
  ASSERT_TRUE(board()->drag());
  EXPECT_EQ(board()->drag()->translation, QSizeF(200, 10));
  EXPECT_EQ(c->pos(), QPoint(200, 10));
  // 200 of the 304 pixels to the next column is past the middle, so the preview is already in
  // column 1; 10 pixels down stay in row 0.
  EXPECT_EQ(board()->previewTarget(), QRectF(304, 0, 292, 164));
  EXPECT_TRUE(c->graphicsEffect());
  QTest::mouseMove(c, c->mapFrom(board(), start + QPoint(310, 5)));
  QTest::mouseRelease(c, Qt::LeftButton, {}, c->mapFrom(board(), start + QPoint(310, 5)));
  EXPECT_FALSE(board()->drag());
  // The release ends the drag at once, but the card may still glide to its cell.
  settle();

  EXPECT_EQ(show(saved("page:private")), show({1, 0, 1, 4}));
  // The dropped card took a cell of `page:work`, which has to give way.
  EXPECT_FALSE(saved("page:work").intersects(saved("page:private")));
  EXPECT_EQ(c->geometry(), QRect(304, 0, 292, 164));
  EXPECT_FALSE(c->graphicsEffect());
  EXPECT_TRUE(board()->previewRect().isEmpty());
}

TEST_F(MainBoardViewTest, AResizeFixesTheHeightAndEndsFullWidth) {
  WidgetInstance w = pileCard("page:private", {0, 0, 3, 4}, true);
  w.fullWidth = true;
  setLayout({w});
  setPage([](DashboardPageStyle& p) { p.maxWidth = 900; });
  open();
  WidgetChrome* c = card("page:private");
  ASSERT_EQ(c->width(), 900);
  QWidget* handle = c->resizeHandle();
  const QPoint from = handle->mapTo(board(), handle->rect().center());
  // 600 pixels off 900 leaves 300, nearest to one column of 292; two would take 596.
  dragOnBoard(handle, from, from + QPoint(-600, 150));
  settle();
  const std::optional<Dashboard> d = WidgetFixture::saved();
  ASSERT_TRUE(d);
  const WidgetInstance after = *d->widget("page:private");
  EXPECT_EQ(after.rect.w, 1);
  // Dragging the handle sets the size by hand, which ends both automatic modes; otherwise content
  // or full width would override the new size.
  EXPECT_FALSE(after.autoHeight);
  EXPECT_FALSE(after.fullWidth);
  // The start height came from the content, so the exact row count is not fixed here.
  EXPECT_GE(after.rect.h, 4);
  EXPECT_EQ(c->geometry(), QRect(0, 0, 292, int(after.rect.h * 44 - 12)));
}

TEST_F(MainBoardViewTest, TheWidthMenuFollowsTheColumns) {
  threeCards();
  open();
  QMenu menu;
  board()->fillMenu("page:private", menu);
  EXPECT_EQ(actionTexts(menu), (QStringList{"Gestalten …", "Breite", "Höhe automatisch",
                                            "Ausblenden", "—", "Startseite anpassen …"}));
  QMenu* widths = action(menu, "Breite")->menu();
  EXPECT_EQ(actionTexts(*widths),
            (QStringList{"1 Spalte", "2 Spalten", "3 Spalten", "—", "Volle Breite"}));
  action(*widths, "2 Spalten")->trigger();
  EXPECT_EQ(saved("page:private").w, 2);
  action(*widths, "Volle Breite")->trigger();
  EXPECT_TRUE(store->dashboard().widget("page:private")->fullWidth);
  // Full width is a flag beside the stored width, which stays at 2 for when the flag goes.
  EXPECT_EQ(saved("page:private").w, 2);
  action(menu, "Ausblenden")->trigger();
  EXPECT_TRUE(store->dashboard().widget("page:private")->hidden);
  EXPECT_TRUE(card("page:private")->isHidden());

  // A self-sizing card offers no "Höhe automatisch"; one column offers one width.
  setLayout({pileCard("page:work", {0, 0, 1, 4}, true)});
  host->resize(400, 720);
  settle();
  ASSERT_EQ(board()->columns(), 1);
  QMenu narrow;
  board()->fillMenu("page:work", narrow);
  EXPECT_FALSE(actionTexts(narrow).contains("Höhe automatisch"));
  EXPECT_EQ(actionTexts(*action(narrow, "Breite")->menu()),
            (QStringList{"1 Spalte", "—", "Volle Breite"}));
}

TEST_F(MainBoardViewTest, EscapeLeavesEditModeOnlyWhenInIt) {
  threeCards();
  setPage([](DashboardPageStyle& p) { p.showHeading = false; });
  open();
  EXPECT_TRUE(view->hasFocus());
  EXPECT_TRUE(view->headingLabel()->isHidden());
  EXPECT_FALSE(sendKey(view, Qt::Key_Escape));  // passes on

  QTest::mouseClick(view->editButton(), Qt::LeftButton);
  EXPECT_TRUE(store->editing());
  EXPECT_EQ(view->editButton()->text(), "Fertig");
  EXPECT_FALSE(view->headingLabel()->isHidden());  // edit mode brings the label back
  settle();
  ASSERT_TRUE(view->editPanel());
  EXPECT_EQ(view->side()->width(), 301);
  EXPECT_TRUE(card("page:private")->config().editing);

  EXPECT_TRUE(sendKey(view, Qt::Key_Escape));
  EXPECT_FALSE(store->editing());
  EXPECT_EQ(view->editButton()->text(), "Anpassen");
  // The panel slides out before it is hidden, so this needs a wait.
  EXPECT_TRUE(waitUntil([this] { return view->side()->isHidden(); }));
  EXPECT_FALSE(sendKey(view, Qt::Key_Escape));

  // Leaving the page ends edit mode.
  store->setEditing(true);
  view->hide();
  EXPECT_FALSE(store->editing());
}

TEST_F(MainBoardViewTest, PileCardsListTickAndAddTasks) {
  const QString privat = state->config().privatePage();
  const QString work = state->config().workPage();
  write(privat, "→ 1\n→ 2\n→ 3\n→ 4\n→ 5\n→ 6\n→ 7\n");
  write(work, "→ a\n→ b\n→ c\n→ d\n→ e\n→ f\n");
  WidgetInstance fixed = pileCard("page:work", {1, 0, 1, 6});
  fixed.options.insert("rows", "3");
  setLayout({pileCard("page:private", {0, 0, 1, 4}, true), fixed});
  open();

  auto* grows = qobject_cast<PileContent*>(board()->body("page:private")->content());
  ASSERT_TRUE(grows);
  // Without a `rows` option a self-sizing card shows five tasks; the other two wait behind the
  // button.
  EXPECT_EQ(grows->rows().size(), 5);
  ASSERT_TRUE(grows->moreButton()->isVisible());
  EXPECT_EQ(grows->moreButton()->text(), "2 weitere");
  QTest::mouseClick(grows->moreButton(), Qt::LeftButton);
  EXPECT_EQ(grows->rows().size(), 7);
  EXPECT_FALSE(grows->moreButton()->isVisible());
  // A fixed card shows every open task whatever "rows" says.
  auto* still = qobject_cast<PileContent*>(board()->body("page:work")->content());
  ASSERT_TRUE(still);
  EXPECT_EQ(still->rows().size(), 6);
  EXPECT_FALSE(still->moreButton()->isVisible());
  EXPECT_EQ(board()->accessory("page:work")->badge()->count(), 6);

  // A tick rewrites exactly its line.
  QTest::mouseClick(still->rows().at(1)->checkbox(), Qt::LeftButton);
  EXPECT_EQ(read(work), "→ a\n✓ b\n→ c\n→ d\n→ e\n→ f\n");
  // Ticking moves b to the completed list, so both the rows and the badge drop to five.
  EXPECT_EQ(still->rows().size(), 5);
  EXPECT_EQ(board()->accessory("page:work")->badge()->count(), 5);

  // The field adds the trimmed text, empties and keeps the focus; blanks stay put.
  QLineEdit* edit = grows->addField()->edit();
  edit->setFocus();
  QTest::keyClicks(edit, "  Brot  ");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(read(privat), "→ 1\n→ 2\n→ 3\n→ 4\n→ 5\n→ 6\n→ 7\n→ Brot\n");
  EXPECT_EQ(edit->text(), "");
  EXPECT_TRUE(edit->hasFocus());
  // The write makes the board reload. The card must update the same content object, since a new
  // one would lose the focus and the revealed rows.
  EXPECT_EQ(qobject_cast<PileContent*>(board()->body("page:private")->content()), grows);
  EXPECT_TRUE(grows->showAll());  // the same view: still revealed
  EXPECT_EQ(grows->rows().size(), 8);
  QTest::keyClicks(edit, "   ");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), "   ");
  EXPECT_EQ(read(privat), "→ 1\n→ 2\n→ 3\n→ 4\n→ 5\n→ 6\n→ 7\n→ Brot\n");

  // A line that could not be written stays in the field to retry or copy.
  edit->setText("Milch");
  // Makes file writes fail as on a full disk. The replacement is global, so it is taken out again
  // before the retry.
  Files::setWriteCallForTesting([](int, const void*, unsigned long) -> long {
    errno = ENOSPC;
    return -1;
  });
  QTest::keyClick(edit, Qt::Key_Return);
  Files::setWriteCallForTesting(nullptr);
  EXPECT_EQ(edit->text(), "Milch");
  EXPECT_TRUE(state->statusMessage().value_or("").contains("Kein Speicherplatz"));
  EXPECT_EQ(read(privat), "→ 1\n→ 2\n→ 3\n→ 4\n→ 5\n→ 6\n→ 7\n→ Brot\n");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), "");
  // The text kept in the field is enough for the retry; the failed attempt left no partial line
  // behind.
  EXPECT_EQ(read(privat), "→ 1\n→ 2\n→ 3\n→ 4\n→ 5\n→ 6\n→ 7\n→ Brot\n→ Milch\n");
}

TEST_F(MainBoardViewTest, TheRowsOptionAndFlagsShapeThePile) {
  struct Case {
    QMap<QString, QString> options;
    int rows;
    QString more;  // empty: no button
    bool add, done;
  };
  // A `rows` value that is no number shows the whole list, be it `all`, `x` or an empty string,
  // while zero and negative numbers show no task and leave seven behind the button. A missing
  // `rows` gives five. Flags are on when missing or `1`; here `0` turns `add` off and `true` turns
  // `done` off.
  const QList<Case> cases{
      {{}, 5, "2 weitere", true, true},
      {{{"rows", "all"}}, 7, "", true, true},
      {{{"rows", "x"}}, 7, "", true, true},
      {{{"rows", ""}}, 7, "", true, true},
      {{{"rows", "0"}}, 0, "7 weitere", true, true},
      {{{"rows", "-2"}}, 0, "7 weitere", true, true},
      {{{"rows", "7"}}, 7, "", true, true},
      {{{"add", "0"}, {"done", "true"}}, 5, "2 weitere", false, false},
      {{{"add", "1"}, {"done", "1"}}, 5, "2 weitere", true, true},
  };
  Pile pile;
  pile.id = "page:private";
  // The entries come from the real parser; the path is a mere label, as nothing is written.
  for (int i = 1; i <= 7; ++i)
    pile.open.append(
        {MainBoard::parse(QStringLiteral("→ %1").arg(i)).allEntries().first(), "/x.md"});
  pile.completed.append({MainBoard::parse("✓ z").allEntries().first(), "/x.md"});
  for (const Case& c : cases) {
    WidgetInstance w = pileCard("page:private", {0, 0, 1, 4}, true);
    w.options = c.options;
    PileContent content(pile, w, false, {}, {});
    content.show();
    EXPECT_EQ(content.rows().size(), c.rows) << c.options.value("rows").toStdString();
    EXPECT_EQ(content.moreButton()->isVisible() ? content.moreButton()->text() : "", c.more);
    EXPECT_EQ(content.addField()->isVisible(), c.add);
    EXPECT_EQ(content.doneList()->isVisible(), c.done);
    EXPECT_FALSE(content.doneList()->expanded());
  }
  // No open task: the placeholder, with the field and the completed list still there.
  Pile empty = pile;
  empty.open.clear();
  empty.placeholder = "Nichts offen.";
  PileContent content(empty, pileCard("page:private", {0, 0, 1, 4}), false, {}, {});
  content.show();
  EXPECT_TRUE(content.placeholder()->isVisible());
  EXPECT_EQ(content.placeholder()->text(), "Nichts offen.");
  EXPECT_TRUE(content.addField()->isVisible());
  EXPECT_TRUE(content.doneList()->isVisible());
}

TEST_F(MainBoardViewTest, TaskDropsMoveOnlyBoardTasksBetweenPiles) {
  const QString privat = state->config().privatePage();
  const QString work = state->config().workPage();
  write(privat, "# Privat\n→ Brot\n  Vollkorn\n→ Milch\n");
  write(work, "→ Bericht\n");
  const QString outside = aux.path() + "/fremd.md";
  write(outside, "→ fremd\n");
  setLayout({pileCard("page:private", {0, 0, 1, 4}), pileCard("page:work", {1, 0, 1, 4}),
             WidgetInstance::make("recent-1", WidgetKind::recent, {}, {2, 0, 1, 4})});
  open();
  const Pile own = *view->model().pile("page:private");
  const QString brot = DragPayload{own.open.first().url, own.open.first().entry.lineIndex,
                                   own.open.first().entry.line}
                           .encoded();
  const qint64 version = state->fileVersion();

  bool hovered = false;
  // The task's own pile takes the drop but writes nothing, and the highlight goes once the drop is
  // done.
  EXPECT_TRUE(dropText(card("page:private"), brot, &hovered));  // its own pile
  EXPECT_TRUE(hovered);
  EXPECT_EQ(state->fileVersion(), version);
  EXPECT_FALSE(board()->dropTarget());

  EXPECT_FALSE(dropText(card("recent-1"), brot, &hovered));  // no pile: no highlight
  EXPECT_FALSE(hovered);
  EXPECT_FALSE(dropText(card("page:work"), "Einkaufsliste"));  // foreign text
  // The result is not checked: the payload can be decoded, and such a drop may be taken though it
  // moves nothing. What counts is that both notes and the version stay as they were.
  dropText(card("page:work"), DragPayload{outside, 0, "→ fremd"}.encoded());
  EXPECT_EQ(read(outside), "→ fremd\n");
  EXPECT_EQ(read(work), "→ Bericht\n");
  EXPECT_EQ(state->fileVersion(), version);

  EXPECT_TRUE(dropText(card("page:work"), brot));
  EXPECT_EQ(read(privat), "# Privat\n→ Milch\n");
  EXPECT_EQ(read(work), "→ Bericht\n→ Brot\n  Vollkorn\n");
  // The card has the new row at once, without waiting for the board to settle.
  EXPECT_EQ(qobject_cast<PileContent*>(board()->body("page:work")->content())->rows().size(), 2);
}

TEST_F(MainBoardViewTest, MissingPilesAndAnEmptyBoard) {
  setLayout({pileCard("page:private", {0, 0, 1, 4})});
  open();
  // A pile card whose pile is gone (until the next merge drops it) says so.
  const WidgetInstance lost = pileCard("p:weg", {0, 0, 1, 4});
  EXPECT_EQ(StartBoard::defaultTitle(lost, std::nullopt, state.get()), "Haufen");
  CardBody body(env(), view->model(), nullptr);
  body.setInput({lost, std::nullopt, true, {}});
  auto* label = qobject_cast<QLabel*>(body.content());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "Nicht gefunden");
  EXPECT_EQ(label->palette().color(QPalette::WindowText), Theme::inkNS(0.3));
  // The same body must swap the label for the task list once a pile is there.
  body.setInput({lost, view->model().pile("page:private"), true, {}});
  EXPECT_TRUE(qobject_cast<PileContent*>(body.content()));

  store->update(
      [](Dashboard& d) {
        for (WidgetInstance& w : d.widgets) w.hidden = true;
      },
      false);
  settle();
  ASSERT_TRUE(board()->emptyState()->isVisible());
  EXPECT_EQ(board()->emptyState()->width(), board()->width());
  // With no rows to count, the minimum height is a fixed one that leaves room for the notice.
  EXPECT_EQ(board()->minimumHeight(), 120);
  EXPECT_TRUE(board()->shownCards().isEmpty());
}

}  // namespace
