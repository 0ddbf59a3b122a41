#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "platform/SecretStore.h"

TEST(SecretStore, MemoryStoreReadsWritesAndPlaysAMissingOrFailingService) {
  MemorySecretStore s;
  EXPECT_EQ(s.read("k").status, SecretStore::Status::notFound);
  EXPECT_TRUE(s.write("k", "geheim").ok());
  EXPECT_EQ(s.read("k").secret, "geheim");
  EXPECT_TRUE(s.remove("k").ok());
  EXPECT_TRUE(s.remove("k").ok());  // removing nothing succeeds
  EXPECT_EQ(s.read("k").status, SecretStore::Status::notFound);

  s.setFailWrites(true);
  EXPECT_EQ(s.write("k", "x").status, SecretStore::Status::failed);
  EXPECT_TRUE(s.items().isEmpty());
  s.setAvailable(false);
  EXPECT_EQ(s.read("k").status, SecretStore::Status::unavailable);
}

// Without a keychain service the store must say so at once, never hang or pretend.
TEST(SecretStore, KeychainWithoutAServiceReportsUnavailable) {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && bus.interface() &&
      bus.interface()->isServiceRegistered("org.freedesktop.secrets").value()) {
    GTEST_SKIP() << "a real keychain runs here; it is left alone";
  }
  KeychainSecretStore store("TamblixTest", 5000);
  // The store's own time-out bounds each call; ctest's time-out catches a hang.
  const auto read = store.read("probe");
  const auto write = store.write("probe", "geheim");
  EXPECT_NE(read.status, SecretStore::Status::ok);
  EXPECT_NE(write.status, SecretStore::Status::ok);
  EXPECT_FALSE(write.error.contains("geheim"));
}
