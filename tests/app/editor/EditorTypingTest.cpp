// Typing into a note file as a user does, with real key and mouse events, and the file's
// bytes checked after the save.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextBlock>

#include "app/editor/FormatPill.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/editor/NoteFileEditor.h"
#include "app/look/Theme.h"
#include "app/state/PaletteState.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/state/AppStateFixture.h"

using namespace editor_test;

namespace {

// One step of a typing sequence: text to type, or a key with its modifiers.
struct Step {
  QString text;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
};
Step type(const char* text) { return Step{QString::fromUtf8(text)}; }
Step key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return Step{QString(), k, m}; }

class EditorTypingTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    start();
    LookPalette p = Theme::palette();
    p.keyboard = EditorKeyboardOptions::standard();
    p.markerSet = MarkerSet::standard();
    look = std::make_unique<ScopedLook>(p);
  }

  // An editor of a note holding `initial`, in a shown window, focused, caret at `caret`.
  std::unique_ptr<NoteFileEditor> open(const QByteArray& initial, int caret = 0) {
    path = vault.root() + QStringLiteral("/Notizen/Tippen.md");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(initial);
    f.close();
    NoteFileEditor::Options o;
    o.fileURL = path;
    auto editor = std::make_unique<NoteFileEditor>(*state, &palette, o);
    show(*editor, QSize(700, 500));
    MarkdownTextView* v = view(*editor);
    v->setSettings(settings.get());
    v->setFocus(Qt::OtherFocusReason);
    waitFor([v] { return v->hasFocus(); }, 2000);
    putCaret(*v, caret);
    return editor;
  }
  static MarkdownTextView* view(NoteFileEditor& e) { return e.editor()->textView(); }
  static void run(MarkdownTextView* v, const QList<Step>& steps) {
    for (const Step& s : steps) {
      if (s.text.isEmpty()) {
        QTest::keyClick(v, s.key, s.mods);
      } else {
        typeText(v, s.text);
      }
    }
  }
  QByteArray saved(NoteFileEditor& e) const {
    e.saveNow();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  PaletteState palette;
  QString path;
  std::unique_ptr<ScopedLook> look;
};

const QByteArray kAligned =
    "| Name  | Menge |\n"
    "| ----- | ----- |\n"
    "| Milch | 2     |\n";

// The usual way of typing a table with one row, the caret left in its last cell.
QList<Step> typedTable() {
  return {type("| Name | Menge |"),
          key(Qt::Key_Return),
          type("|---|---|"),
          key(Qt::Key_Return),
          type("Milch"),
          key(Qt::Key_Tab),
          type("2")};
}

}  // namespace

// Whatever leaves the table re-aligns it; what is typed next lands where the caret was put.
TEST_F(EditorTypingTest, TypingAfterLeavingATableLandsBelowIt) {
  const struct {
    const char* name;
    QList<Step> steps;
    QByteArray file;
  } cases[] = {
      {"Return on the last row, Return on the empty row",
       typedTable() + QList<Step>{key(Qt::Key_Return), key(Qt::Key_Return), type("Weiter")},
       kAligned + "Weiter"},
      {"Umschalt+Return after the separator",
       {type("| Name | Menge |"), key(Qt::Key_Return), type("|---|---|"),
        key(Qt::Key_Return, Qt::ShiftModifier), type("X")},
       "| Name | Menge |\n| ---- | ----- |\nX"},
      {"Umschalt+Return after the last row",
       typedTable() +
           QList<Step>{key(Qt::Key_End), key(Qt::Key_Return, Qt::ShiftModifier), type("X")},
       kAligned + "X"},
      {"a slash command on the line after the table",
       typedTable() + QList<Step>{key(Qt::Key_Return), key(Qt::Key_Return), type("/h2 Weiter"),
                                  key(Qt::Key_Return), type("Text")},
       kAligned + "## Weiter\nText"},
  };
  for (const auto& c : cases) {
    auto editor = open("");
    run(view(*editor), c.steps);
    EXPECT_EQ(saved(*editor), c.file) << c.name;
  }
}

TEST_F(EditorTypingTest, ArrowKeysOutOfATableKeepTheCaretOnItsText) {
  // Down from the last row to the line below (after the table: the caret moves with the
  // text), then up from the header to the line above (before it: nothing moves there).
  auto editor = open("oben\n\nunten", 5);
  MarkdownTextView* v = view(*editor);
  run(v, typedTable() + QList<Step>{key(Qt::Key_Down), key(Qt::Key_Home), type("X")});
  EXPECT_EQ(saved(*editor), "oben\n" + kAligned + "Xunten");
  run(v, {key(Qt::Key_Up), key(Qt::Key_End), type("0"), key(Qt::Key_Up), key(Qt::Key_Up),
          key(Qt::Key_Up), key(Qt::Key_End), type("Z")});
  EXPECT_EQ(saved(*editor),
            "obenZ\n"
            "| Name  | Menge |     |\n"
            "| ----- | ----- | --- |\n"
            "| Milch | 2     | 0   |\n"
            "Xunten");
}

