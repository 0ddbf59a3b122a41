#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "core/text/Files.h"
#include "platform/VaultWatcher.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes the way another program would: not through the process's own journal.
void foreignWrite(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Lets the event loop run long enough for any pending report to arrive.
void settle(int ms = VaultWatcher::latencyMs + VaultWatcher::debounceMs + 400) { QTest::qWait(ms); }

}  // namespace

TEST(VaultWatcher, MissingFoldersGiveAnInertWatcher) {
  int calls = 0;
  VaultWatcher none({}, [&] { ++calls; });
  VaultWatcher missing({"/nonexistent/folder"}, [&] { ++calls; });
  EXPECT_FALSE(none.isActive());
  EXPECT_FALSE(missing.isActive());
}

TEST(VaultWatcher, OneReportPerBurstIncludingNewSubfolders) {
  testing_support::TempVault v;
  v.mkdir("Projekte/A");
  int calls = 0;
  VaultWatcher w({v.root()}, [&] { ++calls; });
  ASSERT_TRUE(w.isActive());
  foreignWrite(v.path("Projekte/A/note.md"), "eins");
  QCoreApplication::processEvents();  // the first change is read: its group is open
  foreignWrite(v.path("Main.md"), "zwei");
  settle();
  EXPECT_EQ(calls, 1);

  // A folder made after the start is watched too.
  ASSERT_TRUE(QDir().mkpath(v.path("Neu/Tief")));
  settle();
  calls = 0;
  foreignWrite(v.path("Neu/Tief/x.md"), "drei");
  settle();
  EXPECT_EQ(calls, 1);
}

TEST(VaultWatcher, AFileNamedWithAHashIsAChangeLikeAnyOther) {
  testing_support::TempVault v;
  int calls = 0;
  VaultWatcher w({v.root()}, [&] { ++calls; });
  foreignWrite(v.path("#Idee.md"), "x");
  settle();
  EXPECT_EQ(calls, 1);
}

TEST(VaultWatcher, OwnAtomicWritesDoNotWakeIt) {
  testing_support::TempVault v;
  v.write("Main.md", QByteArray("alt"));
  int calls = 0;
  VaultWatcher w({v.root()}, [&] { ++calls; });
  ASSERT_TRUE(Files::writeText(v.path("Main.md"), "neu"));
  ASSERT_TRUE(Files::writeText(v.path("Projekte/Neu/Neu.md"), "neu"));
  settle();
  EXPECT_EQ(calls, 0);
}

// Our own save is told apart by the file as we left it, not by a time window: another
// program's change half a second later is reported.
TEST(VaultWatcher, AnOutsideAppendSoonAfterAnOwnSaveIsReported) {
  testing_support::TempVault v;
  v.write("Main.md", QByteArray("alt\n"));
  int calls = 0;
  VaultWatcher w({v.root()}, [&] { ++calls; });
  ASSERT_TRUE(Files::writeText(v.path("Main.md"), "neu\n"));
  QTest::qWait(500);  // the outside program writes half a second after our save
  {
    QFile f(v.path("Main.md"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("X");
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, 5000));
  EXPECT_EQ(v.read("Main.md"), "neu\nX");
}

TEST(VaultWatcher, ReleasingDropsAPendingReport) {
  testing_support::TempVault v;
  int calls = 0;
  auto* w = new VaultWatcher({v.root()}, [&] { ++calls; });
  foreignWrite(v.path("a.md"), "x");
  QCoreApplication::processEvents();  // the change is read and its report pending
  delete w;
  settle();
  EXPECT_EQ(calls, 0);
}
