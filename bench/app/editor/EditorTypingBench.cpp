// Typing into a note page as the program runs it: the key event through the text view, the
// file-bound editor and the page, to the end of the paint it asks for, in CPU time of the process.
// Target: a character typed mid-note in a 100 000-line note costs at most 1.5 times the
// same in a 10-line note (the cost follows the edit, not the note). The count, the full text
// and the save run once the typing pauses; "PauseAfterTyping" is that step on its own.

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>

#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/editor/MarkdownTextView.h"
#include "app/editor/NoteFileEditor.h"
#include "app/note/NotePage.h"
#include "bench/support/BenchApp.h"
#include "bench/support/RepeatedNote.h"
#include "core/text/Files.h"

namespace {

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
      QStringLiteral("Plain paragraph text that runs on for a while, line %1"),
      QString(),
  };
  return bench::repeatedNote(
      lines, pattern,
      {QStringLiteral("---"), QStringLiteral("tags: [bench]"), QStringLiteral("---")});
}

// Counts the paints of the text's viewport, so the figure is known to include one per key.
struct PaintCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

struct Page {
  explicit Page(int lines) {
    app.start();
    const QString path = app.vault + QStringLiteral("/Tippen.md");
    Files::writeText(path, generatedNote(lines), true);
    NotePage::Inputs inputs;
    inputs.title = QStringLiteral("Tippen");
    inputs.filePath = path;
    page = std::make_unique<NotePage>(app.state(), *app.settings, *app.defaults,
                                      &app.services->palette(), inputs);
    page->resize(1000, 800);
    page->show();
    view = page->editor()->editor()->textView();
    view->viewport()->installEventFilter(&paints);
    view->documentLayout()->completeLayout();  // the note has settled
    // Mid-note, at the end of a plain paragraph line.
    const int middle = view->document()->blockCount() / 2;
    QTextBlock block = view->document()->findBlockByNumber(middle);
    while (block.isValid() && !block.text().startsWith(QStringLiteral("Plain")))
      block = block.next();
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock);
    view->setFocus();
    view->setTextCursor(c);
    view->ensureCursorVisible();
    repaint();
  }
  void repaint() {
    view->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  // A key press and release, then the events they posted: the paint of what the program
  // marked as changed among them.
  void type(QChar c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(c));
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QString(c));
    QApplication::sendEvent(view, &release);
    QCoreApplication::processEvents();
  }
  // Takes back the last `count` typed characters (outside the clock), so the typed line
  // stays as long as a line a writer types: a line growing by thousands of characters would
  // cost more per key by its own layout and make the figure depend on the iteration count.
  void takeBack(int count) {
    QTextCursor c = view->textCursor();
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, count);
    c.removeSelectedText();
    view->setTextCursor(c);
    repaint();
  }
  bench::BenchApp app;
  PaintCounter paints;
  std::unique_ptr<NotePage> page;
  MarkdownTextView* view = nullptr;
};

// Typing starts once the page has settled as it does for a user who opens the note and then
// types: the library's first index is in (its install restyles every link of the open note)
// and the timers that follow the start have run. Otherwise that one-time work of a long note
// lands on the first keys and is counted as typing.
void settle(Page& page) {
  QElapsedTimer clock;
  clock.start();
  while (page.app.state().indexVersion() == 0 && clock.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  clock.restart();
  while (clock.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  page.view->documentLayout()->completeLayout();
  page.repaint();
}

void BM_TypedCharacter(benchmark::State& state) {
  Page page(static_cast<int>(state.range(0)));
  settle(page);
  if (page.app.state().indexVersion() == 0) state.SkipWithError("the index never came");
  // Words with spaces, as typed prose wraps; taken back every line's worth.
  const QString words = QStringLiteral("Wort und Satz ");
  constexpr int lineLength = 60;
  int typed = 0;
  const int paintsBefore = page.paints.count;
  int keys = 0;
  for (auto _ : state) {
    page.type(words.at(typed % words.size()));
    ++keys;
    if (++typed == lineLength) {
      state.PauseTiming();
      const int paints = page.paints.count;
      page.takeBack(typed);
      typed = 0;
      page.paints.count = paints;
      state.ResumeTiming();
    }
  }
  state.counters["paints per key"] = keys ? double(page.paints.count - paintsBefore) / keys : 0;
  state.counters["laid out"] = page.view->documentLayout()->isComplete();
  state.SetLabel("key event to painted; 100 000 lines <= 1.5 x 10 lines");
}
BENCHMARK(BM_TypedCharacter)
    ->Arg(10)
    ->Arg(100000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// What runs once the typing pauses: the full text put together, the page's count and the
// atomic save.
void BM_PauseAfterTyping(benchmark::State& state) {
  Page page(static_cast<int>(state.range(0)));
  settle(page);
  for (auto _ : state) {
    state.PauseTiming();
    page.type(u'x');
    state.ResumeTiming();
    page.page->editor()->saveNow();
  }
}
BENCHMARK(BM_PauseAfterTyping)
    ->Arg(10)
    ->Arg(100000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
