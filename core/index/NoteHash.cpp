/*
 * Files and in-memory texts share one path to a digest: hashFile reads, hash normalises and
 * digests, so both give equal results for equal notes.
 */
#include "core/index/NoteHash.h"

#include <QCryptographicHash>

#include "core/text/Files.h"
#include "core/text/Text.h"

namespace NoteHash {

QString normalize(const QString& text) {
  if (!text.contains(u'\r')) return Text::nfc(text);
  QString out = text;
  // Pairs go first: "a\r\nb" becomes "a\nb", while replacing lone "\r" first would leave two line
  // feeds.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(u'\r', u'\n');
  return Text::nfc(out);
}

QString hash(const QString& text) {
  const QByteArray digest =
      QCryptographicHash::hash(normalize(text).toUtf8(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex());
}

std::optional<QString> hashFile(const QString& path) {
  if (!Files::isFile(path)) return std::nullopt;
  const auto text = Files::readText(path);
  if (!text) return std::nullopt;
  return hash(*text);
}

}  // namespace NoteHash

bool constantTimeEquals(QStringView a, QStringView b) {
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  // Equal sizes also keep y[i] in range below.
  if (x.size() != y.size()) return false;
  // No early exit inside the loop: the time must not tell where the texts differ.
  quint8 diff = 0;
  // OR keeps every differing bit: 'a' against 'b' leaves 3, which later equal bytes cannot clear.
  for (qsizetype i = 0; i < x.size(); ++i) diff |= quint8(x[i]) ^ quint8(y[i]);
  return diff == 0;
}
