// The editor's commands. Targets: "[[" suggestions over a vault of 5 000 notes under 3 ms per
// keystroke (the typed character, the ranking and the list; one iteration types ten, and
// items per second counts keystrokes); re-aligning a 300-row table when the caret leaves it
// under 5 ms.
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/editor/MarkdownTextView.h"
#include "bench/support/BenchApp.h"
#include "core/text/Files.h"

namespace {

// 5 000 notes in 50 topic folders, indexed before the first keystroke.
struct Vault {
  bench::BenchApp app;
  std::unique_ptr<AppState> state;

  Vault() {
    const QStringList words = {"Angebot",   "Besprechung", "Konzept",   "Rechnung", "Planung",
                               "Recherche", "Entwurf",     "Protokoll", "Idee",     "Aufgabe"};
    for (int n = 0; n < 5000; ++n) {
      Files::writeText(app.vault + QStringLiteral("/Thema %1/%2 %3.md")
                                       .arg(n % 50)
                                       .arg(words.at(n % words.size()))
                                       .arg(n),
                       QStringLiteral("# Notiz %1\n→ offen\n").arg(n));
    }
    state = std::make_unique<AppState>(app.stateOptions());
    QDeadlineTimer deadline(120000);
    while (state->indexVersion() < 1 && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
};

void type(QWidget* w, QChar c) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
  QApplication::sendEvent(w, &press);
}

void BM_LinkSuggestionsPerKeystroke(benchmark::State& state) {
  static Vault vault;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* view = new MarkdownTextView(vault.state.get(), nullptr, &window);
  layout->addWidget(view);
  window.resize(800, 600);
  window.show();
  view->setFocus();
  const QString query = QStringLiteral("Konzept 12");
  for (auto _ : state) {
    state.PauseTiming();
    view->loadText(QStringLiteral("Siehe [["));
    QTextCursor c = view->textCursor();
    c.movePosition(QTextCursor::End);
    view->setTextCursor(c);
    state.ResumeTiming();
    for (QChar ch : query) type(view, ch);
  }
  state.SetItemsProcessed(state.iterations() * query.size());  // keystrokes
  state.counters["notes"] = double(vault.state->index().notes().size());
}
BENCHMARK(BM_LinkSuggestionsPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RealignLeftTable(benchmark::State& state) {
  QStringList lines = {QStringLiteral("| Name | Menge | Preis |"), QStringLiteral("|---|:-:|--:|")};
  for (int i = 0; i < 300; ++i)
    lines << QStringLiteral("| Artikel %1 | %2 | %3,00 € |").arg(i).arg(i % 17).arg(i * 3);
  const QString text = lines.join(u'\n') + QStringLiteral("\nnach der Tabelle");
  MarkdownTextView view;
  view.resize(800, 600);
  for (auto _ : state) {
    state.PauseTiming();
    view.loadText(text);
    QTextCursor c = view.textCursor();
    c.setPosition(5);
    view.setTextCursor(c);
    state.ResumeTiming();
    c.movePosition(QTextCursor::End);
    view.setTextCursor(c);  // leaves the table: one re-alignment
  }
}
BENCHMARK(BM_RealignLeftTable)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
