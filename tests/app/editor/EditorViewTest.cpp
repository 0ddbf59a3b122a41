/*
 * Checks the Markdown text view, and the wrapper that adds jumps and a find bar, from loading text
 * to styling, layout, editing and scrolling. A test loads a note, puts the caret somewhere and
 * then reads back the text, the formats or the block layout. The caret comes after the load
 * because its paragraph decides which syntax is hidden and whether a table is drawn. Tests that
 * send keys show and focus the view first. Several end by reading ungatedChanges(), a count of
 * text changes that went past the view's own editing paths, which has to stay at zero.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/EditorColors.h"
#include "app/editor/MarkdownHighlighter.h"
#include "app/editor/PageBadge.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/look/Theme.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/look/ScopedLook.h"

using namespace editor_test;

namespace {

// A view whose slash step is observable: it records each call and expands nothing but
// "/done" at the caret's line.
class ProbeView : public MarkdownTextView {
 public:
  using MarkdownTextView::MarkdownTextView;
  using MarkdownTextView::insertFromMimeData;
  // Caret position and newline flag of the calls, in order. Only a test empties it, so one that
  // goes on with the same view has to clear it first.
  QList<std::pair<int, bool>> slashCalls;
  // Handed back by handleSlashCommand whatever the line says; true makes the view treat the key as
  // used up.
  bool expand = false;
  // Neither calls the base class nor edits the text, so after a true the text must be exactly what
  // it was before the key.
  bool handleSlashCommand(int location, bool newline) override {
    slashCalls << std::make_pair(location, newline);
    return expand;
  }
};

}  // namespace

TEST(EditorView, TextRoundTripsByteForByte) {
  MarkdownTextView view;
  // QTextDocument's own toPlainText() turns U+00A0 into a space and U+2028 and U+2029 into line
  // feeds, so a view answering with that would fail on the fourth text. The others mix line feeds,
  // carriage returns and pairs of both, which must not be made uniform.
  const QString cases[] = {
      QString(),
      QStringLiteral("one\ntwo\n"),
      QStringLiteral("a\r\nb\rc\n"),
      QStringLiteral("nbsp\u00a0here\u2028line\u2029para\n\n"),
      QStringLiteral("tab\tend\r"),
  };
  // One view serves all the texts, so a load must also replace whatever the previous round left,
  // its suffix included.
  for (const QString& text : cases) {
    view.loadText(text);
    EXPECT_EQ(view.text(), text);
    // The replacement path is checked apart from loading, with a lone carriage return directly
    // before a paragraph separator.
    view.setText(text + QStringLiteral("x\r\u2029"));
    EXPECT_EQ(view.text(), text + QStringLiteral("x\r\u2029"));
  }
  EXPECT_EQ(view.ungatedChanges(), 0);
}

// The caret is carried along by the change in length before it: "beta" to "BETA!" adds one
// character, so 14 becomes 15 and the caret still stands behind "gam".
TEST(EditorView, OutsideReplacementKeepsCaretAndIsOneUndoStep) {
  MarkdownTextView view;
  view.loadText(QStringLiteral("alpha\nbeta\ngamma\n"));
  putCaret(view, 14);  // in "gamma"
  // Loading must leave nothing to undo, or undo could go back past the loaded note to an empty
  // view.
  EXPECT_FALSE(view.document()->isUndoAvailable());
  view.setText(QStringLiteral("alpha\nBETA!\ngamma\n"));
  EXPECT_EQ(view.textCursor().position(), 15);
  view.undo();
  EXPECT_EQ(view.text(), QStringLiteral("alpha\nbeta\ngamma\n"));
  // If the replacement were recorded as several steps, some would remain here after the single
  // undo.
  EXPECT_FALSE(view.document()->isUndoAvailable());
}

TEST(EditorView, StylingAddsNoUndoStepAndKeepsText) {
  MarkdownTextView view;
  const QString text = QStringLiteral(
      "# Head\n**bold** [[Link]] #tag\n```\ncode\n```\n| a | b |\n|---|---|\n| 1 | 2 |\n");
  view.loadText(text);
  view.applyHighlighting();
  // Position 10 is inside the bold word and 30 at the start of the opening fence, so the two moves
  // restyle paragraphs that are left and entered, between two full passes.
  putCaret(view, 10);
  putCaret(view, 30);
  view.applyHighlighting();
  // A step recorded for styling would make the user's undo take back colours instead of typing,
  // and a set modified flag would make an untouched note look edited.
  EXPECT_FALSE(view.document()->isUndoAvailable());
  EXPECT_EQ(view.text(), text);
  EXPECT_FALSE(view.document()->isModified());
}

// One row of the table below; caret and position are both offsets into text. In "**bold**\nother",
// caret 12 lies in the second line and position 0 is the first asterisk.
struct StyleCase {
  const char* name;
  QString text;
  int caret;
  int position;  // the character looked at
  // dimmed and bold also require that the character is not hidden; visible requires nothing more
  // than that.
  enum Expect { hidden, dimmed, visible, bold } expect;
};

TEST(EditorView, SyntaxIsHiddenAwayFromTheCaretAndDimmedOnItsParagraph) {
  // Several rows come in pairs that differ in one thing: the caret's paragraph for the bold marks
  // and the table, or the triangle at the line start for the collapsed and open body. Four hashes
  // stay visible because they make no heading here, and a callout without a title shows its type,
  // so the "t" of "tip" at position 4 is visible.
  const QList<StyleCase> cases = {
      {"bold marks away", QStringLiteral("**bold**\nother"), 12, 0, StyleCase::hidden},
      {"bold marks at caret", QStringLiteral("**bold**\nother"), 3, 0, StyleCase::dimmed},
      {"bold text", QStringLiteral("**bold**\nother"), 12, 3, StyleCase::bold},
      {"bold in code", QStringLiteral("```\n**bold**\n```\nx"), 17, 4, StyleCase::visible},
      {"heading hashes away", QStringLiteral("# Title\nx"), 8, 0, StyleCase::hidden},
      {"four hashes no heading", QStringLiteral("#### Four\nx"), 10, 0, StyleCase::visible},
      {"link brackets away", QStringLiteral("[[Missing note|shown]]\nx"), 23, 1, StyleCase::hidden},
      {"link target away", QStringLiteral("[[Missing note|shown]]\nx"), 23, 3, StyleCase::hidden},
      {"link alias", QStringLiteral("[[Missing note|shown]]\nx"), 23, 16, StyleCase::visible},
      {"fence away", QStringLiteral("```sh\nls\n```\nx"), 13, 0, StyleCase::hidden},
      {"table away", QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\nx"), 31, 2,
       StyleCase::hidden},
      {"table at caret", QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\nx"), 12, 2,
       StyleCase::visible},
      {"callout marker away", QStringLiteral("> [!tip]\n> body\nx"), 16, 0, StyleCase::hidden},
      {"callout type as title", QStringLiteral("> [!tip]\n> body\nx"), 16, 4, StyleCase::visible},
      {"inline code ticks away", QStringLiteral("a `code` b\nx"), 11, 2, StyleCase::hidden},
      {"collapsed body away", QStringLiteral("▸ Sec\n\tbody\nx"), 12, 7, StyleCase::hidden},
      {"open body", QStringLiteral("▾ Sec\n\tbody\nx"), 12, 7, StyleCase::visible},
  };
  for (const StyleCase& c : cases) {
    // A new view for each row keeps styling from an earlier caret out of the result.
    MarkdownTextView view;
    view.loadText(c.text);
    // No highlighting call follows: the load and the caret move have to bring the styling up to
    // date by themselves.
    putCaret(view, c.caret);
    const QTextCharFormat f = formatAt(view, c.position);
    switch (c.expect) {
      case StyleCase::hidden:
        EXPECT_TRUE(isHidden(f)) << c.name;
        break;
      case StyleCase::dimmed:
        EXPECT_FALSE(isHidden(f)) << c.name;
        EXPECT_EQ(f.foreground().color(), EditorColors::tertiaryLabel()) << c.name;
        break;
      case StyleCase::visible:
        EXPECT_FALSE(isHidden(f)) << c.name;
        break;
      case StyleCase::bold:
        EXPECT_FALSE(isHidden(f)) << c.name;
        EXPECT_GE(f.fontWeight(), QFont::Bold) << c.name;
        break;
    }
  }
}

// Both lines show "word x", the first with link syntax around it, so the difference in their
// widths is what the hidden characters still take up. The caret at 25 is on the "y" line, so
// neither of the two is shown as source.
TEST(EditorView, HiddenSyntaxTakesUnderHalfAPixelPerCharacter) {
  MarkdownTextView view;
  view.loadText(QStringLiteral("[[Target|word]] x\nword x\ny"));
  putCaret(view, 25);
  const QTextBlock styled = view.document()->firstBlock();
  const QTextBlock plain = styled.next();
  const double hiddenWidth =
      styled.layout()->lineAt(0).naturalTextWidth() - plain.layout()->lineAt(0).naturalTextWidth();
  const int hiddenChars = 11;  // "[[Target|" and "]]"
  // For 11 characters this allows less than 5.5 pixels. The absolute value also catches hidden
  // characters that pull the line narrower than the plain one.
  EXPECT_LT(std::abs(hiddenWidth) / hiddenChars, 0.5);
}

TEST(EditorView, BlocksAndTheirLayout) {
  MarkdownTextView view;
  const QString text = QStringLiteral(
      "```sh\nls\n```\n> [!warning]- Careful\n> body\n| a | b |\n|---|---|\n| 1 | 2 |\n"
      "`x` and ``y``\n");
  view.loadText(text);
  // The end of the text is the empty last line, outside every block, so the table counts as
  // rendered.
  putCaret(view, text.size());
  const BlockLayout layout = view.blockLayout();
  ASSERT_EQ(layout.codes.size(), 1);
  EXPECT_EQ(layout.codes[0].language, QStringLiteral("sh"));
  // The range runs from the first tick to the last without the final line break: 5 + 1 + 2 + 1 + 3
  // = 12.
  EXPECT_EQ(layout.codes[0].range, (TextRange{0, 12}));
  EXPECT_EQ(layout.codes[0].fences.size(), 2);
  ASSERT_EQ(layout.callouts.size(), 1);
  EXPECT_EQ(layout.callouts[0].family, MarkdownBlocks::CalloutFamily::warning);
  // 21 characters of title line, a line break and the 6 of "> body".
  EXPECT_EQ(layout.callouts[0].range.length, 28);
  ASSERT_EQ(layout.tables.size(), 1);
  EXPECT_TRUE(layout.tables[0].rendered);
  // The separator counts as a row, next to the header and the one body row.
  EXPECT_EQ(layout.tables[0].rows.size(), 3);
  EXPECT_EQ(layout.tables[0].table.header, (QStringList{"a", "b"}));
  EXPECT_EQ(layout.inlineCode.size(), 2);
  EXPECT_TRUE(layout.excluded.contains(0));
  EXPECT_TRUE(layout.excluded.contains(12));  // the line break after the block
  // Position 13 is the ">" that opens the callout.
  EXPECT_FALSE(layout.excluded.contains(13));
  // The rendered table's separator is a hairline, its other rows all the same height.
  const QTextBlock separator = view.document()->findBlockByNumber(6);
  // Block 6, counted from zero: three lines of code, two of callout and the table's header come
  // before it.
  EXPECT_EQ(dataOf(separator)->geometry.maxLineHeight, 1);
  // An unclosed fence runs to the end with only its opening fence.
  view.loadText(QStringLiteral("a\n```\nb\nc"));
  const BlockLayout open = view.blockLayout();
  ASSERT_EQ(open.codes.size(), 1);
  EXPECT_EQ(open.codes[0].fences.size(), 1);
  // The range ends with the text, which is 9 characters long.
  EXPECT_EQ(open.codes[0].range.end(), 9);
  // Nothing that can be a block: the empty layout.
  view.loadText(QStringLiteral("plain text\nonly"));
  EXPECT_EQ(view.blockLayout(), BlockLayout());
}

// ---- Incremental against full ----------------------------------------------------------------

namespace {

// Writes a block's styling out as one string, so that two blocks can be compared in one assertion
// and a failure prints both. Links and inline code go in by number only, not by place. A block
// without data gives just its state and its format runs.
QString describe(const QTextBlock& block) {
  QStringList parts;
  const EditorBlockData* d = dataOf(block);
  parts << QString::number(block.userState());
  if (d) {
    const ParagraphGeometry& g = d->geometry;
    parts << QString::number(static_cast<int>(d->kind))
          << QStringLiteral("%1/%2/%3/%4/%5")
                 .arg(g.lineHeightMultiple)
                 .arg(g.minLineHeight)
                 .arg(g.maxLineHeight)
                 .arg(g.spacingBefore)
                 .arg(g.firstLineHeadIndent)
          << QString::number(d->openingFence) + QString::number(d->closingFence) +
                 QString::number(d->tableHeader) + QString::number(d->tableSeparator) +
                 QString::number(d->tableRendered) + QString::number(d->collapsedBody)
          << QString::number(d->linkHits.size()) << QString::number(d->inlineCode.size());
  }
  // Start and length are part of the string, so the same look cut into different runs counts as a
  // difference.
  for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
    const QTextCharFormat& f = r.format;
    parts << QStringLiteral("%1+%2:%3,%4,%5,%6,%7")
                 .arg(r.start)
                 .arg(r.length)
                 .arg(f.fontPointSize())
                 .arg(f.fontWeight())
                 .arg(f.foreground().color().name(QColor::HexArgb))
                 .arg(f.background().color().name(QColor::HexArgb))
                 .arg(f.fontLetterSpacing());
  }
  return parts.join(u' ');
}

// Loads the same text into a new view, styles it in full and compares block by block. The caret
// must be copied first, since it decides what is hidden. A failed ASSERT leaves only this helper,
// so the calling test goes on with its next step.
void expectSameAsFullPass(const MarkdownTextView& view, const QString& step) {
  MarkdownTextView fresh;
  fresh.loadText(view.text());
  putCaret(fresh, view.textCursor().selectionStart());
  fresh.applyHighlighting();
  QTextBlock a = view.document()->begin();
  QTextBlock b = fresh.document()->begin();
  for (; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
    ASSERT_EQ(describe(a), describe(b)) << step.toStdString() << " block " << a.blockNumber()
                                        << " \"" << a.text().toStdString() << "\"";
  }
  // The loop stops at the shorter document; without this check, missing or surplus blocks at the
  // end would pass.
  EXPECT_EQ(a.isValid(), b.isValid());
}

}  // namespace

TEST(EditorView, IncrementalStylingMatchesAFullPass) {
  ProbeView view;
  show(view);
  view.loadText(QStringLiteral(
      "# Title\nintro **b** [[x]]\n| h | i |\n|---|---|\n| 1 | 2 |\n\n> [!note]\n> q\n"
      "▸ Sec\n\tin\n\tmore\nafter\n"));
  view.setFocus();
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  auto type = [&](int at, const QString& s) {
    putCaret(view, at);
    typeText(&view, s);
  };
  auto key = [&](int at, Qt::Key k) {
    putCaret(view, at);
    QTest::keyClick(&view, k);
  };
  // The steps share one view and build on each other, so their order matters. Positions are
  // searched inside the lambdas, when a step runs, because earlier steps have moved the text. "#
  // Title\n" is 8 characters, so the first step puts the ticks right before "intro", and the
  // Backspace at 11 takes the third one away again.
  const QList<Step> steps = {
      {"open a fence", [&] { type(8, QStringLiteral("```")); }},
      {"close it further down",
       [&] { type(view.text().indexOf("after"), QStringLiteral("```\n")); }},
      {"break the fence", [&] { key(11, Qt::Key_Backspace); }},
      {"caret into the table", [&] { putCaret(view, view.text().indexOf("| 1")); }},
      {"caret out of the table", [&] { putCaret(view, 2); }},
      {"break the separator", [&] { type(view.text().indexOf("|---") + 1, QStringLiteral("x")); }},
      {"mend the separator", [&] { key(view.text().indexOf("|x---") + 2, Qt::Key_Backspace); }},
      {"caret into the collapsed body", [&] { putCaret(view, view.text().indexOf("more")); }},
      {"end the callout", [&] { key(view.text().indexOf("> q"), Qt::Key_Delete); }},
      {"new line in the body", [&] { key(view.text().indexOf("\tin") + 3, Qt::Key_Return); }},
      {"undo", [&] { view.undo(); }},
      {"caret to the end", [&] { putCaret(view, view.text().size()); }},
      {"widen a cell", [&] { type(view.text().indexOf("| 1") + 3, QStringLiteral("5")); }},
      {"leave the table: one row re-aligned", [&] { putCaret(view, 2); }},
  };
  // Comparing after every step names the edit that went wrong, before a later restyle can cover it
  // up.
  for (const Step& step : steps) {
    step.run();
    expectSameAsFullPass(view, QString::fromLatin1(step.name));
  }
}

TEST(EditorView, ADrawnTablesRowsTakeTheirFinalHeightsBeforeTheyAreLaidOut) {
  QStringList lines = {QStringLiteral("| a | b |"), QStringLiteral("|---|---|")};
  // With the header and the separator before them, these rows are blocks 2 to 41 and "nach" is
  // block 42.
  for (int i = 0; i < 40; ++i) lines << QStringLiteral("| %1 | x |").arg(i);
  MarkdownTextView view;
  show(view, QSize(420, 300));
  view.loadText(lines.join(u'\n') + QStringLiteral("\nnach"));
  EditorDocumentLayout* layout = view.documentLayout();
  layout->completeLayout();
  putCaret(view, static_cast<int>(view.text().size()));  // leaves the table: drawn, aligned
  ASSERT_TRUE(dataOf(view.document()->findBlockByNumber(20))->tableRendered);
  // Leaving the table puts its rows up for layout again. The next two measurements mean something
  // only while that work is still open.
  EXPECT_FALSE(layout->isComplete());
  // The top of "nach" adds up the heights of all the rows above it. It must already be right now,
  // or the text below would jump once the rows are laid out.
  const double below = layout->blockTop(42);
  const double size = layout->documentSize().height();
  layout->completeLayout();
  EXPECT_DOUBLE_EQ(layout->blockTop(42), below);
  EXPECT_DOUBLE_EQ(layout->documentSize().height(), size);
  // Laid out, a row has its one line.
  EXPECT_EQ(view.document()->findBlockByNumber(20).layout()->lineCount(), 1);
}

TEST(EditorView, ALargeNoteIsLaidOutWhenShownAndWhileIdleWithoutMovingTheView) {
  // Long lines wrap more than an estimate guesses, so idle layout changes heights.
  QStringList lines;
  for (int i = 0; i < 1500; ++i) {
    // Every third line is a heading; the others repeat their sentence one to five times, so they
    // wrap to different heights.
    lines << (i % 3 == 0 ? QStringLiteral("# Heading %1").arg(i)
                         : QStringLiteral("→ a **long** line %1 ").arg(i).repeated(i % 5 + 1));
  }
  const QString text = lines.join(u'\n');
  MarkdownTextView view;
  show(view, QSize(420, 300));
  view.loadText(text);
  EditorDocumentLayout* layout = view.documentLayout();
  // The rest of the test depends on layout still being open after the load.
  ASSERT_FALSE(layout->isComplete());
  // What a measure asks for is laid out on the spot.
  const QTextBlock far = view.document()->findBlockByNumber(1000);
  const QRectF farRect = layout->blockBoundingRect(far);
  EXPECT_GT(far.layout()->lineCount(), 0);
  EXPECT_GT(farRect.height(), 0);

  // Block 1000 shown at the top stays where it is while the blocks above are laid out.
  view.verticalScrollBar()->setValue(static_cast<int>(layout->blockBoundingRect(far).top()));
  // The cast above drops the fraction of a pixel, so this distance need not be zero; it is kept
  // and compared later.
  const double shownAt = layout->blockBoundingRect(far).top() - view.verticalScrollBar()->value();
  ASSERT_TRUE(waitFor([&] { return layout->isComplete(); }, 20000));
  // Laying out the blocks above changes the block's top, so the scroll bar has to move by the same
  // amount.
  EXPECT_NEAR(layout->blockBoundingRect(far).top() - view.verticalScrollBar()->value(), shownAt,
              1.0);

  // The same heights as a layout done all at once.
  MarkdownTextView fresh;
  // Needs the same size as the first view, because the wrapping and with it the heights depend on
  // the width.
  show(fresh, QSize(420, 300));
  fresh.loadText(text);
  fresh.documentLayout()->completeLayout();
  EXPECT_DOUBLE_EQ(layout->documentSize().height(),
                   fresh.documentLayout()->documentSize().height());
  for (int n : {0, 1, 700, 1000, 1499}) {
    const QTextBlock a = view.document()->findBlockByNumber(n);
    const QTextBlock b = fresh.document()->findBlockByNumber(n);
    EXPECT_EQ(layout->blockBoundingRect(a), fresh.documentLayout()->blockBoundingRect(b)) << n;
  }
}

// ---- The change gate ---------------------------------------------------------------------------

TEST(EditorView, GreaterThanAtALineStartBecomesTheBullet) {
  struct Case {
    const char* name;
    QString text;
    int at;
    QString expected;
  };
  // "Line start" allows a tab before the caret but no text. Directly below a quote line ">" stays,
  // so that a quote can go on, and inside a fence it is plain code.
  const QList<Case> cases = {
      {"first line", QString(), 0, QStringLiteral("→")},
      {"after a tab", QStringLiteral("\t"), 1, QStringLiteral("\t→")},
      {"after text", QStringLiteral("a"), 1, QStringLiteral("a>")},
      {"below a quote", QStringLiteral("  > q\n"), 6, QStringLiteral("  > q\n>")},
      {"in a code block", QStringLiteral("```\n\n```"), 4, QStringLiteral("```\n>\n```")},
  };
  for (const Case& c : cases) {
    MarkdownTextView view;
    show(view);
    view.loadText(c.text);
    view.setFocus();
    putCaret(view, c.at);
    QTest::keyClick(&view, '>');
    EXPECT_EQ(view.text(), c.expected) << c.name;
    EXPECT_EQ(view.ungatedChanges(), 0) << c.name;
  }
}

TEST(EditorView, InputMethodCommitPassesTheGate) {
  MarkdownTextView view;
  show(view);
  view.loadText(QStringLiteral("x\n"));
  view.setFocus();
  putCaret(view, 2);
  // This only composes: the ">" is preedit text and not yet part of the note. The bullet may come
  // from the commit alone, so exactly one arrow is expected.
  QInputMethodEvent compose(QStringLiteral(">"), {});
  QApplication::sendEvent(&view, &compose);
  QInputMethodEvent commit(QString(), {});
  commit.setCommitString(QStringLiteral(">"));
  QApplication::sendEvent(&view, &commit);
  EXPECT_EQ(view.text(), QStringLiteral("x\n→"));
  // An ordinary commit right after the bullet goes in unchanged.
  QInputMethodEvent word(QString(), {});
  word.setCommitString(QStringLiteral("ä"));
  QApplication::sendEvent(&view, &word);
  EXPECT_EQ(view.text(), QStringLiteral("x\n→ä"));
  EXPECT_EQ(view.ungatedChanges(), 0);
}

TEST(EditorView, SlashStepRunsOnSpaceAndReturnAndSwallowsAnExpansion) {
  ProbeView view;
  show(view);
  view.loadText(QStringLiteral("/done"));
  view.setFocus();
  putCaret(view, 5);
  QTest::keyClick(&view, Qt::Key_Space);
  QTest::keyClick(&view, Qt::Key_Return);
  QTest::keyClick(&view, Qt::Key_A);
  // Space reports position 5 with no newline; it is then inserted, so Return reports 6 with one.
  // The "a" leaves no entry, as a letter does not trigger the step.
  EXPECT_EQ(view.slashCalls, (QList<std::pair<int, bool>>{{5, false}, {6, true}}));
  EXPECT_EQ(view.text(), QStringLiteral("/done \na"));
  view.expand = true;
  QTest::keyClick(&view, Qt::Key_Space);
  // With expand set, the space itself must not arrive in the text.
  EXPECT_EQ(view.text(), QStringLiteral("/done \na"));
  // Inside code the step is skipped.
  view.expand = false;
  view.loadText(QStringLiteral("```\nx\n```"));
  // The list still holds the calls made before the new text was loaded.
  view.slashCalls.clear();
  putCaret(view, 5);
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_TRUE(view.slashCalls.isEmpty());
  EXPECT_EQ(view.ungatedChanges(), 0);
}

TEST(EditorView, PasteAndReturnGoThroughTheGate) {
  ProbeView view;
  show(view);
  view.loadText(QStringLiteral("ab"));
  view.setFocus();
  putCaret(view, 1);
  QMimeData data;
  data.setText(QStringLiteral("X\nY"));
  // Called directly, so the test does not depend on the system clipboard.
  view.insertFromMimeData(&data);
  EXPECT_EQ(view.text(), QStringLiteral("aX\nYb"));
  QTest::keyClick(&view, Qt::Key_Return, Qt::ShiftModifier);
  // QTextEdit by itself puts a U+2028 line separator in for Shift+Return; the note must get a
  // plain line feed.
  EXPECT_EQ(view.text(), QStringLiteral("aX\nY\nb"));
  QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
  // One undo takes back the Return and leaves the paste, so the two are separate steps.
  EXPECT_EQ(view.text(), QStringLiteral("aX\nYb"));
  EXPECT_EQ(view.ungatedChanges(), 0);
  // A change that bypasses every gate is counted.
  QTextCursor(view.document()).insertText(QStringLiteral("!"));
  // Shows that the counter does react, which gives the zeros in the other tests their meaning.
  EXPECT_EQ(view.ungatedChanges(), 1);
}

TEST(EditorView, ReadOnlyRefusesEveryPath) {
  ProbeView view;
  show(view);
  view.loadText(QStringLiteral("keep"));
  view.setReadOnly(true);
  view.setFocus();
  // At the end of the text Backspace would have something to delete.
  putCaret(view, 4);
  // ">" is typed as well because at a line start it has its own handling.
  QTest::keyClicks(&view, QStringLiteral("x>"));
  QTest::keyClick(&view, Qt::Key_Return);
  QTest::keyClick(&view, Qt::Key_Backspace);
  QMimeData data;
  data.setText(QStringLiteral("pasted"));
  view.insertFromMimeData(&data);
  // The refusal is reported to the caller through the return value.
  EXPECT_FALSE(view.apply(TextEdit{{0, 4}, QStringLiteral("gone"), {0, 0}}));
  EXPECT_EQ(view.text(), QStringLiteral("keep"));
}

TEST(EditorView, ApplyIsOneUndoStep) {
  MarkdownTextView view;
  view.loadText(QStringLiteral("one two"));
  // The fields are the range to replace, the new text and the selection afterwards: "two" is 3
  // characters at 4, and the caret goes to 5, behind the "2".
  EXPECT_TRUE(view.apply(TextEdit{{4, 3}, QStringLiteral("2\n3"), {5, 0}}));
  EXPECT_EQ(view.text(), QStringLiteral("one 2\n3"));
  EXPECT_EQ(view.textCursor().position(), 5);
  view.undo();
  EXPECT_EQ(view.text(), QStringLiteral("one two"));
  // An edit that only moves the caret succeeds too.
  EXPECT_TRUE(view.apply(TextEdit::moveCursor(2)));
  EXPECT_EQ(view.textCursor().position(), 2);
  EXPECT_EQ(view.ungatedChanges(), 0);
}

// ---- Geometry and navigation
// -----------------------------------------------------------------------

TEST(EditorView, InsetsCentreALimitedColumn) {
  struct Case {
    std::optional<double> max;
    int width;
    double inset;
  };
  // The inset is half of what the column leaves free, in whole pixels and at least 8: 617 - 600 =
  // 17 gives 8, 800 - 600 = 200 gives 100. Without a limit it is 8.
  const QList<Case> cases = {{600, 616, 8}, {600, 617, 8}, {600, 800, 100}, {std::nullopt, 800, 8}};
  for (const Case& c : cases) {
    MarkdownTextView view;
    view.setMaxTextWidth(c.max);
    // The frame and scroll bar take part of the width, so their share is added to give the
    // viewport the wanted size.
    view.resize(c.width + view.width() - view.viewport()->width(), 300);
    view.show();
    ASSERT_EQ(view.viewport()->width(), c.width);
    EXPECT_EQ(view.documentLayout()->horizontalInset(), c.inset) << c.width;
    EXPECT_EQ(view.documentLayout()->verticalInset(), 10);
    view.setMaxTextWidth(std::nullopt);
    EXPECT_EQ(view.documentLayout()->horizontalInset(), 8);
  }
}

TEST(EditorView, ScrollToLineSelectsTheLineStartAndFlashesIt) {
  MarkdownTextView view;
  show(view, QSize(400, 200));
  QString text;
  for (int i = 0; i < 100; ++i) text += QStringLiteral("line %1\n").arg(i);
  view.loadText(text);
  view.scrollToLine(60);
  EXPECT_EQ(view.textCursor().position(), text.indexOf(QStringLiteral("line 60")));
  EXPECT_GT(view.verticalScrollBar()->value(), 0);
  EXPECT_EQ(view.flashedLine(), (TextRange{text.indexOf(QStringLiteral("line 60")), 7}));
  // Past the end: the last line, which is empty, so nothing flashes.
  view.scrollToLine(500);
  EXPECT_EQ(view.textCursor().position(), text.size());
  EXPECT_FALSE(view.flashedLine());
  // A negative line goes to the first one.
  view.scrollToLine(-3);
  EXPECT_EQ(view.textCursor().position(), 0);
}

TEST(EditorView, JumpTokensScrollOnceEach) {
  MarkdownEditorView wrapper;
  show(wrapper, QSize(400, 200));
  QString text;
  for (int i = 0; i < 50; ++i) text += QStringLiteral("l%1\n").arg(i);
  wrapper.loadText(text);
  MarkdownTextView* view = wrapper.textView();
  const int target = static_cast<int>(text.indexOf(QStringLiteral("l10")));
  // The last two values are the line, from zero, and the token that tells one request from the
  // next.
  wrapper.setJump(AppState::JumpRequest{QString(), 10, 1});
  EXPECT_TRUE(waitFor([&] { return view->textCursor().position() == target; }));
  // Moved away so that a second jump would show.
  putCaret(*view, 0);
  wrapper.setJump(AppState::JumpRequest{QString(), 10, 1});
  // Jumps take effect a little later, so the unwanted one is given time to happen.
  QTest::qWait(30);
  EXPECT_EQ(view->textCursor().position(), 0);
  // The same line with a new token jumps again.
  wrapper.setJump(AppState::JumpRequest{QString(), 10, 2});
  EXPECT_TRUE(waitFor([&] { return view->textCursor().position() == target; }));
}

TEST(EditorView, FindBarFindsForwardAndBackward) {
  MarkdownEditorView wrapper;
  show(wrapper);
  wrapper.loadText(QStringLiteral("a b a b a"));
  wrapper.textView()->setFocus();
  QTest::keyClick(wrapper.textView(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(wrapper.isFindBarVisible());
  // Ctrl+F must have moved the focus into the bar, so the focused widget is its text field.
  QWidget* field = QApplication::focusWidget();
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, QStringLiteral("a"));
  QTest::keyClick(field, Qt::Key_Return);
  // "a" stands at 0, 4 and 8: Return goes to 0 and then 4, and Shift+Return back to 0.
  EXPECT_EQ(wrapper.textView()->textCursor().selectionStart(), 0);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(wrapper.textView()->textCursor().selectionStart(), 4);
  QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(wrapper.textView()->textCursor().selectionStart(), 0);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(wrapper.isFindBarVisible());
}

TEST(EditorView, MarkerAndBadgeHelpers) {
  // Blank lines are skipped, but text with nothing else does not count as marked.
  EXPECT_FALSE(MarkdownTextView::allHave(MarkerRole::bullet, QStringLiteral("  \n\t\n")));
  EXPECT_TRUE(MarkdownTextView::allHave(MarkerRole::bullet, QStringLiteral("→ a\n\n→ b")));
  EXPECT_FALSE(MarkdownTextView::allHave(MarkerRole::bullet, QStringLiteral("→ a\nb")));
  EXPECT_EQ(MarkdownTextView::markerColor(QStringLiteral("?")),
            EditorColors::system(EditorColors::blue));
  EXPECT_EQ(MarkdownTextView::markerColor(QStringLiteral("→")), Theme::palette().accentNS);
}

TEST(EditorView, PageBadges) {
  // Raw values are matched with their case: "PDP" and "Index" are labels, not raw values.
  EXPECT_FALSE(PageBadges::fromRaw(QStringLiteral("PDP")));
  EXPECT_FALSE(PageBadges::fromRaw(QStringLiteral("Index")));
  EXPECT_EQ(PageBadges::fromRaw(QStringLiteral("index")), PageBadge::index);
  QStringList raw, labels;
  for (PageBadge b : PageBadges::allCases()) {
    raw << PageBadges::rawValue(b);
    labels << PageBadges::label(b);
  }
  // The order of allCases() is checked along with the names.
  EXPECT_EQ(raw, (QStringList{"pdp", "index", "collection", "staticpage", "other"}));
  EXPECT_EQ(labels, (QStringList{"PDP", "Index", "Collection", "StaticPage", "Other"}));
  // "#page/blog" is neither a badge chip nor a note tag.
  MarkdownTextView view;
  view.loadText(QStringLiteral("a #page/blog b #page/index\nx"));
  putCaret(view, 27);
  EXPECT_TRUE(view.linkHits().isEmpty());
  EXPECT_NE(formatAt(view, 3).foreground().color(), QColor(Qt::white));
  // White text marks the chip; position 16 is in "#page/index", position 3 in "#page/blog".
  EXPECT_EQ(formatAt(view, 16).foreground().color(), QColor(Qt::white));
}

TEST(EditorView, AnEmbedAloneOnItsLineBecomesItsPicture) {
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + "/attachments");
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(dir.path() + "/attachments/photo.png"));
  MarkdownTextView view;
  show(view);
  // Set before the load, so that the embed's name can be looked up in the attachments folder
  // beside the note.
  view.setNoteURL(dir.path() + "/note.md");
  view.loadText(QStringLiteral("![[photo.png]]\nsee ![[photo.png]] here\n![[gone.png]]\nx"));
  putCaret(view, view.text().size());
  const QList<EmbedImage> images = view.embedImages();
  // Only the first line counts: the second has text around its embed and the third names a picture
  // that does not exist.
  ASSERT_EQ(images.size(), 1);
  EXPECT_EQ(images[0].range, (TextRange{0, 14}));
  EXPECT_EQ(images[0].size, QSize(200, 100));
  EXPECT_TRUE(isHidden(formatAt(view, 3)));
  // The line makes room for the picture's height of 100 and 12 more.
  EXPECT_EQ(dataOf(view.document()->firstBlock())->geometry.minLineHeight, 112);
  EXPECT_FALSE(isHidden(formatAt(view, 20)));  // inside a sentence: a chip
  EXPECT_TRUE(view.hasUnresolvedEmbeds());     // gone.png
  // With the caret on its line the embed is a chip.
  putCaret(view, 2);
  EXPECT_TRUE(view.embedImages().isEmpty());
  EXPECT_FALSE(isHidden(formatAt(view, 3)));
}

TEST(EditorView, LookAndIndexChangesRestyleWhatTheyAffect) {
  ScopedLook dark(ScopedLook::dark());
  MarkdownTextView view;
  view.loadText(QStringLiteral("[[A]]\nplain\nplain\n[[B]] x\nplain"));
  const QColor before = formatAt(view, 7).foreground().color();
  const qint64 styled = view.highlighter()->styledBlockCount();
  view.restyleLinks();
  // Only the two paragraphs with links are styled again, not the three plain ones.
  EXPECT_EQ(view.highlighter()->styledBlockCount() - styled, 2);
  {
    ScopedLook light(ScopedLook::light());
    // The view follows a change of look without being told to restyle.
    EXPECT_NE(formatAt(view, 7).foreground().color(), before);
  }
  // The inner look ends with its scope, the dark one is back, and the view has followed again.
  EXPECT_EQ(formatAt(view, 7).foreground().color(), before);
}
