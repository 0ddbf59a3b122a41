/*
 * Turns received bytes into HTTP requests and responses into bytes. Parsing keeps no state: the
 * caller passes everything gathered so far, from the first byte of a request, and calls again with
 * a longer buffer while more is needed. Otherwise the result is a failure with a status and a
 * German message, or a request with the number of bytes it took up. JSON and error responses are
 * built through one common function and get their length and connection headers only when written
 * out.
 */
#include "core/sync/HTTPWire.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <limits>

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Spaces and tabs only; line breaks and other white space stay.
QString trimBlanks(QStringView s) {
  qsizetype from = 0, to = s.size();
  while (from < to && isBlank(s[from])) ++from;
  while (to > from && isBlank(s[to - 1])) --to;
  return s.mid(from, to - from).toString();
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  // The conversion to QString does the decoding, so it must come before hasError() is asked. The
  // flag set above keeps a leading byte order mark as U+FEFF.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// An optional sign and one or more digits within the signed 64-bit range.
std::optional<qint64> decimal(QStringView s) {
  if (s.isEmpty()) return std::nullopt;
  bool negative = false;
  qsizetype i = 0;
  if (s[0] == u'+' || s[0] == u'-') {
    negative = s[0] == u'-';
    i = 1;
  }
  if (i == s.size()) return std::nullopt;
  // Accumulate as a negative number so that the smallest value fits as well.
  qint64 value = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c - u'0';
    // Tests whether the next step still fits, before taking it. The division rounds toward zero:
    // for -922337203685477580 a next digit 8 passes and gives exactly the smallest value, while a
    // 9 is refused.
    if (value < (std::numeric_limits<qint64>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The smallest value has no positive counterpart, so 9223372036854775808 without a minus is
    // out of range.
    if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "+" becomes a space, then percent escapes are decoded as UTF-8; when that fails the
// piece is used exactly as received.
QString decodePiece(const QString& piece) {
  QString spaced = piece;
  // Done before the escapes are decoded, so that "%2B" still yields a real plus sign.
  spaced.replace(u'+', u' ');
  const QByteArray in = spaced.toUtf8();
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.append(in[i]);
      continue;
    }
    // An escape needs two more bytes. A cut-off one such as "%4" gives back the whole piece, its
    // plus signs included.
    if (i + 2 >= in.size()) return piece;
    const int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return piece;
    out.append(char(hi * 16 + lo));
    i += 2;
  }
  // Decoded only once all bytes are together, since one character may span several escapes:
  // "%C3%A4" is the two bytes of "ä".
  return strictUtf8(out).value_or(piece);
}

}  // namespace

std::optional<QString> HTTPRequest::bearerToken() const {
  // The lookup is by lower-case name, the form in which parse() stores headers.
  const auto it = headers.constFind(QStringLiteral("authorization"));
  if (it == headers.constEnd()) return std::nullopt;
  if (!it->toLower().startsWith(QLatin1String("bearer "))) return std::nullopt;
  // Cut from the value as received, not the lowered copy, so the token keeps its letter case; 7 is
  // the length of "bearer ".
  QString token = trimBlanks(QStringView(*it).mid(7));
  if (token.isEmpty()) return std::nullopt;
  return token;
}

HTTPResponse HTTPResponse::json(int status, QByteArray body) {
  HTTPResponse r;
  r.status = status;
  r.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
  r.body = std::move(body);
  return r;
}

HTTPResponse HTTPResponse::encodedJson(int status, QByteArray body) {
  // An empty body stands for failed encoding and replaces the requested status with 500.
  if (body.isEmpty()) return error(500, QStringLiteral("Antwort nicht kodierbar"));
  return json(status, std::move(body));
}

HTTPResponse HTTPResponse::error(int status, const QString& message) {
  QJsonObject object{{QStringLiteral("error"), message}};
  QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  if (body.isEmpty()) body = QByteArrayLiteral("{\"error\":\"unbekannt\"}");
  // Goes to json() directly; encodedJson() itself calls this function.
  return json(status, body);
}

QByteArray HTTPResponse::serialized() const {
  QByteArray out;
  out.reserve(body.size() + 160);
  out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status).toUtf8() + "\r\n";
  QMap<QString, QString> all = headers;
  // Replaces a "Content-Length" already set, so the number matches the body written below.
  // "Connection", by contrast, keeps the value it was given.
  all.insert(QStringLiteral("Content-Length"), QString::number(body.size()));
  if (!all.contains(QStringLiteral("Connection"))) {
    all.insert(QStringLiteral("Connection"), QStringLiteral("close"));
  }
  // QMap orders by UTF-16 units, which is code-point order for the ASCII names used here.
  for (auto it = all.cbegin(); it != all.cend(); ++it) {
    out += it.key().toUtf8() + ": " + it.value().toUtf8() + "\r\n";
  }
  out += "\r\n";
  out += body;
  return out;
}

QString HTTPResponse::reason(int status) {
  switch (status) {
    case 200:
      return QStringLiteral("OK");
    case 400:
      return QStringLiteral("Bad Request");
    case 401:
      return QStringLiteral("Unauthorized");
    case 403:
      return QStringLiteral("Forbidden");
    case 404:
      return QStringLiteral("Not Found");
    case 405:
      return QStringLiteral("Method Not Allowed");
    case 409:
      return QStringLiteral("Conflict");
    case 411:
      return QStringLiteral("Length Required");
    case 413:
      return QStringLiteral("Payload Too Large");
    case 429:
      return QStringLiteral("Too Many Requests");
    case 431:
      return QStringLiteral("Request Header Fields Too Large");
    case 500:
      return QStringLiteral("Internal Server Error");
    case 501:
      return QStringLiteral("Not Implemented");
    default:
      return QStringLiteral("Status");
  }
}

