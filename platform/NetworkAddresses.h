#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// This computer's IPv4 addresses on the local network, for the pairing hint and URI:
// interfaces that are up and not loopback, without the virtual bridges of containers
// and virtual machines (docker*, veth*, br-*, virbr*).
namespace NetworkAddresses {

struct Interface {
  QString name;
  bool up = false;
  bool loopback = false;
  QList<QHostAddress> addresses;  // in the system's order
};

// Dotted-decimal texts, by interface name ascending; one interface's keep their order.
QStringList select(const QList<Interface>& interfaces);

// Read anew on every call; empty without a network.
QStringList local();

}  // namespace NetworkAddresses
