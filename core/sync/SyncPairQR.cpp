/*
 * Writes and reads the pairing URI as `key=value` pieces joined by "&". `encode` escapes only the
 * name; code, port and hosts go in as they are, and `decode` accordingly unescapes only the name.
 * Reading collects the pieces in a hash first, so their order does not matter, and then checks
 * version, code, port and hosts.
 */
#include "core/sync/SyncPairQR.h"

#include <QHash>
#include <QStringDecoder>
#include <limits>

namespace SyncPairQR {
namespace {

const QString kPrefix = QStringLiteral("tamblo://pair?");

QString percentEncode(const QString& name) {
  QString out;
  // Escapes go byte by byte over the UTF-8 form: "ä" becomes %C3%A4, and "&" becomes %26 and
  // cannot split the query.
  for (const char c : name.toUtf8()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_';
    if (plain) {
      out += QLatin1Char(c);
    } else {
      // Only the `%1` in `%%1` is the placeholder; the first percent sign stays.
      out += QStringLiteral("%%1").arg(uint(quint8(c)), 2, 16, QLatin1Char('0')).toUpper();
    }
  }
  return out;
}

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Every "%" must start an escape and the bytes must be UTF-8; else the empty text.
QString percentDecode(const QString& text) {
  QByteArray bytes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      bytes += QString(text[i]).toUtf8();
      continue;
    }
    // Two characters must follow: in "%4" `i + 2` equals the size, and the result is empty.
    if (i + 2 >= text.size()) return {};
    const int hi = hexValue(text[i + 1].unicode()), lo = hexValue(text[i + 2].unicode());
    if (hi < 0 || lo < 0) return {};
    bytes += char(hi * 16 + lo);
    i += 2;
  }
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  // Assigning to a `QString` runs the conversion; `hasError` tells nothing before that.
  QString out = decoder.decode(bytes);
  return decoder.hasError() ? QString() : out;
}

std::optional<qint64> decimal(const QString& s) {
  bool ok = false;
  if (s.isEmpty()) return std::nullopt;
  qsizetype i = (s[0] == u'+' || s[0] == u'-') ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  for (qsizetype j = i; j < s.size(); ++j) {
    if (s[j] < u'0' || s[j] > u'9') return std::nullopt;
  }
  // toLongLong rejects overflow; it also accepts the signs checked above.
  const qint64 value = s.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

QString encode(const Payload& payload) {
  return kPrefix + QStringLiteral("v=1&c=") + payload.code + QStringLiteral("&p=") +
         QString::number(payload.port) + QStringLiteral("&n=") + percentEncode(payload.name) +
         QStringLiteral("&h=") + payload.hosts.join(u',');
}

std::optional<Payload> decode(const QString& uri) {
  if (!uri.startsWith(kPrefix)) return std::nullopt;
  QHash<QString, QString> params;
  for (const QString& piece : uri.mid(kPrefix.size()).split(u'&', Qt::SkipEmptyParts)) {
    // Leading "=" signs are dropped; the first "=" after the key ends it.
    qsizetype start = 0;
    while (start < piece.size() && piece[start] == u'=') ++start;
    // For "==p=80" `start` is 2 and `eq` is 3, giving key "p" and value "80".
    const qsizetype eq = piece.indexOf(u'=', start);
    if (eq < 0) continue;
    const QString key = piece.mid(start, eq - start);
    const QString value = piece.mid(eq + 1);
    // An empty value counts as missing and does not replace an earlier one.
    if (key.isEmpty() || value.isEmpty()) continue;
    params.insert(key, value);
  }
  if (params.value(QStringLiteral("v")) != QLatin1String("1")) return std::nullopt;
  const QString code = params.value(QStringLiteral("c"));
  if (code.isEmpty()) return std::nullopt;
  const auto port = decimal(params.value(QStringLiteral("p")));
  if (!port) return std::nullopt;
  const QStringList hosts = params.value(QStringLiteral("h")).split(u',', Qt::SkipEmptyParts);
  if (hosts.isEmpty()) return std::nullopt;
  const auto name = params.constFind(QStringLiteral("n"));
  // A name that is missing or cannot be decoded becomes empty; it does not reject the payload.
  return Payload{code, *port, name == params.constEnd() ? QString() : percentDecode(*name), hosts};
}

}  // namespace SyncPairQR
