#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The pairing URI a phone reads from a QR code: "tamblo://pair?v=1&c=…&p=…&n=…&h=…" with
// the code, the server's port, this computer's name (percent-encoded) and its local
// addresses. The reader states the grammar in full; this program only writes.
namespace SyncPairQR {

inline const QString scheme = QStringLiteral("tamblo");

struct Payload {
  QString code;
  qint64 port = 0;
  QString name;
  QStringList hosts;
  bool operator==(const Payload&) const = default;
};

QString encode(const Payload& payload);
// Nothing unless the version is 1 and code, port and at least one host are there.
std::optional<Payload> decode(const QString& uri);

}  // namespace SyncPairQR
