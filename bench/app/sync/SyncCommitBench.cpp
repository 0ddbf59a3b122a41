// A phone's commit at the size limit: 40 000 baselines (about 4 MiB of body) into a peer that
// already holds 40 000, as the second full round after pairing brings. Targets: the commit
// answered within 200 ms, and no turn of the event loop longer than 50 ms meanwhile (the
// window stays responsive while the worker prepares the commit).
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTimer>

#include "app/sync/SyncCoordinator.h"
#include "bench/support/BenchApp.h"
#include "core/sync/SyncDTO.h"

namespace {

constexpr int kBaselines = 40000;

QString hashOf(int n, int round) {
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::number(n * 7919 + round), QCryptographicHash::Sha256)
          .toHex());
}

QString idOf(int n) { return QStringLiteral("Projekte/Kunde %1/Notiz %2").arg(n / 50).arg(n % 50); }

QByteArray commitBody(int round) {
  SyncDTO::CommitRequest commit;
  commit.roundId = QStringLiteral("runde-%1").arg(round);
  commit.notes.reserve(kBaselines);
  for (int n = 0; n < kBaselines; ++n) commit.notes.append({idOf(n), hashOf(n, round)});
  return QJsonDocument(commit.toJson()).toJson(QJsonDocument::Compact);
}

void BM_Commit40000Baselines(benchmark::State& state) {
  bench::BenchApp app;
  AppState appState(app.stateOptions());
  SyncCoordinator::Options options;
  options.settings = app.settings.get();
  options.tokenStore = &app.secrets;
  SyncCoordinator coordinator(appState, options);
  coordinator.changeState([](SyncStateStore& s) {
    SyncPeer peer;
    peer.deviceId = QStringLiteral("P");
    for (int n = 0; n < kBaselines; ++n) peer.baselines.insert(idOf(n), hashOf(n, 0));
    s.peers.insert(peer.deviceId, peer);
  });

  int round = 0;
  double longestTurnMs = 0;
  qint64 bodyBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HTTPRequest request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/v1/commit");
    request.body = commitBody(++round);
    bodyBytes = request.body.size();
    state.ResumeTiming();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      longestTurnMs = std::max(longestTurnMs, (now - lastTurn) / 1e6);
      lastTurn = now;
    });
    ticker.start();
    std::optional<HTTPResponse> answer;
    coordinator.commit(request, QStringLiteral("P"),
                       [&](const HTTPResponse& response) { answer = response; });
    while (!answer) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The turn that applied the commit ends here.
    longestTurnMs = std::max(longestTurnMs, (clock.nsecsElapsed() - lastTurn) / 1e6);
    ticker.stop();
    if (answer->status != 200) state.SkipWithError("commit refused");
  }
  state.SetLabel("goal: under 200 ms, longest turn under 50 ms");
  state.counters["longest turn ms"] = longestTurnMs;
  state.counters["body MiB"] = double(bodyBytes) / (1024 * 1024);
  state.counters["baselines"] = double(coordinator.state().peers.value("P").baselines.size());
}
BENCHMARK(BM_Commit40000Baselines)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
