/*
 * Checks how device tokens are kept in a secret store: as one item, a JSON object from device id
 * to token. Each change reads that item, alters one entry and writes the whole back, so the tests
 * look closely at what happens when reading or writing fails. The last test runs the same
 * operations through the worker, whose results come back by callback.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>

#include "app/sync/SyncKeychain.h"
#include "tests/support/TestSupport.h"

using Status = SyncKeychain::ReadStatus;

TEST(SyncKeychain, ReadsTellFoundNotFoundAndErrorApart) {
  MemorySecretStore store;
  EXPECT_EQ(SyncKeychain::read(store).status, Status::notFound);

  // The first change creates the item, and a second one for the same id replaces its token: P ends
  // with t3, while Q keeps t2.
  const auto added = SyncKeychain::change(store, "P", QString("t1"));
  EXPECT_TRUE(added.written);
  EXPECT_EQ(store.items().value(SyncKeychain::account), R"({"P":"t1"})");
  SyncKeychain::change(store, "Q", QString("t2"));
  SyncKeychain::change(store, "P", QString("t3"));
  const auto read = SyncKeychain::read(store);
  EXPECT_EQ(read.status, Status::found);
  EXPECT_EQ(read.tokens, (QHash<QString, QString>{{"P", "t3"}, {"Q", "t2"}}));

  // No value means remove. Removing the last entry leaves "{}", which still reads as found, unlike
  // a store that never had the item.
  SyncKeychain::change(store, "P", std::nullopt);
  SyncKeychain::change(store, "Q", std::nullopt);
  EXPECT_EQ(store.items().value(SyncKeychain::account), "{}");
  EXPECT_EQ(SyncKeychain::read(store).status, Status::found);

  store.setAvailable(false);
  EXPECT_EQ(SyncKeychain::read(store).status, Status::error);
}

// Without the old map, a write for Q would wipe out P's token, so an unreadable item must stop the
// change before it writes.
TEST(SyncKeychain, AChangeIsRefusedWhenTheItemCannotBeRead) {
  MemorySecretStore store;
  SyncKeychain::change(store, "P", QString("t1"));
  const int writes = store.writeCount();
  store.setAvailable(false);
  const auto refused = SyncKeychain::change(store, "Q", QString("t2"));
  EXPECT_FALSE(refused.written);
  EXPECT_EQ(refused.tokens, std::nullopt);
  store.setAvailable(true);
  EXPECT_EQ(store.writeCount(), writes);

  // Here the read works and the write fails, and the item must keep its former content.
  store.setFailWrites(true);
  const auto failed = SyncKeychain::change(store, "Q", QString("t2"));
  EXPECT_FALSE(failed.written);
  EXPECT_EQ(store.items().value(SyncKeychain::account), R"({"P":"t1"})");
}

TEST(SyncKeychain, DataThatIsNoTokenMapReadsEmptyAndIsReplaced) {
  // A list, an object with a number as token, and text that is no JSON at all.
  for (const QString& data : {QString("[1,2]"), QString(R"({"P":5})"), QString("kaputt")}) {
    MemorySecretStore store;
    store.write(SyncKeychain::account, data);
    const auto read = SyncKeychain::read(store);
    EXPECT_EQ(read.status, Status::found);
    EXPECT_TRUE(read.tokens.isEmpty());
    EXPECT_TRUE(SyncKeychain::change(store, "P", QString("t")).written);
    EXPECT_EQ(store.items().value(SyncKeychain::account), R"({"P":"t"})");
  }
}

TEST(SyncKeychain, TokensAre64HexDigitsAndDiffer) {
  // 64 lower-case hex digits stand for 32 bytes.
  static const QRegularExpression hex("^[0-9a-f]{64}$");
  const QString a = SyncKeychain::makeToken(), b = SyncKeychain::makeToken();
  EXPECT_TRUE(hex.match(a).hasMatch()) << a.toStdString();
  EXPECT_TRUE(hex.match(b).hasMatch());
  EXPECT_NE(a, b);
}

TEST(SyncKeychain, TheWorkerReportsOnTheCallersThreadInOrder) {
  MemorySecretStore store;
  SyncKeychain keychain(&store);
  QStringList events;
  keychain.update("P", QString("t"), [&](const SyncKeychain::Update& u) {
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    events << (u.written ? "written" : "refused");
  });
  // Queued after the update, so it must already see the token "t". The callbacks write to the
  // local list, so the test waits for both before it ends.
  keychain.load([&](const SyncKeychain::Read& r) { events << r.tokens.value("P"); });
  QTRY_COMPARE(events, QStringList({"written", "t"}));
}
