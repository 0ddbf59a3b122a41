/*
 * Sends key presses to a focused editor and compares text and selection afterwards, both written
 * in one string with ‸ for the caret and «» for a selection. The larger tests run tables of cases:
 * load sets up the text, a key acts, and marked turns the result back into the same notation, so a
 * case also checks where the caret lands. The keyboard options come from the palette in force, so
 * a ScopedLook has to be in place before a key is pressed. Further tests cover switched-off keys
 * that belong to the window, and Tab inside tables.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>

#include "app/look/Theme.h"
#include "tests/app/editor/EditorCommandsSupport.h"
#include "tests/app/look/ScopedLook.h"

using namespace editor_test;

namespace {

// Takes the palette in force and swaps the keyboard options and the marker set. The fixed set
// keeps results such as ✓, ⊙ and ? independent of the look that happens to be active.
LookPalette withKeyboard(const EditorKeyboardOptions& options) {
  LookPalette p = Theme::palette();
  p.keyboard = options;
  p.markerSet = MarkerSet::standard();
  return p;
}

struct KeyCase {
  const char* before;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* after;
};

}  // namespace

TEST(EditorKeys, EachRowAndLineKeyEditsTheText) {
  ScopedLook look(withKeyboard(EditorKeyboardOptions::standard()));
  EditorWindow w;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  // Some rows pin down a rule. Ctrl+Shift+D on several lines marks them and skips the empty one.
  // Four leading spaces count as an indent for Shift-Tab, two do not, and without a marker to
  // cycle the line stays as it is. A lone → turns into ?, but in the mixed selection the three
  // lines end on one shared sign, ⊙, instead of moving on one by one.
  const KeyCase cases[] = {
      {"ein «Wort» hier", Qt::Key_B, ctrl, "ein **«Wort»** hier"},
      {"ein «Wort» hier", Qt::Key_I, ctrl, "ein *«Wort»* hier"},
      {"ein «Wort» hier", Qt::Key_U, ctrl, "ein ==«Wort»== hier"},
      {"ein «Wort» hier", Qt::Key_X, ctrlShift, "ein ~~«Wort»~~ hier"},
      // Keypad flag ignored, modifiers compared exactly.
      {"ein «Wort» hier", Qt::Key_B, ctrl | Qt::KeypadModifier, "ein **«Wort»** hier"},
      // Ctrl+Alt is no row: the text view types it as AltGr text.
      {"ein «Wort» hier", Qt::Key_B, ctrl | Qt::AltModifier, "ein b‸ hier"},
      {"a ‸b", Qt::Key_E, ctrl, "a `‸`b"},
      {"a «x» b", Qt::Key_E, ctrl, "a `«x»` b"},
      {"a `«x»` b", Qt::Key_E, ctrl, "a «x» b"},
      {"a «`x`» b", Qt::Key_E, ctrl, "a «x» b"},
      {"Aufgabe‸", Qt::Key_D, ctrlShift, "✓ Aufgabe‸"},
      {"«eins\n\nzwei»", Qt::Key_D, ctrlShift, "«✓ eins\n\n✓ zwei»"},
      {"✓ Aufgabe‸", Qt::Key_D, ctrlShift, "Aufgabe‸"},
      {"Frage‸", Qt::Key_G, ctrlShift, "⊙ Frage‸"},
      {"eins\nzw‸ei\n", Qt::Key_Up, Qt::AltModifier, "zw‸ei\neins\n"},
      {"eins\nzw‸ei\ndrei", Qt::Key_Down, Qt::AltModifier, "eins\ndrei\nzw‸ei"},
      {"ab‸c", Qt::Key_Right, Qt::AltModifier, "\tab‸c"},
      {"\tab‸c", Qt::Key_Left, Qt::AltModifier, "ab‸c"},
      {"ab‸c", Qt::Key_BracketRight, ctrl, "\tab‸c"},
      {"\tab‸c", Qt::Key_BracketLeft, ctrl, "ab‸c"},
      // AltGr on German layouts arrives with Alt (and the group switch) held.
      {"ab‸c", Qt::Key_BracketRight, ctrl | Qt::AltModifier | Qt::GroupSwitchModifier, "\tab‸c"},
      {"\tab‸c", Qt::Key_BracketLeft, ctrl | Qt::AltModifier, "ab‸c"},
      // Tab indents the whole line; Shift-Tab outdents, else cycles the marker.
      {"ab‸c", Qt::Key_Tab, Qt::NoModifier, "\tab‸c"},
      {"«a\nb»\n", Qt::Key_Tab, Qt::NoModifier, "\t«a\n\tb»\n"},
      {"    ab‸c", Qt::Key_Backtab, Qt::ShiftModifier, "ab‸c"},
      {"  ab‸c", Qt::Key_Backtab, Qt::ShiftModifier, "  ab‸c"},
      {"→ ab‸c", Qt::Key_Backtab, Qt::ShiftModifier, "? ab‸c"},
      {"«✓ a\n→ b\n? c»", Qt::Key_Backtab, Qt::ShiftModifier, "«⊙ a\n⊙ b\n⊙ c»"},
      {"→ a‸b", Qt::Key_Backtab, Qt::NoModifier, "? a‸b"},
      // Return continues a list; Shift+Return is a bare break.
      {"→ eins‸", Qt::Key_Return, Qt::NoModifier, "→ eins\n→ ‸"},
      {"→ eins‸", Qt::Key_Return, Qt::ShiftModifier, "→ eins\n‸"},
      {"/h1‸", Qt::Key_Return, Qt::ShiftModifier, "/h1\n‸"},
      // Backspace right after a marker takes the marker.
      {"→ ‸x", Qt::Key_Backspace, Qt::NoModifier, "‸x"},
      {"ab‸x", Qt::Key_Backspace, Qt::NoModifier, "a‸x"},
  };
  for (const KeyCase& c : cases) {
    load(*w.view, QString::fromUtf8(c.before));
    QTest::keyClick(w.view, c.key, c.modifiers);
    EXPECT_EQ(marked(*w.view), QString::fromUtf8(c.after))
        << c.before << " key " << c.key << " mods " << c.modifiers.toInt();
  }
}

TEST(EditorKeys, HeadingsToggleAndReplaceTheMarker) {
  ScopedLook look(withKeyboard(EditorKeyboardOptions::standard()));
  // toggleHeading is called directly, so no window or focus is needed.
  MarkdownTextView view;
  // The old marker and heading go and the indent stays. Asking for the level the line already has
  // removes it: "→ ## Titel" at 2 gives "Titel", while "## Titel" at 1 gives "# Titel". Hashes
  // without a space after them count as a heading too. The caret ends at the end of the line.
  const struct {
    const char* before;
    int level;
    const char* after;
  } cases[] = {
      {"→ ## Ti‸tel\nmehr", 2, "Titel‸\nmehr"},
      {"## Ti‸tel", 1, "# Titel‸"},
      {"\tTi‸tel", 3, "\t### Titel‸"},
      {"###Ti‸tel", 3, "Titel‸"},
  };
  for (const auto& c : cases) {
    load(view, QString::fromUtf8(c.before));
    view.toggleHeading(c.level);
    EXPECT_EQ(marked(view), QString::fromUtf8(c.after)) << c.before;
  }
}

TEST(EditorKeys, SwitchesOffLeaveTheKeysToTheWindow) {
  EditorWindow w;
  int fired = 0;
  auto* action = new QAction(w.window.get());
  // The window claims the same keys as the editor, so fired tells which of the two got a press.
  action->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                        QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::ALT | Qt::Key_Up),
                        QKeySequence(Qt::CTRL | Qt::Key_B)});
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, [&] { ++fired; });
  w.window->addAction(action);

  const struct {
    const char* before;
    QKeySequence keys;
    const char* after;  // with every switch on
  } cases[] = {
      {"eins‸", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), "✓ eins‸"},
      {"\teins‸", QKeySequence(Qt::ALT | Qt::Key_Left), "eins‸"},
      {"a\nb‸", QKeySequence(Qt::ALT | Qt::Key_Up), "b‸\na"},
  };
  const auto press = [&](const QKeySequence& keys) {
    QTest::keyClick(w.view, keys[0].key(), keys[0].keyboardModifiers());
  };
  {
    ScopedLook look(withKeyboard(EditorKeyboardOptions::standard()));
    for (const auto& c : cases) {
      load(*w.view, QString::fromUtf8(c.before));
      press(c.keys);
      EXPECT_EQ(marked(*w.view), QString::fromUtf8(c.after)) << c.before;
    }
    load(*w.view, QStringLiteral("«x»"));
    press(QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_EQ(w.view->text(), QStringLiteral("**x**"));
    // Qt offers a key to the focused widget before it runs a window shortcut; with the switches on
    // the editor has to take the keys, so the action must not have fired.
    EXPECT_EQ(fired, 0);
  }
  EditorKeyboardOptions off;
  off.statusShortcuts = false;
  off.indentShortcuts = false;
  off.moveLines = false;
  ScopedLook look(withKeyboard(off));
  for (const auto& c : cases) {
    load(*w.view, QString::fromUtf8(c.before));
    press(c.keys);
    EXPECT_EQ(marked(*w.view), QString::fromUtf8(c.before)) << c.before;
  }
  // One press per case: a key the editor declines has to reach the window's action, not get lost.
  EXPECT_EQ(fired, 3);
  load(*w.view, QStringLiteral("\tzwei\neins‸"));
  // Strg+] is not the editor's either now; Tab still indents.
  QTest::keyClick(w.view, Qt::Key_BracketRight, Qt::ControlModifier);
  // No action listens for Ctrl+], so here the unchanged text alone shows that the editor left it.
  EXPECT_EQ(w.view->text(), QStringLiteral("\tzwei\neins"));
  QTest::keyClick(w.view, Qt::Key_Tab);
  EXPECT_EQ(w.view->text(), QStringLiteral("\tzwei\n\teins"));
}

TEST(EditorKeys, MovingPastTheEdgeBeepsAndChangesNothing) {
  ScopedLook look(withKeyboard(EditorKeyboardOptions::standard()));
  EditorWindow w;
  load(*w.view, QStringLiteral("ei‸ns\nzwei"));
  QTest::keyClick(w.view, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(marked(*w.view), QStringLiteral("ei‸ns\nzwei"));
  // Loading leaves nothing to undo, so a step here would mean that the failed move had edited the
  // text, even if it looks the same.
  EXPECT_FALSE(w.view->document()->isUndoAvailable());
}

TEST(EditorKeys, TableCellsChainWithTabAndShiftTab) {
  ScopedLook look(withKeyboard(EditorKeyboardOptions::standard()));
  EditorWindow w;
  load(*w.view, QStringLiteral("| a‸ | b |\n|---|---|\n| c | d |"));
  QStringList steps;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(w.view, Qt::Key_Tab);
    // Joins the first and third line with a slash; the delimiter row between them is left out, as
    // Tab skips it.
    steps << marked(*w.view).section(u'\n', 0, 0) + u'/' + marked(*w.view).section(u'\n', 2);
  }
  EXPECT_EQ(steps, QStringList({QStringLiteral("| a | «b» |/| c | d |"),
                                QStringLiteral("| a | b |/| «c» | d |"),
                                QStringLiteral("| a | b |/| c | «d» |")}));
  // Tab in the last cell adds a row.
  QTest::keyClick(w.view, Qt::Key_Tab);
  const QString withRow = w.view->text();
  EXPECT_EQ(withRow.count(u'\n'), 3) << withRow.toStdString();
  EXPECT_TRUE(withRow.startsWith(QStringLiteral("| a | b |\n|---|---|\n| c | d |\n|")));
  // Shift-Tab walks back and stops in the first cell without inserting anything.
  load(*w.view, QStringLiteral("| a | b‸ |\n|---|---|"));
  QTest::keyClick(w.view, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(marked(*w.view), QStringLiteral("| «a» | b |\n|---|---|"));
  QTest::keyClick(w.view, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(marked(*w.view), QStringLiteral("| «a» | b |\n|---|---|"));
}
