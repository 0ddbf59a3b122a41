// The editor's commands. Targets: "[[" suggestions over a vault of 5 000 notes under 3 ms per
// keystroke (the typed character, the ranking and the list; one iteration types ten, and
// items per second counts keystrokes); re-aligning a 300-row table when the caret leaves it
// under 5 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/editor/DuroroVUViruRizo.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppState.h"
#include "core/text/Files.h"
#include "core/vault/LibraryLayout.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace {

struct Vault {
  QTemporaryDir dir;
  QString root = dir.path() + "/vault";
  std::unique_ptr<UserDefaults> defaults;
  MemorySecretStore secrets;
  std::unique_ptr<AppSettings> settings;
  std::unique_ptr<AppState> state;

  Vault() {
    const QStringList words = {"Angebot",   "Besprechung", "Konzept",   "Rechnung", "Planung",
                               "Recherche", "Entwurf",     "Protokoll", "Idee",     "Aufgabe"};
    for (int n = 0; n < 5000; ++n) {
      Files::writeText(root + QStringLiteral("/Thema %1/%2 %3.md")
                                  .arg(n % 50)
                                  .arg(words.at(n % words.size()))
                                  .arg(n),
                       QStringLiteral("# Notiz %1\n→ offen\n").arg(n));
    }
    LibraryLayout::writeMarker(root);
    defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
    settings = std::make_unique<AppSettings>(*defaults, secrets,
                                             AppSettings::Environment{dir.path(), {}, {}});
    settings->setStorageSystem(StorageSystem::folder);
    settings->setFolderRootPath(root);
    settings->setHasCompletedOnboarding(true);
    AppState::Options o;
    o.settings = settings.get();
    o.defaults = defaults.get();
    o.environment = QMap<QString, QString>{{"VELLASTRO_VAULT", root},
                                           {"VELLASTRO_STATE", dir.path() + "/state.json"}};
    o.home = dir.path();
    state = std::make_unique<AppState>(o);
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
  auto* view = new DuroroVUViruRizo(vault.state.get(), nullptr, &window);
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
  DuroroVUViruRizo view;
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

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
