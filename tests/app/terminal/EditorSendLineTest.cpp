/*
 * Types Ctrl+Return into a real editor view and checks what reaches the shell. The set-up
 * publishes the fixture's registry as the shared one, which links the key press to a terminal,
 * while the selection kept in the state decides whose terminal it is. One test follows a line to
 * the bytes the shell reads; the other covers presses that send nothing.
 */
#include <QTemporaryDir>

#include "app/editor/MarkdownTextView.h"
#include "tests/app/terminal/TerminalFixture.h"

// Strg+Return in the editor hands the touched lines to the shown project's terminal.
class EditorSendLineTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    TerminalSessions::setShared(registry.get());
    view = std::make_unique<MarkdownTextView>(state.get());
    view->loadText(kNote);
    view->resize(600, 400);
    view->show();
    view->setFocus();
  }
  // The view goes first and the shared pointer is cleared next, because the fixture's TearDown
  // destroys the registry that pointer refers to.
  void TearDown() override {
    view.reset();
    TerminalSessions::setShared(nullptr);
    TerminalFixture::TearDown();
  }
  void caretAt(int position) {
    QTextCursor c = view->textCursor();
    c.setPosition(position);
    view->setTextCursor(c);
  }
  void sendKey() { QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier); }

  const QString kNote = "Kopf\n→ drei kleine Wörter\n→ \n";
  std::unique_ptr<MarkdownTextView> view;
};

TEST_F(EditorSendLineTest, StrgReturnSendsTheCaretsLineAndLeavesTheTextAlone) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/gelesen";
  state->setLastSelection("p:alpha");
  // 20 bytes: "drei kleine Wörter" has 18 characters but 19 bytes in UTF-8, as the ö takes two,
  // and the return adds one.
  TerminalSession* s = registry->demoSession(alpha, recorder(file, 20, false));
  ASSERT_TRUE(waitScreen(s, "bereit"));
  caretAt(8);
  sendKey();
  ASSERT_TRUE(waitScreen(s, "fertig"));
  EXPECT_EQ(QString::fromUtf8(readFile(file)), "drei kleine Wörter\r");
  EXPECT_TRUE(open());
  EXPECT_EQ(view->text(), kNote);  // no line break typed
  EXPECT_EQ(view->textCursor().position(), 8);
  EXPECT_EQ(beeps, 0);
}

TEST_F(EditorSendLineTest, NothingToSendOrNoTerminalBeeps) {
  struct Case {
    QString selection;
    int caret;
  };
  // A marker alone, then a good line on pages without a terminal (start, a daily note).
  const int marker = int(kNote.lastIndexOf("→"));
  for (const Case& c : QList<Case>{{"p:alpha", marker}, {"start", 8}, {"d:2025-03-10", 8}}) {
    state->setLastSelection(c.selection);
    caretAt(c.caret);
    sendKey();
  }
  EXPECT_EQ(beeps, 3);
  EXPECT_FALSE(open());
  EXPECT_TRUE(registry->keys().isEmpty());
  EXPECT_EQ(view->text(), kNote);
}
