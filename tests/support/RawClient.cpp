/*
 * Speaks raw TCP to a server on the loopback network so that tests control the bytes and the
 * timing. One descriptor carries a connection from connectTo through send and endSending to
 * readUntilClosed, and -1 stands for no connection. The free functions build on this: exchange
 * does one whole round trip, while statusOf and bodyOf cut up the bytes it returns.
 */
#include "tests/support/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>

namespace testing_support {

RawClient::~RawClient() { close(); }

bool RawClient::connectTo(quint16 port, const char* from) {
  close();
  m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  if (::inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
      (ntohl(source.sin_addr.s_addr) >> 24) != 127 ||
      ::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
    close();
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close();
    return false;
  }
  return true;
}

bool RawClient::send(const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    // A send may take only part of the bytes, so the loop resumes at `done`. MSG_NOSIGNAL turns a
    // closed peer into an error return; a SIGPIPE would by default end the test program.
    const ssize_t n =
        ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

void RawClient::endSending() { ::shutdown(m_fd, SHUT_WR); }

void RawClient::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool RawClient::closedByPeer() const {
  if (m_fd < 0) return true;
  pollfd p{m_fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char byte;
  // Peeking leaves the byte queued for readUntilClosed. Zero is the peer's orderly end, whereas
  // EAGAIN and EINTR say nothing about it.
  const ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

QByteArray RawClient::readUntilClosed(int timeoutMs, bool* closed) {
  QByteArray out;
  QElapsedTimer clock;
  clock.start();
  // Only the application's own thread pumps events, in short turns with the poll; another thread
  // just polls, 50 ms at a time.
  const bool pump = QCoreApplication::instance() &&
                    QThread::currentThread() == QCoreApplication::instance()->thread();
  if (closed) *closed = false;
  while (clock.elapsed() < timeoutMs) {
    if (pump) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, pump ? 5 : 50) <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      out.append(chunk, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (closed) *closed = true;  // the end, or a reset
    break;
  }
  return out;
}

QByteArray exchange(quint16 port, const QByteArray& request, int timeoutMs) {
  RawClient client;
  if (!client.connectTo(port)) return {};
  client.send(request);
  return client.readUntilClosed(timeoutMs);
}

int statusOf(const QByteArray& answer) {
  if (!answer.startsWith("HTTP/1.1 ")) return 0;
  // The prefix is nine characters long, so "HTTP/1.1 404 Not Found" gives 404.
  return answer.mid(9, 3).toInt();
}

QByteArray bodyOf(const QByteArray& answer) {
  const qsizetype at = answer.indexOf("\r\n\r\n");
  return at < 0 ? QByteArray() : answer.mid(at + 4);
}

}  // namespace testing_support
