// The phone sync's two heavy paths: the manifest a phone asks for at the start of every
// round (2 000 notes hashed; target 150 ms) and a conflict card of 4 000 lines expanded and
// painted in a page-sized view (target 16 ms; the diff itself is worked out once, when the
// card is made, and reported apart).
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include "app/sync/ConflictCard.h"
#include "app/sync/SyncCoordinator.h"
#include "bench/support/BenchApp.h"
#include "core/text/Files.h"

namespace {

struct Vault {
  bench::BenchApp app;
  QString root = app.vault;
  std::unique_ptr<AppState> state;
  std::unique_ptr<SyncCoordinator> coordinator;

  Vault() {
    // 40 projects with 49 sub-pages each, plus their project notes: 2 000 notes.
    for (int p = 0; p < 40; ++p) {
      const QString folder = root + QStringLiteral("/Projekte/Kunde %1").arg(p + 1);
      Files::writeText(folder + QStringLiteral("/Kunde %1.md").arg(p + 1),
                       QStringLiteral("# Kunde\n- [ ] Anruf\n"));
      for (int n = 1; n < 50; ++n) {
        QString text = QStringLiteral("# Notiz %1\n\n").arg(n);
        for (int l = 0; l < 40; ++l)
          text += QStringLiteral("→ Zeile %1 mit Änderung und [[Notiz %2]]\n").arg(l).arg(n);
        Files::writeText(folder + QStringLiteral("/Notiz %1.md").arg(n), text);
      }
    }
    state = std::make_unique<AppState>(app.stateOptions());
    SyncCoordinator::Options co;
    co.settings = app.settings.get();
    co.tokenStore = &app.secrets;
    coordinator = std::make_unique<SyncCoordinator>(*state, co);
  }
};

void BM_Manifest2000(benchmark::State& s) {
  Vault v;
  HTTPRequest request;
  request.method = "GET";
  request.path = "/v1/manifest";
  request.query.insert("kinds", "sub");
  qsizetype notes = 0;
  for (auto _ : s) {
    const HTTPResponse r = v.coordinator->handleManifest(request, "P");
    notes = NoteManifest::fromJson(QJsonDocument::fromJson(r.body).object())->notes.size();
    benchmark::DoNotOptimize(r);
  }
  s.counters["notes"] = double(notes);
}
BENCHMARK(BM_Manifest2000)->Unit(benchmark::kMillisecond);

SyncConflict longConflict() {
  QStringList mac, phone;
  for (int i = 0; i < 4000; ++i) {
    const QString line =
        QStringLiteral("- [ ] Aufgabe %1 für die Planung der nächsten Woche").arg(i);
    mac.append(line);
    phone.append(i % 10 == 3 ? line + QStringLiteral(" (geändert)") : line);
  }
  return {"main", "Main", mac.join('\n'), phone.join('\n'), "", "", QDateTime::currentDateTime()};
}

void BM_ConflictCardDiff(benchmark::State& s) {
  const SyncConflict conflict = longConflict();
  for (auto _ : s) {
    ConflictCard card("P", "Handy", conflict, {});
    benchmark::DoNotOptimize(card.rows().size());
  }
}
BENCHMARK(BM_ConflictCardDiff)->Unit(benchmark::kMillisecond);

void BM_ConflictExpandAndPaint(benchmark::State& s) {
  ConflictCard card("P", "Handy", longConflict(), {});
  card.resize(900, card.sizeHint().height());
  QImage image(900, 1000, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : s) {
    card.setExpanded(true);
    card.resize(900, card.sizeHint().height());
    image.fill(Qt::transparent);
    card.render(&image, QPoint(), QRegion(0, 0, 900, 1000));
    s.PauseTiming();
    card.setExpanded(false);
    s.ResumeTiming();
  }
  s.counters["rows"] = double(card.rows().size());
}
BENCHMARK(BM_ConflictExpandAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
