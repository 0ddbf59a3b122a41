// The sync server end to end on 127.0.0.1: a hello round trip answered through the main
// thread, the way the coordinator answers (target: median under 1 ms), and the memory of
// 200 phones connected at once (target: under 64 MB above idle).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <thread>
#include <vector>

#include "platform/SyncServer.h"

namespace {

int connectTo(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Resident memory of this process in KiB.
long rssKiB() {
  QFile status("/proc/self/status");
  status.open(QIODevice::ReadOnly);
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return 0;
}

// A server whose answers come back through the main thread, as the coordinator's do.
struct Running {
  SyncServer server{[](const HTTPRequest&, SyncServer::Reply reply) {
    QMetaObject::invokeMethod(qApp, [reply] {
      reply(HTTPResponse::json(200,
                               R"({"protocol":1,"deviceId":"D","deviceName":"N","vaultId":"V"})"));
    });
  }};
  quint16 port = 0;
  Running() {
    server.onStateChange = [this](const SyncServer::StateChange& c) {
      if (c.kind == SyncServer::StateChange::Kind::listening) port = c.port;
    };
    server.start(0, "Bench");
    while (port == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

void BM_HelloRoundTrip(benchmark::State& state) {
  Running running;
  const QByteArray request = "GET /v1/hello HTTP/1.1\r\n\r\n";
  for (auto _ : state) {
    const int fd = connectTo(running.port);
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    char chunk[4096];
    for (;;) {
      QCoreApplication::processEvents();
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) continue;
      if (::recv(fd, chunk, sizeof chunk, 0) <= 0) break;
    }
    ::close(fd);
  }
}
BENCHMARK(BM_HelloRoundTrip)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_MemoryOf200Clients(benchmark::State& state) {
  Running running;
  for (auto _ : state) {
    const long idle = rssKiB();
    std::vector<int> fds;
    for (int i = 0; i < 200; ++i) {
      const int fd = connectTo(running.port);
      // Half a request each: every session holds a buffer and waits.
      const QByteArray head = "PUT /v1/note HTTP/1.1\r\nContent-Length: 65536\r\n\r\n";
      ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
      fds.push_back(fd);
    }
    QElapsedTimer settle;
    settle.start();
    while (running.server.openSessions() < SyncServer::maxSessions && settle.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    state.counters["MB_above_idle"] = double(rssKiB() - idle) / 1024.0;
    state.counters["sessions"] = running.server.openSessions();
    for (int fd : fds) ::close(fd);
  }
}
BENCHMARK(BM_MemoryOf200Clients)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
