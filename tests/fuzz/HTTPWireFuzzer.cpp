// libFuzzer target of the sync server's request parser: whatever a peer sends must give a
// verdict without a crash, and a complete request never claims bytes it was not given.
#include <cstdint>
#include <cstdlib>

#include "core/sync/HTTPWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray buffer =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  const HTTPParseResult r = HTTPWire::parse(buffer);
  switch (r.kind) {
    case HTTPParseResult::Kind::complete:
      if (r.consumed > buffer.size() || r.request.body.size() > HTTPWire::maxBodyBytes) abort();
      (void)r.request.bearerToken();
      break;
    case HTTPParseResult::Kind::failure:
      if (HTTPResponse::error(r.status, r.message).serialized().isEmpty()) abort();
      break;
    case HTTPParseResult::Kind::needMore:
      if (buffer.size() > HTTPWire::maxHeaderBytes && !buffer.contains("\r\n\r\n")) abort();
      break;
  }
  (void)HTTPWire::splitTarget(QString::fromUtf8(buffer));
  return 0;
}
