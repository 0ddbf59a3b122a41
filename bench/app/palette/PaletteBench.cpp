// The palette builds its list on the main thread on every keystroke: the switcher over
// 10 000 notes with German titles and 20 tools (targets: 5 ms a keystroke, 8 ms for a text
// that matches no title), the empty switcher and the command list (0.5 ms), the full-text
// and tag search (25 ms, one key-repeat interval) and a keystroke to the painted panel
// (16 ms).
#include <QKeyEvent>
#include <QLineEdit>

#include "app/palette/PaletteRows.h"
#include "app/palette/PaletteView.h"
#include "bench/support/BenchApp.h"
#include "bench/support/GeneratedVault.h"
#include "core/index/NoteIndex.h"

namespace {

struct Setup {
  bench::BenchApp app;
  AppServices& services = app.start();
  QString vault = app.vault;
  NoteIndex index;
  std::unique_ptr<PaletteRows> rows;

  Setup() {
    for (int t = 0; t < 20; ++t)
      services.appState().createTool(QStringLiteral("Werkzeug %1").arg(t), {}, {}, false, false);

    // 10 000 notes in memory, the generator's German titles and texts.
    bench::VaultShape shape;
    shape.projects = 100;
    shape.pagesPerProject = 40;
    shape.plainNotes = 5498;
    shape.dailies = 400;
    const bench::GeneratedVault generated = bench::generateVault(vault, shape);
    QList<std::pair<NoteSource, QString>> notes;
    for (const bench::GeneratedNote& n : generated.notes) {
      NoteSource source{n.id, n.path, n.title, n.kind, {}, {}};
      if (n.kind == NoteKind::subpage) source.detail = QStringLiteral("Kunde · Unterseite");
      notes.append({source, n.text});
    }
    index = NoteIndex::build(notes);
    rows = std::make_unique<PaletteRows>(services);
    rows->setIndexSource({[this]() -> const NoteIndex& { return index; }, [] { return 1; }});
    for (int i = 0; i < 12; ++i) services.appState().rememberRecent(index.notes()[i * 97].id());
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// A key pressed and released in the widget, as the window system delivers it.
void press(QWidget* widget, Qt::Key key, const QString& text) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &up);
}

const char* const prefixes[] = {"k", "ku", "kun", "kund", "kunde"};

void BM_SwitcherKeystroke(benchmark::State& state) {
  PaletteRows& rows = *setup().rows;
  const QString text = QString::fromLatin1(prefixes[state.range(0)]);
  rows.switcherItems(text);  // the per-version keys are made once
  for (auto _ : state) benchmark::DoNotOptimize(rows.switcherItems(text));
  state.SetLabel(text.toStdString());
}
BENCHMARK(BM_SwitcherKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_SwitcherNoTitleMatches(benchmark::State& state) {
  PaletteRows& rows = *setup().rows;
  for (auto _ : state) benchmark::DoNotOptimize(rows.switcherItems(QStringLiteral("qxzjvw")));
}
BENCHMARK(BM_SwitcherNoTitleMatches)->Unit(benchmark::kMillisecond);

void BM_EmptySwitcher(benchmark::State& state) {
  PaletteRows& rows = *setup().rows;
  for (auto _ : state) benchmark::DoNotOptimize(rows.switcherItems(QString()));
}
BENCHMARK(BM_EmptySwitcher)->Unit(benchmark::kMicrosecond);

void BM_CommandList(benchmark::State& state) {
  PaletteRows& rows = *setup().rows;
  for (auto _ : state) benchmark::DoNotOptimize(rows.commandItems(QString()));
}
BENCHMARK(BM_CommandList)->Unit(benchmark::kMicrosecond);

void BM_Search(benchmark::State& state) {
  PaletteRows& rows = *setup().rows;
  const QString text =
      state.range(0) == 0 ? QString::fromUtf8("zahnärztin") : QStringLiteral("#wichtig");
  for (auto _ : state) benchmark::DoNotOptimize(rows.searchItems(text));
  state.SetLabel(text.toStdString());
}
BENCHMARK(BM_Search)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A key typed into the field until the panel is painted again.
void BM_KeystrokeToPaintedPanel(benchmark::State& state) {
  Setup& s = setup();
  QWidget window;
  window.resize(1100, 720);
  s.services.palette().show(PaletteMode::switcher, QString());
  auto* view = new PaletteView(s.services, &window);
  view->rows().setIndexSource({[&s]() -> const NoteIndex& { return s.index; }, [] { return 1; }});
  view->setGeometry(window.rect());
  window.show();
  press(view->field(), Qt::Key_K, QStringLiteral("k"));
  press(view->field(), Qt::Key_U, QStringLiteral("u"));
  press(view->field(), Qt::Key_N, QStringLiteral("n"));
  bool type = true;
  for (auto _ : state) {
    if (type)
      press(view->field(), Qt::Key_D, QStringLiteral("d"));
    else
      press(view->field(), Qt::Key_Backspace, QString());
    type = !type;
    benchmark::DoNotOptimize(view->grab(view->panel()->geometry()));
  }
  s.services.palette().setPresented(false);
}
BENCHMARK(BM_KeystrokeToPaintedPanel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
