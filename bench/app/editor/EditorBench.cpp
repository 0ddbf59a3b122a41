// The editor on a generated 10 000-line note holding every block kind. Targets: a typed
// character mid-note to the end of the repaint under 8 ms; a caret move to another
// paragraph under 4 ms; a full restyle with relayout under 200 ms; open to the first
// styled paint under 300 ms. The layout lays out what is shown at once and the rest while
// idle; the "...ToCompleteLayout" figures lay out every block before they stop the clock.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>

#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/editor/MarkdownTextView.h"
#include "bench/support/BenchMain.h"
#include "bench/support/RepeatedNote.h"

namespace {

// The order of the entries matters: a fence, its body and its closing line are neighbours, as are
// a callout with its quoted line and a table's header, separator and row. An entry put between
// them would break up the block they form together.
QString generatedNote(int lines) {
  const QStringList pattern = {
      QStringLiteral("# Heading %1"),
      QStringLiteral("→ a bullet with **bold**, *italic*, ==mark== and ~~gone~~ text %1"),
      QStringLiteral("? a question about [[Some Note|a link]] and #tag/%1"),
      QStringLiteral("✓ done with `inline code` %1"),
      QStringLiteral("```sh"),
      QStringLiteral("echo %1 | grep x"),
      QStringLiteral("```"),
      QStringLiteral("> [!tip] Callout %1"),
      QStringLiteral("> quoted body line"),
      QStringLiteral("| col a | col b |"),
      QStringLiteral("|---|---|"),
      QStringLiteral("| %1 | cell |"),
      QStringLiteral("▸ Section %1"),
      QStringLiteral("\thidden body"),
      QStringLiteral("Plain paragraph text that runs on for a while, line %1 #page/index"),
      QStringLiteral("![[missing.png]]"),
      QStringLiteral("---"),
      QString(),
  };
  return bench::repeatedNote(lines, pattern);
}

// The text is built on the first call and kept, so the benchmarks all load the same note.
const QString& note() {
  static const QString text = generatedNote(10000);
  return text;
}

// QWidget::repaint paints before it returns; processEvents then runs what the change has queued,
// so that work counts in the timed step too.
void repaint(QWidget* w) {
  w->repaint();
  QCoreApplication::processEvents();
}

void BM_OpenToFirstStyledPaint(benchmark::State& state) {
  for (auto _ : state) {
    // A new editor for each iteration, so no styling or layout carries over; building, filling and
    // showing it are part of the figure.
    MarkdownEditorView editor;
    editor.resize(900, 700);
    editor.loadText(note());
    editor.show();
    repaint(editor.textView()->viewport());
  }
}
BENCHMARK(BM_OpenToFirstStyledPaint)->Unit(benchmark::kMillisecond);

void BM_OpenToCompleteLayout(benchmark::State& state) {
  for (auto _ : state) {
    MarkdownEditorView editor;
    editor.resize(900, 700);
    editor.loadText(note());
    editor.show();
    repaint(editor.textView()->viewport());
    // The only step added to the benchmark above, so the difference between the two figures is the
    // layout of what the first paint left undone.
    editor.textView()->documentLayout()->completeLayout();
  }
}
BENCHMARK(BM_OpenToCompleteLayout)->Unit(benchmark::kMillisecond);

void BM_TypedCharacterMidNote(benchmark::State& state) {
  MarkdownEditorView editor;
  editor.resize(900, 700);
  editor.loadText(note());
  editor.show();
  MarkdownTextView* view = editor.textView();
  // Done before the clock starts, otherwise the layout's idle work could run inside repaint's
  // processEvents and be charged to the keystrokes.
  view->documentLayout()->completeLayout();  // the note has settled
  const QTextBlock block = view->document()->findBlockByNumber(5000 + 14);
  QTextCursor c(block);
  // Typing appends to this block, which grows by one character per iteration: after 100 iterations
  // it ends in 100 more x.
  c.movePosition(QTextCursor::EndOfBlock);
  view->setTextCursor(c);
  view->ensureCursorVisible();
  view->setFocus();
  repaint(view->viewport());
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // sendEvent delivers the key directly and returns once it is handled, so the edit is complete
    // before the repaint.
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(view, &release);
    repaint(view->viewport());
  }
}
BENCHMARK(BM_TypedCharacterMidNote)->Unit(benchmark::kMillisecond);

void BM_CaretToAnotherParagraph(benchmark::State& state) {
  MarkdownEditorView editor;
  editor.resize(900, 700);
  editor.loadText(note());
  editor.show();
  MarkdownTextView* view = editor.textView();
  view->documentLayout()->completeLayout();  // the note has settled
  // Block positions count from the start of the document, so adding 3 puts the caret three
  // characters into the paragraph. Both blocks need at least three characters, or the caret would
  // land in a later one.
  const int a = view->document()->findBlockByNumber(5001).position() + 3;
  const int b = view->document()->findBlockByNumber(5002).position() + 3;
  bool flip = false;
  for (auto _ : state) {
    QTextCursor c = view->textCursor();
    // The flag turns before it is tested: the first iteration goes to a, the second to b, and so
    // on. Every iteration therefore changes the paragraph, never just re-sets the same position.
    c.setPosition((flip = !flip) ? a : b);
    view->setTextCursor(c);
    repaint(view->viewport());
  }
}
BENCHMARK(BM_CaretToAnotherParagraph)->Unit(benchmark::kMillisecond);

void BM_FullRestyleWithRelayout(benchmark::State& state) {
  MarkdownEditorView editor;
  editor.resize(900, 700);
  editor.loadText(note());
  editor.show();
  // With the first layout finished here, the loop times the restyle and what it sets off, not the
  // rest of opening the note.
  editor.textView()->documentLayout()->completeLayout();
  for (auto _ : state) {
    editor.textView()->applyHighlighting();
    repaint(editor.textView()->viewport());
  }
}
BENCHMARK(BM_FullRestyleWithRelayout)->Unit(benchmark::kMillisecond);

void BM_FullRestyleToCompleteLayout(benchmark::State& state) {
  MarkdownEditorView editor;
  editor.resize(900, 700);
  editor.loadText(note());
  editor.show();
  for (auto _ : state) {
    editor.textView()->applyHighlighting();
    repaint(editor.textView()->viewport());
    // Inside the loop, after the repaint, so each iteration also pays for the blocks the repaint
    // did not need; the benchmark above stops before this.
    editor.textView()->documentLayout()->completeLayout();
  }
}
BENCHMARK(BM_FullRestyleToCompleteLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
