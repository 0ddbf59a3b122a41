/*
 * Tests the HTTP layer of the sync code on byte buffers, without a socket. Requests go through
 * HTTPWire::parse, which reports a complete request with the bytes it used up, a failure with
 * status and message, or that more input is needed; verdict turns this into one line for table
 * comparison. Further tests cover the bearer token, the splitting of targets, byte search and the
 * writing of responses. The last one feeds the parser cut, damaged and random input.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/sync/HTTPWire.h"
#include "tests/support/TestSupport.h"

namespace {

// "complete <METHOD> <path> body=<n> consumed=<n>", "failure <status> <message>" or "needMore".
QString verdict(const QByteArray& buffer) {
  const HTTPParseResult r = HTTPWire::parse(buffer);
  switch (r.kind) {
    case HTTPParseResult::Kind::complete:
      return QStringLiteral("complete %1 %2 body=%3 consumed=%4")
          .arg(r.request.method, r.request.path)
          .arg(r.request.body.size())
          .arg(r.consumed);
    case HTTPParseResult::Kind::failure:
      return QStringLiteral("failure %1 %2").arg(r.status).arg(r.message);
    case HTTPParseResult::Kind::needMore:
      return QStringLiteral("needMore");
  }
  // Reached only if kind holds none of the three values; the empty string matches no expected
  // verdict.
  return {};
}

// The size must be at least 27, the length of the fixed start. For 16385 the value is filled with
// 16358 letters, and as no line end follows, the header stays unfinished.
QByteArray withoutBlankLine(qsizetype size) {
  QByteArray b = "GET /v1/hello HTTP/1.1\r\nX: ";
  b += QByteArray(size - b.size(), 'a');
  return b;
}

}  // namespace

TEST(HTTPWire, ParsesOrRejectsATableOfRequests) {
  // Longer than 16384 bytes but ended by a blank line: the header limit applies only while that
  // line has not been found, so this request parses.
  const QByteArray bigHeader =
      "GET /v1/hello HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n";
  const QByteArray fullBody(HTTPWire::maxBodyBytes, 'x');
  struct Case {
    QByteArray buffer;
    QString expected;
  };
  // The consumed count covers header, blank line and body: PUT with length +3 takes 39 + 3 = 42
  // bytes and leaves "def". A second request in the buffer likewise stays unread. GET treats a
  // negative length as no body, whereas PUT fails with 400 for it, and with 411 for a length that
  // is missing, empty, not a number or too many digits long. A length over 4194304 gives 413
  // before any of the body has arrived.
  const QList<Case> cases{
      {"", "needMore"},
      {"GET /v1/hello HTTP/1.1\r\n", "needMore"},
      {withoutBlankLine(16384), "needMore"},
      {withoutBlankLine(16385), "failure 431 Header zu groß"},
      {bigHeader,
       QStringLiteral("complete GET /v1/hello body=0 consumed=%1").arg(bigHeader.size())},
      {"\r\n\r\n", "failure 400 Ungültige Request-Line"},
      {"GET  /v1/hello HTTP/1.1\r\n\r\n", "failure 400 Ungültige Request-Line"},
      {"GET /v1/hello\r\n\r\n", "failure 400 Ungültige Request-Line"},
      {"GET /v1/hello FTP/1.1\r\n\r\n", "failure 400 Ungültige Request-Line"},
      {"get /v1/hello HTTP/2\r\n\r\n", "complete GET /v1/hello body=0 consumed=24"},
      {"GET /x HTTP/1.1\r\n\xff\xfe: a\r\n\r\n", "failure 400 Header nicht UTF-8"},
      {"GET /x HTTP/1.1\r\nno colon\r\n\r\n", "failure 400 Ungültige Header-Zeile"},
      {"GET /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       "failure 501 Transfer-Encoding nicht unterstützt"},
      {"PUT /x HTTP/1.1\r\ntransfer-encoding: identity\r\nContent-Length: 1\r\n\r\nx",
       "failure 501 Transfer-Encoding nicht unterstützt"},
      {"GET /x HTTP/1.1\r\n\r\nGET /y HTTP/1.1\r\n\r\n", "complete GET /x body=0 consumed=19"},
      {"GET /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc", "needMore"},
      {"GET /x HTTP/1.1\r\nContent-Length: -5\r\n\r\nabc", "complete GET /x body=0 consumed=39"},
      {"GET /x HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n", "failure 413 Body zu groß"},
      {"PUT /x HTTP/1.1\r\n\r\n", "failure 411 Content-Length fehlt"},
      {"PUT /x HTTP/1.1\r\nContent-Length: abc\r\n\r\n", "failure 411 Content-Length fehlt"},
      {"POST /x HTTP/1.1\r\nContent-Length: \r\n\r\n", "failure 411 Content-Length fehlt"},
      {"PUT /x HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
       "failure 411 Content-Length fehlt"},
      {"PUT /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "failure 400 Content-Length ungültig"},
      {"PUT /x HTTP/1.1\r\nContent-Length: +3\r\n\r\nabcdef", "complete PUT /x body=3 consumed=42"},
      {"PUT /x HTTP/1.1\r\nContent-Length: 4194304\r\n\r\n" + fullBody,
       "complete PUT /x body=4194304 consumed=4194348"},
      {"PUT /x HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n", "failure 413 Body zu groß"},
  };
  for (const Case& c : cases) {
    // Cut to 80 bytes, or the row with the full body would print four megabytes on failure.
    EXPECT_EQ(verdict(c.buffer), c.expected) << c.buffer.left(80).toStdString();
  }
}

TEST(HTTPWire, HeadersAreLowerCasedTrimmedAndTheLastRepeatWins) {
  // A header line is split at its first colon. Blanks around name and value go, but the one inside
  // the token stays, so the result is "tok en".
  const auto r = HTTPWire::parse(
      "GET /v1/hello HTTP/1.1\r\nX-Name : a:b \r\nx-name: second\r\n"
      "Authorization:   Bearer  tok en \t\r\nHost:\th\r\n\r\n");
  ASSERT_EQ(r.kind, HTTPParseResult::Kind::complete);
  EXPECT_EQ(r.request.headers.value("x-name"), "second");
  EXPECT_EQ(r.request.headers.value("host"), "h");
  EXPECT_EQ(r.request.bearerToken(), "tok en");

  // Parsed on its own, because the repeated header above hides the first value.
  const auto first = HTTPWire::parse("GET / HTTP/1.1\r\nX-Name : a:b \r\n\r\n");
  EXPECT_EQ(first.request.headers.value("x-name"), "a:b");
}

TEST(HTTPWire, BearerTokenNeedsTheSchemeWordAndASpace) {
  const QList<std::pair<QString, std::optional<QString>>> cases{
      {"bearer  abc", "abc"},      {"BEARER abc", "abc"},       {"Bearer", std::nullopt},
      {"Basic abc", std::nullopt}, {"Bearerabc", std::nullopt},
  };
  for (const auto& [value, token] : cases) {
    HTTPRequest request;
    // The key is in lower case because parse stores names that way and bearerToken looks the
    // header up in that form.
    request.headers.insert("authorization", value);
    EXPECT_EQ(request.bearerToken(), token) << value.toStdString();
  }
  EXPECT_EQ(HTTPRequest{}.bearerToken(), std::nullopt);
}

TEST(HTTPWire, SplitsAndDecodesTargets) {
  auto [path, query] = HTTPWire::splitTarget("/v1/note?id=sub%2Fprojekt%2FA+B");
  EXPECT_EQ(path, "/v1/note");
  EXPECT_EQ(query.value("id"), "sub/projekt/A B");

  // The query is cut at each "&", then each piece at its first "=". The empty piece and "=x",
  // which has no name, are dropped, b gets an empty value, and the second a replaces the first.
  // That leaves a, b, c, d and e.
  std::tie(path, query) = HTTPWire::splitTarget("/a+b?a=1&&b&=x&a=2&c=1=2&d=50%+x&e=%C3%BC");
  EXPECT_EQ(path, "/a b");
  EXPECT_EQ(query.value("a"), "2");
  EXPECT_TRUE(query.contains("b"));
  EXPECT_EQ(query.value("b"), "");
  EXPECT_FALSE(query.contains("") || query.contains("x"));
  EXPECT_EQ(query.value("c"), "1=2");
  EXPECT_EQ(query.value("d"), "50%+x");  // undecodable: kept as received, "+" included
  EXPECT_EQ(query.value("e"), QString::fromUtf8("ü"));
  EXPECT_EQ(query.size(), 5);

  // Escapes that decode to bytes that are not UTF-8 leave the piece as it came.
  EXPECT_EQ(HTTPWire::splitTarget("/x?k=%FF+").second.value("k"), "%FF+");
  EXPECT_EQ(HTTPWire::splitTarget("/only").second.size(), 0);
}

TEST(HTTPWire, RangeFindsTheFirstOccurrence) {
  using R = std::optional<std::pair<qsizetype, qsizetype>>;
  // The pair is start and end, the end not included: the first "ab" fills positions 2 and 3,
  // giving 2 and 4. An empty needle counts as not found.
  EXPECT_EQ(HTTPWire::range("ab", "xxabab"), R({2, 4}));
  EXPECT_EQ(HTTPWire::range("", "abc"), R());
  EXPECT_EQ(HTTPWire::range("abcd", "abc"), R());
  EXPECT_EQ(HTTPWire::range("zz", "abc"), R());
}

TEST(HTTPWire, SerialisesWithSortedHeadersAndTheTrueLength) {
  EXPECT_EQ(HTTPResponse::error(404, "Unbekannter Endpunkt").serialized(),
            QByteArray("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 32\r\n"
                       "Content-Type: application/json\r\n\r\n"
                       "{\"error\":\"Unbekannter Endpunkt\"}"));
  // The given length 999 gives way to the real 2, while the given Connection is kept. Sorting goes
  // by character code, so "a" comes after the capitals. 503 has no phrase of its own and gets
  // "Status".
  HTTPResponse custom{
      503, {{"Connection", "keep-alive"}, {"Content-Length", "999"}, {"a", "1"}}, "ab"};
  EXPECT_EQ(custom.serialized(),
            QByteArray("HTTP/1.1 503 Status\r\nConnection: keep-alive\r\nContent-Length: 2\r\n"
                       "a: 1\r\n\r\nab"));
  EXPECT_EQ(HTTPResponse::error(413, "Body zu groß").body,
            QString::fromUtf8("{\"error\":\"Body zu groß\"}").toUtf8());
  EXPECT_EQ(HTTPResponse::reason(431), "Request Header Fields Too Large");
  EXPECT_EQ(HTTPResponse::reason(418), "Status");
}

// Every prefix of a valid request is "need more"; random bytes and random damage to a
// valid request never crash and never claim more bytes than were given.
TEST(HTTPWire, SeededRandomInputKeepsTheParserSound) {
  // Content-Length must match the 11 body bytes, line break included; with a smaller number the
  // longest prefixes would already be complete.
  const QByteArray valid =
      "PUT /v1/note?id=a%20b HTTP/1.1\r\nAuthorization: Bearer t\r\nContent-Length: 11\r\n\r\n"
      "{\"id\":\"x\"}\n";
  for (qsizetype n = 0; n < valid.size(); ++n) {
    EXPECT_EQ(verdict(valid.left(n)), "needMore") << n;
  }
  QRandomGenerator random(20260405);
  for (int round = 0; round < 3000; ++round) {
    QByteArray buffer;
    // Even rounds damage the valid request with one to six edits, odd rounds use 0 to 399 random
    // bytes. The fixed seed makes a failing round repeatable.
    if (round % 2 == 0) {
      buffer = valid;
      const int edits = 1 + random.bounded(6);
      for (int e = 0; e < edits; ++e) {
        const qsizetype at = random.bounded(int(buffer.size()));
        switch (random.bounded(3)) {
          case 0:
            buffer[at] = char(random.bounded(256));
            break;
          case 1:
            buffer.remove(at, 1 + random.bounded(4));
            break;
          default:
            buffer.insert(at, char(random.bounded(256)));
            break;
        }
        // A removal can take the last byte, and the next edit needs at least one to index.
        if (buffer.isEmpty()) buffer = "x";
      }
    } else {
      buffer.resize(random.bounded(400));
      for (char& c : buffer) c = char(random.bounded(256));
    }
    const HTTPParseResult r = HTTPWire::parse(buffer);
    // A needMore result is accepted as it is, since damaged input can look like an unfinished
    // request.
    if (r.kind == HTTPParseResult::Kind::complete) {
      EXPECT_LE(r.consumed, buffer.size());
      EXPECT_EQ(r.request.method, r.request.method.toUpper());
    } else if (r.kind == HTTPParseResult::Kind::failure) {
      EXPECT_FALSE(r.message.isEmpty());
      EXPECT_GE(r.status, 400);
    }
  }
}
