/*
 * Runs a small HTTP server inside the test's own event loop, so code that talks to Gemini can be
 * pointed at baseUrl(). Bytes collect per connection until parse() sees a whole request; the
 * request is then recorded and answered with the current status and body, or the connection is
 * aborted when drop is set. Tests choose the reply with answer() and read requests afterwards, and
 * an event loop must be running for anything to be served.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <optional>

// A stand-in for the Gemini service on 127.0.0.1: it records each request (method, target,
// headers, body) and answers with the status and body it is given, or drops the
// connection without an answer.
class FakeGemini : public QObject {
 public:
  struct Request {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
  };

  FakeGemini() {
    // Port 0 lets the system pick a free port, so parallel test runs do not collide; baseUrl()
    // reports the one chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // One buffer for each connection, since a request may arrive in several reads. It lives on
        // the heap because the handlers outlast this loop, and the disconnected handler frees it.
        auto* buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
          delete buffer;
          socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          buffer->append(socket->readAll());
          if (auto request = parse(*buffer)) {
            buffer->clear();
            requests.append(*request);
            if (drop) {
              // Aborting can fire disconnected at once and delete the buffer, so the handler has
              // to leave without touching it again.
              socket->abort();
              return;
            }
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" +
                               "Content-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                               body;
            socket->write(reply);
            socket->disconnectFromHost();
          }
        });
      }
    });
  }

  QUrl baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
  }

  // The answer for the following requests.
  void answer(int status_, const QByteArray& body_) {
    // Also ends a previous drop; requests recorded so far are kept.
    status = status_;
    body = body_;
    drop = false;
  }
  static QByteArray candidate(const QStringList& parts) {
    QByteArray p;
    for (const QString& part : parts) {
      if (!p.isEmpty()) p += ',';
      // Lets Qt do the JSON escaping: the part is written as a one-element array, such as ["a"],
      // and cutting the first and last character leaves the quoted string "a".
      p += "{\"text\":" +
           QJsonDocument(QJsonArray{part}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "}";
    }
    return "{\"candidates\":[{\"content\":{\"parts\":[" + p + "],\"role\":\"model\"}}]}";
  }

  int status = 200;
  QByteArray body;
  bool drop = false;
  QList<Request> requests;

 private:
  // Gives nothing until the request is complete, so it can be called again after each read.
  // Without a Content-Length the body counts as empty.
  static std::optional<Request> parse(const QByteArray& data) {
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0) return std::nullopt;
    Request r;
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    // Splitting at the line feed leaves a carriage return at each line's end, which trimmed()
    // removes.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = r.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line after the headers. With headEnd 50 and a length of 10, at least 64
    // bytes must be there.
    if (data.size() < headEnd + 4 + length) return std::nullopt;
    r.body = data.mid(headEnd + 4, length);
    return r;
  }

  QTcpServer m_server;
};