// `consumed` counts from the start of the buffer to the end of the body, so bytes after it can
// belong to the next request.
HTTPParseResult HTTPParseResult::complete(HTTPRequest request, qint64 consumed) {
  HTTPParseResult r;
  r.kind = Kind::complete;
  r.request = std::move(request);
  r.consumed = consumed;
  return r;
}

HTTPParseResult HTTPParseResult::failure(int status, QString message) {
  HTTPParseResult r;
  r.kind = Kind::failure;
  r.status = status;
  r.message = std::move(message);
  return r;
}

namespace HTTPWire {

// The end is exclusive: a four-byte needle found at 20 gives 20 and 24.
std::optional<std::pair<qsizetype, qsizetype>> range(const QByteArray& needle,
                                                     const QByteArray& haystack) {
  if (needle.isEmpty() || needle.size() > haystack.size()) return std::nullopt;
  const qsizetype at = haystack.indexOf(needle);
  if (at < 0) return std::nullopt;
  return std::pair{at, at + needle.size()};
}

std::pair<QString, QHash<QString, QString>> splitTarget(const QString& target) {
  const qsizetype mark = target.indexOf(u'?');
  // Splitting comes before decoding, here and at "&" and "=", so an escaped "%3F", "%26" or "%3D"
  // is plain text and separates nothing.
  if (mark < 0) return {decodePiece(target), {}};
  QHash<QString, QString> query;
  const QString rest = target.mid(mark + 1);
  for (const QString& piece : rest.split(u'&', Qt::SkipEmptyParts)) {
    const qsizetype eq = piece.indexOf(u'=');
    // For "/a?x=1&y&=3" the query holds x as "1" and y as empty; "=3" has no key and is dropped.
    // When a key repeats, the last value stays.
    if (eq == 0) continue;
    const QString key = eq < 0 ? piece : piece.left(eq);
    const QString value = eq < 0 ? QString() : piece.mid(eq + 1);
    query.insert(decodePiece(key), decodePiece(value));
  }
  return {decodePiece(target.left(mark)), query};
}

HTTPParseResult parse(const QByteArray& buffer) {
  static const QByteArray blankLine = QByteArrayLiteral("\r\n\r\n");
  const auto end = range(blankLine, buffer);
  if (!end) {
    // A buffer of exactly the limit still waits for the blank line; one byte more fails.
    if (buffer.size() <= maxHeaderBytes) return HTTPParseResult::needMore();
    return HTTPParseResult::failure(431, QStringLiteral("Header zu groß"));
  }
  const qsizetype bodyStart = end->second;
  // Only the header has to be UTF-8; the body is passed on as raw bytes.
  const auto headerText = strictUtf8(buffer.left(end->first));
  if (!headerText) return HTTPParseResult::failure(400, QStringLiteral("Header nicht UTF-8"));

  const QStringList lines = headerText->split(QStringLiteral("\r\n"));
  const QStringList requestLine = lines.first().split(u' ');
  // Empty parts count, so two spaces in a row make four parts and are refused.
  if (requestLine.size() != 3 || !requestLine[2].startsWith(QLatin1String("HTTP/"))) {
    return HTTPParseResult::failure(400, QStringLiteral("Ungültige Request-Line"));
  }
  HTTPRequest request;
  request.method = requestLine[0].toUpper();
  std::tie(request.path, request.query) = splitTarget(requestLine[1]);

  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.isEmpty()) continue;
    // The first colon separates, so "Host: a:8080" keeps "a:8080" as its value.
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) return HTTPParseResult::failure(400, QStringLiteral("Ungültige Header-Zeile"));
    request.headers.insert(trimBlanks(line.left(colon).toLower()),
                           trimBlanks(QStringView(line).mid(colon + 1)));
  }
  // The body's length is taken from Content-Length alone, so a body framed any other way can't be
  // read.
  if (request.headers.contains(QStringLiteral("transfer-encoding"))) {
    return HTTPParseResult::failure(501, QStringLiteral("Transfer-Encoding nicht unterstützt"));
  }

  // A missing header reads as empty text, which is no number; missing and malformed lengths
  // therefore look the same below.
  const auto declared = decimal(request.headers.value(QStringLiteral("content-length")));
  qint64 length = 0;
  if (request.method == QLatin1String("POST") || request.method == QLatin1String("PUT")) {
    if (!declared) return HTTPParseResult::failure(411, QStringLiteral("Content-Length fehlt"));
    if (*declared < 0) {
      return HTTPParseResult::failure(400, QStringLiteral("Content-Length ungültig"));
    }
    length = *declared;
  } else {
    // Other methods need no length, and an unreadable or negative one counts as 0. A positive one
    // is still waited for and consumed.
    length = declared ? std::max<qint64>(*declared, 0) : 0;
  }
  // Tested before waiting for the body, so one declared too large is refused as soon as the header
  // is complete.
  if (length > maxBodyBytes) return HTTPParseResult::failure(413, QStringLiteral("Body zu groß"));
  if (buffer.size() - bodyStart < length) return HTTPParseResult::needMore();
  request.body = buffer.mid(bodyStart, length);
  // With a body starting at 40 and a length of 5, 45 bytes are consumed; a buffer of 50 leaves 5
  // to the caller.
  return HTTPParseResult::complete(std::move(request), bodyStart + length);
}

}  // namespace HTTPWire
