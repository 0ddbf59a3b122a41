// The sidebar re-reads on every change of what it shows. Over 200 folder projects on three
// levels, 60 sub-pages of the project in context and 20 pins: one terminal's attention
// change (target 1 ms, no widget created) and a reload of the project list (target 8 ms).
#include "app/sidebar/SidebarView.h"
#include "app/state/TerminalSessions.h"
#include "bench/support/BenchApp.h"
#include "core/text/Files.h"

namespace {

struct Setup {
  bench::BenchApp app;
  TerminalSessions* terminals = nullptr;
  std::unique_ptr<SidebarView> view;
  QString key;

  Setup() {
    const QString& vault = app.vault;
    // 10 top-level folders, each with 4 children with 4 grandchildren: 10 + 40 + 160 = 210.
    int made = 0;
    for (int a = 0; a < 10 && made < 200; ++a) {
      const QString top = QStringLiteral("Projekte/Kunde %1").arg(a);
      Files::writeText(vault + "/" + top + QStringLiteral("/Kunde %1.md").arg(a), "x");
      ++made;
      for (int b = 0; b < 4 && made < 200; ++b) {
        const QString mid = top + QStringLiteral("/Teil %1").arg(b);
        Files::writeText(vault + "/" + mid + QStringLiteral("/Teil %1.md").arg(b), "x");
        ++made;
        for (int c = 0; c < 4 && made < 200; ++c) {
          const QString leaf = mid + QStringLiteral("/Stück %1").arg(c);
          Files::writeText(vault + "/" + leaf + QStringLiteral("/Stück %1.md").arg(c), "x");
          ++made;
        }
      }
    }
    for (int s = 0; s < 60; ++s)
      Files::writeText(vault + QStringLiteral("/Projekte/Kunde 0/Seite %1.md").arg(s), "x");

    AppServices& services = app.start({{AppServices::Step::services, [this](AppServices& s) {
                                          TerminalSessions::Options t;
                                          t.state = &s.appState();
                                          t.defaults = &s.defaults();
                                          t.applicationActive = [] { return false; };
                                          t.beep = [] {};
                                          terminals = s.install(new TerminalSessions(t));
                                        }}});
    AppState& state = services.appState();

    QStringList pins;
    for (int i = 0; i < 20 && i < state.projects().size(); ++i)
      pins << QStringLiteral("\"p:%1\"").arg(state.projects().at(i * 10).slug);
    app.defaults->setValue("sidebarPinned", "[" + pins.join(',') + "]");
    const Project context = state.projects().at(1);
    key = context.slug;
    Files::writeText(vault + QStringLiteral("/Projekte/Kunde 0/Teil 0/Seite.md"), "x");
    state.setLastSelection(QStringLiteral("p:kunde-0"));
    terminals->session(state.projectTarget(context));

    view = std::make_unique<SidebarView>(services);
    view->setSidebarWidth(270);
    view->resize(270, 720);
    view->show();
    view->reconcileNow();
  }
};

// Kept for the process's life: its terminal and widgets must not outlive the application
// object in a static destructor.
Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

void BM_AttentionChange(benchmark::State& bench) {
  Setup& s = setup();
  int created = 0;
  int rebuilt = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    s.terminals->setVisibleKey(s.key);  // viewed: back to none
    s.terminals->setVisibleKey(std::nullopt);
    if (s.view->reconcilePending()) s.view->reconcileNow();
    const int before = s.view->widgetsCreated();
    const int reconciles = s.view->reconcileCount();
    bench.ResumeTiming();
    s.terminals->noteBell(s.key);
    // Whatever the change left for later is part of its cost.
    if (s.view->reconcilePending()) s.view->reconcileNow();
    bench.PauseTiming();
    created += s.view->widgetsCreated() - before;
    rebuilt += s.view->reconcileCount() - reconciles;
    bench.ResumeTiming();
  }
  bench.counters["widgetsCreated"] = created;
  bench.counters["listRebuilds"] = rebuilt;
}
BENCHMARK(BM_AttentionChange)->Unit(benchmark::kMicrosecond);

void BM_ProjectReload(benchmark::State& bench) {
  Setup& s = setup();
  AppState& state = s.app.state();
  const Project some = state.projects().at(57);
  bool hidden = false;
  for (auto _ : bench) {
    bench.PauseTiming();
    if (hidden)
      state.unhideProject(some);
    else
      state.hideProject(some);
    hidden = !hidden;
    bench.ResumeTiming();
    s.view->reconcileNow();
  }
}
BENCHMARK(BM_ProjectReload)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
