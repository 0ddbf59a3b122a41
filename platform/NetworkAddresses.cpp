/*
 * local copies the system's interfaces into plain structs, and select applies all the filtering
 * and ordering, so the rules depend on nothing but the list passed in.
 */
#include "platform/NetworkAddresses.h"

#include <QNetworkInterface>
#include <algorithm>

namespace NetworkAddresses {

QStringList select(const QList<Interface>& interfaces) {
  // Matched as prefixes: "br-" drops a name like "br-1a2b" but keeps "br0".
  static const QStringList virtualPrefixes{QStringLiteral("docker"), QStringLiteral("veth"),
                                           QStringLiteral("br-"), QStringLiteral("virbr")};
  QList<std::pair<QString, QString>> pairs;
  for (const Interface& i : interfaces) {
    if (!i.up || i.loopback) continue;
    const bool isVirtual = std::any_of(virtualPrefixes.begin(), virtualPrefixes.end(),
                                       [&](const QString& p) { return i.name.startsWith(p); });
    if (isVirtual) continue;
    for (const QHostAddress& address : i.addresses) {
      // IPv6 addresses are passed over, so an interface with nothing else adds no entry.
      if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback()) continue;
      pairs.append({i.name, address.toString()});
    }
  }
  // Names compare as text, so "eth10" comes before "eth2". The sort must be stable to keep the
  // order of several addresses on one interface.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList out;
  for (const auto& pair : pairs) out.append(pair.second);
  return out;
}

QStringList local() {
  QList<Interface> interfaces;
  for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
    Interface i;
    i.name = ni.name();
    i.up = ni.flags().testFlag(QNetworkInterface::IsUp);
    i.loopback = ni.flags().testFlag(QNetworkInterface::IsLoopBack);
    for (const QNetworkAddressEntry& entry : ni.addressEntries()) i.addresses.append(entry.ip());
    interfaces.append(i);
  }
  return select(interfaces);
}

}  // namespace NetworkAddresses
