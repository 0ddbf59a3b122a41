#pragma once

#include <QByteArray>
#include <QString>

namespace testing_support {

// A phone's connection without any HTTP library: plain blocking sockets on 127.0.0.1, so
// a test decides every byte, every packet and when the sending side ends. While it waits
// it keeps the calling thread's Qt events flowing, so a server that answers through the
// main thread is served meanwhile.
class RawClient {
 public:
  RawClient() = default;
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // False when the connection is refused. `from` is the source address (any of 127.0.0.0/8),
  // so that one test can be several hosts.
  bool connectTo(quint16 port, const char* from = "127.0.0.1");
  // One send call per call, with TCP_NODELAY: small writes leave as packets of their own.
  bool send(const QByteArray& bytes);
  // Ends the sending side (half-close); the answer can still be read.
  void endSending();
  void close();
  // The server has closed (or reset) the connection by now; unread data does not count.
  bool closedByPeer() const;
  // Everything until the server closes or `timeoutMs` passes; `closed` tells which.
  QByteArray readUntilClosed(int timeoutMs, bool* closed = nullptr);

 private:
  int m_fd = -1;
};

// A request sent whole on a fresh connection, the answer read until the server closes.
QByteArray exchange(quint16 port, const QByteArray& request, int timeoutMs = 20000);

// The status code of a raw answer, 0 when there is none.
int statusOf(const QByteArray& answer);
// The body of a raw answer (after the blank line).
QByteArray bodyOf(const QByteArray& answer);

}  // namespace testing_support
