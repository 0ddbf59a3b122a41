#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>

// The small HTTP/1.1 subset the phone sync speaks: one request per connection, bodies
// framed by "Content-Length" only, every answer closes the connection. Pure operations on
// values; the server owns the sockets and passes the whole buffer received so far.

struct HTTPRequest {
  QString method;                   // upper case
  QString path;                     // decoded, without the query
  QHash<QString, QString> query;    // decoded; a repeated key keeps its last value
  QHash<QString, QString> headers;  // names lower case; names and values trimmed
  QByteArray body;                  // exactly "Content-Length" bytes
  bool operator==(const HTTPRequest&) const = default;

  // The token of an "authorization: bearer …" header (scheme word in any case).
  std::optional<QString> bearerToken() const;
};

struct HTTPResponse {
  int status = 200;
  QMap<QString, QString> headers;  // as the builder spells them; serialising adds two
  QByteArray body;
  bool operator==(const HTTPResponse&) const = default;

  // "Content-Type: application/json" around bytes that already are JSON.
  static HTTPResponse json(int status, QByteArray body);
  // An encoder's JSON; its empty result (the encoder failed) is a 500 "Antwort nicht kodierbar".
  static HTTPResponse encodedJson(int status, QByteArray body);
  // The JSON object {"error": message}.
  static HTTPResponse error(int status, const QString& message);
  // Status line, headers sorted by name with "Content-Length" and "Connection", body.
  QByteArray serialized() const;
  static QString reason(int status);
};

struct HTTPParseResult {
  enum class Kind { complete, failure, needMore };
  Kind kind = Kind::needMore;
  HTTPRequest request;  // complete only
  qint64 consumed = 0;  // complete only: bytes of the buffer the request occupies
  int status = 0;       // failure only
  QString message;      // failure only, German
  bool operator==(const HTTPParseResult&) const = default;

  static HTTPParseResult complete(HTTPRequest request, qint64 consumed);
  static HTTPParseResult failure(int status, QString message);
  static HTTPParseResult needMore() { return {}; }
};

namespace HTTPWire {

inline constexpr qsizetype maxHeaderBytes = 16384;
inline constexpr qint64 maxBodyBytes = 4194304;

// Keeps nothing between calls: the caller passes everything received so far.
HTTPParseResult parse(const QByteArray& buffer);

// The decoded path and query of a request target; "+" is a space in both.
std::pair<QString, QHash<QString, QString>> splitTarget(const QString& target);

// The half-open range of the first occurrence of `needle`; nothing for an empty needle.
std::optional<std::pair<qsizetype, qsizetype>> range(const QByteArray& needle,
                                                     const QByteArray& haystack);

}  // namespace HTTPWire