TEST_F(EditorTypingTest, AClickBelowATableKeepsTheCaretWhereItWasClicked) {
  auto editor = open("\n\nunten", 0);
  MarkdownTextView* v = view(*editor);
  run(v, typedTable());
  // A click at the start of "unten": the re-aligned table grows, the caret stays before "u".
  const QTextBlock below = v->document()->lastBlock();
  const QRect start = v->cursorRect(QTextCursor(below));
  QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(start.left() + 1, start.center().y()));
  typeText(v, QStringLiteral("X"));
  EXPECT_EQ(saved(*editor), kAligned + "\nXunten");
}

TEST_F(EditorTypingTest, AHeadingFromTheFormatPillEndsTheTableAndKeepsTheCaretOnItsLine) {
  auto editor = open("", 0);
  MarkdownTextView* v = view(*editor);
  run(v, typedTable());
  // "Milch" selected with the keyboard; the pill's heading button turns the row into a
  // heading, so the table above it is re-aligned.
  run(v, {key(Qt::Key_Home), key(Qt::Key_Right), key(Qt::Key_Right)});
  for (int i = 0; i < 5; ++i) QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(waitFor([&] { return v->formatPillVisible(); }));
  auto* pill = dynamic_cast<FormatPill*>(v->formatPanel.data());
  ASSERT_NE(pill, nullptr);
  QTest::mouseClick(pill->button(FormatPill::Command::heading), Qt::LeftButton);
  typeText(v, QStringLiteral("X"));
  EXPECT_EQ(saved(*editor), "| Name | Menge |\n| ---- | ----- |\n# | Milch | 2 |X");
}

// A note whose lines end differently: "\r\n" on some, "\n" on others. The carriage return
// stays with its line feed whatever moves the caret to the line's end.
TEST_F(EditorTypingTest, TypingAtTheEndOfACrlfLineInAMixedNoteStaysBeforeItsReturn) {
  const QByteArray mixed = "eins\r\nzwei\ndrei\r\n";
  const struct {
    const char* name;
    int caret;
    QList<Step> steps;
    QByteArray file;
  } cases[] = {
      {"End", 0, {key(Qt::Key_End), type("Q")}, "einsQ\r\nzwei\ndrei\r\n"},
      {"Down into the longer line's column",
       9,
       {key(Qt::Key_End), key(Qt::Key_Down), type("Q")},
       "eins\r\nzwei\ndreiQ\r\n"},
      {"Right from before the return goes to the next line",
       4,
       {key(Qt::Key_Right), type("Q")},
       "eins\r\nQzwei\ndrei\r\n"},
      {"Left from the next line stops before the return",
       6,
       {key(Qt::Key_Left), type("Q")},
       "einsQ\r\nzwei\ndrei\r\n"},
      {"Backspace at a line's start joins without a bare return",
       6,
       {key(Qt::Key_Backspace), type("Q")},
       "einsQzwei\ndrei\r\n"},
      {"Umschalt+End selects up to the return",
       0,
       {key(Qt::Key_End, Qt::ShiftModifier), type("Q")},
       "Q\r\nzwei\ndrei\r\n"},
  };
  for (const auto& c : cases) {
    auto editor = open(mixed, c.caret);
    run(view(*editor), c.steps);
    EXPECT_EQ(saved(*editor), c.file) << c.name;
  }
}

TEST_F(EditorTypingTest, AClickPastACrlfLineEndTypesBeforeItsReturn) {
  auto editor = open("eins\r\nzwei\n", 9);
  MarkdownTextView* v = view(*editor);
  const QRect end = v->cursorRect(QTextCursor(v->document()->firstBlock()));
  QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(end.left() + 300, end.center().y()));
  typeText(v, QStringLiteral("Q"));
  EXPECT_EQ(saved(*editor), "einsQ\r\nzwei\n");
}

TEST_F(EditorTypingTest, AClickBelowTheTextWritesAtTheEndOfTheNote) {
  auto editor = open("Erste Zeile\nzweite", 2);
  MarkdownTextView* v = view(*editor);
  v->clearFocus();
  ASSERT_FALSE(v->hasFocus());
  QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(20, v->viewport()->height() - 10));
  EXPECT_TRUE(waitFor([v] { return v->hasFocus(); }));
  typeText(v, QStringLiteral("!"));
  EXPECT_EQ(saved(*editor), "Erste Zeile\nzweite!");
}
