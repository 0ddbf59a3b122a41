/*
 * Checks which IPv4 addresses are picked from a list of network interfaces, first made-up ones,
 * then the machine's own.
 */
#include <gtest/gtest.h>

#include "platform/NetworkAddresses.h"
#include "tests/support/TestSupport.h"

TEST(NetworkAddresses, ListsUpIPv4InterfacesByNameWithoutLoopbackOrBridges) {
  using I = NetworkAddresses::Interface;
  // The wireless interface comes first here but last in the result, which is sorted by interface
  // name. Within enp3s0 the address order stays and the IPv6 address drops out; eth1 is left out
  // because it is down.
  const QList<I> interfaces{
      {"wlp2s0", true, false, {QHostAddress("192.168.1.20")}},
      {"lo", true, true, {QHostAddress("127.0.0.1")}},
      {"enp3s0",
       true,
       false,
       {QHostAddress("10.0.0.5"), QHostAddress("fe80::1"), QHostAddress("10.0.0.6")}},
      {"docker0", true, false, {QHostAddress("172.17.0.1")}},
      {"veth12ab", true, false, {QHostAddress("172.18.0.1")}},
      {"br-5f3a", true, false, {QHostAddress("172.19.0.1")}},
      {"virbr0", true, false, {QHostAddress("192.168.122.1")}},
      {"eth1", false, false, {QHostAddress("10.1.1.1")}},
  };
  EXPECT_EQ(NetworkAddresses::select(interfaces),
            QStringList({"10.0.0.5", "10.0.0.6", "192.168.1.20"}));
  EXPECT_EQ(NetworkAddresses::select({}), QStringList());
  for (const QString& address : NetworkAddresses::local()) {
    EXPECT_FALSE(address.startsWith("127.")) << address.toStdString();
  }
}
