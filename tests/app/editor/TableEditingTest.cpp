/*
 * Checks that a Markdown table is aligned when the caret leaves it. load puts the caret into a
 * table, a key press or a moved cursor takes it out, and the tests then compare the text, the
 * caret and the undo history. Two helpers read the undo step's name, one through the meta-object
 * and one from the context menu.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "app/look/Theme.h"
#include "tests/app/editor/EditorCommandsSupport.h"
#include "tests/app/look/ScopedLook.h"

using namespace editor_test;

namespace {

QString undoName(MarkdownTextView& view) {
  // As a menu of another view asks: through the meta-object, without the editor's header.
  QString name;
  // If the call fails, name stays empty, which looks the same as having no named step.
  QMetaObject::invokeMethod(&view, "undoActionName", Q_RETURN_ARG(QString, name));
  return name;
}

// The undo item of the editor's context menu, without its shortcut.
QString contextUndoItem(MarkdownTextView& view) {
  // The caller owns the menu, so it is deleted on either return; the text is copied out before
  // that.
  std::unique_ptr<QMenu> menu(view.buildContextMenu(QPoint(20, 20)));
  for (QAction* a : menu->actions()) {
    if (a->objectName() == QLatin1String("edit-undo")) return a->text().section(u'\t', 0, 0);
  }
  return QStringLiteral("(none)");
}

}  // namespace

TEST(TableEditing, LeavingATableAlignsItAsOneNamedUndoStep) {
  EditorWindow w;
  const QString typed = QStringLiteral("| a | bb |\n|---|:-:|\n| ccc | d |\nnach");
  load(*w.view, QStringLiteral("| a | bb |\n|---|:-:|\n| ccc | d‸ |\nnach"));
  QTest::keyClick(w.view, Qt::Key_Down);
  // Cells are padded to the longest entry, but to at least 3: "ccc" sets the first column, the
  // minimum the second. The :-: column is centred, so d becomes " d ".
  EXPECT_EQ(w.view->text(), QStringLiteral("| a   | bb  |\n| --- | :-: |\n| ccc |  d  |\nnach"));
  EXPECT_EQ(undoName(*w.view), QStringLiteral("Tabelle ausrichten"));
  EXPECT_EQ(w.view->ungatedChanges(), 0);
  // The caret keeps its place in the text after the table.
  EXPECT_EQ(w.view->textCursor().block().blockNumber(), 3);
  EXPECT_EQ(contextUndoItem(*w.view), QStringLiteral("Rückgängig: Tabelle ausrichten"));
  w.view->undo();
  EXPECT_EQ(w.view->text(), typed);
  EXPECT_EQ(undoName(*w.view), QString());
  EXPECT_FALSE(contextUndoItem(*w.view).contains(QStringLiteral("Tabelle")));
}

TEST(TableEditing, CasesOfLeaving) {
  EditorWindow w;
  const struct {
    const char* name;
    const char* before;  // the caret in the table
    int target;          // where the caret goes then
    const char* after;
  } cases[] = {
      {"aligned already", "| a   |\n| --- |\n| b‸   |\nx", -1, "| a   |\n| --- |\n| b   |\nx"},
      {"indent of the header", "  | a | bb‸ |\n  |-|-|\nx", -1,
       "  | a   | bb  |\n  | --- | --- |\nx"},
      {"inside a fence", "```\n| a | bb‸ |\n|-|-|\n```", -1,
       "```\n| a   | bb  |\n| --- | --- |\n```"},
      {"caret before the table", "x\n| a | bb‸ |\n|-|-|", 0, "x\n| a   | bb  |\n| --- | --- |"},
      {"one row changes", "| a   | b   |\n| --- | --- |\n| 15‸   | 2   |\n| 3   | 4   |\nx", -1,
       "| a   | b   |\n| --- | --- |\n| 15  | 2   |\n| 3   | 4   |\nx"},
  };
  for (const auto& c : cases) {
    load(*w.view, QString::fromUtf8(c.before));
    // Taken after load, so that only a step added by leaving the table is counted.
    const int undoBefore = w.view->document()->availableUndoSteps();
    // A negative target means the end of the document, which lies outside the table or on its
    // closing fence.
    if (c.target < 0) {
      QTextCursor cur = w.view->textCursor();
      cur.movePosition(QTextCursor::End);
      w.view->setTextCursor(cur);
    } else {
      putCaret(*w.view, c.target);
    }
    EXPECT_EQ(w.view->text(), QString::fromUtf8(c.after)) << c.name;
    if (QString::fromUtf8(c.before).remove(u'‸') == QString::fromUtf8(c.after)) {
      // A table that is already aligned must not leave an empty undo step behind.
      EXPECT_EQ(w.view->document()->availableUndoSteps(), undoBefore) << c.name;
    } else if (c.target >= 0) {
      // Checked only for a fixed target: the end of the text shifts when the padding changes.
      EXPECT_EQ(w.view->textCursor().position(), c.target) << c.name;
    }
  }
}

TEST(TableEditing, FromOneTableIntoAnotherAlignsTheFirstAndRemembersTheSecond) {
  EditorWindow w;
  load(*w.view, QStringLiteral("| a | bb‸ |\n|-|-|\n\n| c | dd |\n|-|-|"));
  // Loading remembered only the caret's table.
  EXPECT_EQ(w.view->text(), QStringLiteral("| a | bb |\n|-|-|\n\n| c | dd |\n|-|-|"));
  putCaret(*w.view, static_cast<int>(w.view->text().indexOf(QStringLiteral("dd"))));
  EXPECT_EQ(w.view->text(), QStringLiteral("| a   | bb  |\n| --- | --- |\n\n| c | dd |\n|-|-|"));
  // Counted in lines from 0: header, delimiter, blank line, then the second header at 3. That
  // table stays unaligned while the caret is in it.
  EXPECT_EQ(w.view->activeTableStart, std::optional<int>(3));
}
