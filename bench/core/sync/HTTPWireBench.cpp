// The server parses the whole buffer again after every read: a 4 MiB note upload arriving
// in 64 KiB reads is parsed 65 times. Target: under 5 ms for the whole upload.
#include <benchmark/benchmark.h>

#include "core/sync/HTTPWire.h"

namespace {

void BM_PutOf4MiBIn64KiBReads(benchmark::State& state) {
  const QByteArray body(HTTPWire::maxBodyBytes, 'x');
  const QByteArray request = "PUT /v1/note HTTP/1.1\r\nAuthorization: Bearer " +
                             QByteArray(64, 'a') + "\r\nContent-Type: application/json\r\n" +
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                             body;
  constexpr qsizetype kRead = 65536;
  QByteArray buffer;
  buffer.reserve(request.size());
  for (auto _ : state) {
    buffer.clear();
    HTTPParseResult result;
    for (qsizetype at = 0; at < request.size(); at += kRead) {
      buffer.append(request.constData() + at, std::min(kRead, request.size() - at));
      result = HTTPWire::parse(buffer);
      if (result.kind != HTTPParseResult::Kind::needMore) break;
    }
    if (result.kind != HTTPParseResult::Kind::complete) state.SkipWithError("not complete");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * request.size());
}
BENCHMARK(BM_PutOf4MiBIn64KiBReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
