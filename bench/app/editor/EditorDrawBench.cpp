// The editor's drawing on a generated 10 000-line note dense with markers, callouts, code,
// rendered tables and pictures. Targets: painting one 1200 × 900 viewport under 4 ms;
// scrolling one page (scroll and repaint) under 8 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/editor/MarkdownTextView.h"
#include "bench/support/BenchMain.h"
#include "bench/support/RepeatedNote.h"

namespace {

// The picture entry must keep the name of the file Fixture saves, and the lines of a fence,
// callout or table must stay neighbours to form one block.
QString generatedNote(int lines) {
  const QStringList pattern = {
      QStringLiteral("# Heading %1"),
      QStringLiteral("→ open task %1 with [[Some Note|a link]] and #tag"),
      QStringLiteral("✓ done task %1"),
      QStringLiteral("⊙ resolved question %1"),
      QStringLiteral("? open question %1"),
      QStringLiteral("!! important %1"),
      QStringLiteral("> [!warning] Callout %1"),
      QStringLiteral("> quoted body line"),
      QStringLiteral("```sh"),
      QStringLiteral("echo %1 | grep x"),
      QStringLiteral("```"),
      QStringLiteral("| col a | col b | col c |"),
      QStringLiteral("|:---|:---:|---:|"),
      QStringLiteral("| %1 | cell | right |"),
      QStringLiteral("| longer cell text %1 | b | c |"),
      QStringLiteral("![[picture.png]]"),
      QStringLiteral("---"),
      QString(),
  };
  return bench::repeatedNote(lines, pattern);
}

// Members are destroyed in reverse order, so the view goes before the temporary directory that
// holds its picture.
struct Fixture {
  QTemporaryDir dir;
  MarkdownTextView view;
  QImage target{1200, 900, QImage::Format_ARGB32_Premultiplied};
  Fixture() {
    // QImage::save does not create directories, so this has to come first.
    QDir().mkpath(dir.path() + "/attachments");
    QImage picture(800, 400, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(dir.path() + "/attachments/picture.png");
    view.resize(1200, 900);
    // Only the path is given; no note.md is written, the text comes from loadText.
    view.setNoteURL(dir.path() + "/note.md");
    view.setMarkerMode(MarkerMode::circles);
    view.loadText(generatedNote(10000));
    view.show();
    QCoreApplication::processEvents();
    // Mid-note, away from the caret.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
  }
  // DrawChildren without DrawWindowBackground leaves out the widget's own background, so the white
  // fill supplies it and wipes the previous frame.
  void paint() {
    target.fill(Qt::white);
    view.viewport()->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
  }
};

void BM_PaintViewport(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.paint();
}
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePage(benchmark::State& state) {
  Fixture f;
  QScrollBar* bar = f.view.verticalScrollBar();
  int direction = 1;
  for (auto _ : state) {
    const int next = bar->value() + direction * bar->pageStep();
    // Turns round before a step would leave the range. With a maximum of 1000, a page of 300 and
    // the bar at 900, next is 1200, so the direction flips and the bar goes to 600. Each iteration
    // thus scrolls a full page instead of stopping at an end.
    if (next < 0 || next > bar->maximum()) direction = -direction;
    bar->setValue(bar->value() + direction * bar->pageStep());
    f.paint();
  }
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
