#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The two halves of a rename share a cookie: paired, they are a move; a half alone is a file
// that left or entered the watched folders.
TEST(VaultWatcher, PairsTheHalvesOfAMoveAndReportsItAtOnce) {
  testing_support::TempVault v;
  testing_support::TempVault elsewhere;
  v.write("a.md", QByteArray("a"));
  v.write("Sub/b.md", QByteArray("b"));
  elsewhere.write("c.md", QByteArray("c"));
  const QString root = QFileInfo(v.root()).canonicalFilePath();
  int calls = 0;
  QList<std::pair<QString, QString>> moves;
  VaultWatcher w({v.root()}, [&] { ++calls; });
  w.setMoveHandler([&](const QString& from, const QString& to) { moves.append({from, to}); });

  ASSERT_TRUE(QFile::rename(v.path("a.md"), v.path("Sub/a2.md")));
  w.readPending();  // heard before the event loop runs
  EXPECT_EQ(moves, (QList<std::pair<QString, QString>>{{root + "/a.md", root + "/Sub/a2.md"}}));
  ASSERT_TRUE(QDir().rename(v.path("Sub"), v.path("Neu")));
  ASSERT_TRUE(QFile::rename(v.path("Neu/b.md"), elsewhere.path("b.md")));  // leaves
  ASSERT_TRUE(QFile::rename(elsewhere.path("c.md"), v.path("c.md")));      // arrives
  settle();
  EXPECT_EQ(moves, (QList<std::pair<QString, QString>>{{root + "/a.md", root + "/Sub/a2.md"},
                                                        {root + "/Sub", root + "/Neu"}}));
  EXPECT_EQ(calls, 1);

  // The moved folder is watched under its new name.
  ASSERT_TRUE(QFile::rename(v.path("Neu/a2.md"), v.path("Neu/a3.md")));
  settle();
  ASSERT_EQ(moves.size(), 3);
  EXPECT_EQ(moves.last(), std::make_pair(root + "/Neu/a2.md", root + "/Neu/a3.md"));

  // Our own rename is no news.
  Files::recordOwnChange(v.path("c.md"));
  Files::recordOwnChange(v.path("d.md"));
  ASSERT_TRUE(QFile::rename(v.path("c.md"), v.path("d.md")));
  settle();
  EXPECT_EQ(moves.size(), 3);
  EXPECT_EQ(calls, 2);
}

// A library of hundreds of folders is walked on a worker: the constructor returns before any
// folder is watched, and once the walk is in, a change deep in the tree is reported.
TEST(VaultWatcher, AWalkOnAWorkerWatchesTheWholeTreeOnceItIsIn) {
  testing_support::TempVault v;
  v.mkdir("Projekte/A/Unter/Tief");
  v.mkdir("Projekte/B");
  int calls = 0;
  VaultWatcher w({v.root()}, VaultWatcher::WalkInBackground{}, [&] { ++calls; });
  ASSERT_TRUE(w.isActive());
  EXPECT_TRUE(w.isWalking());
  EXPECT_EQ(w.watchedFolderCount(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isWalking(); }, 5000));
  EXPECT_EQ(w.watchedFolderCount(), 6);
  foreignWrite(v.path("Projekte/A/Unter/Tief/x.md"), "x");
  settle();
  EXPECT_EQ(calls, 1);

  // Released while its walk runs: the worker's descriptor outlives the watcher, and its
  // result goes nowhere.
  delete new VaultWatcher({v.root()}, VaultWatcher::WalkInBackground{}, [&] { ++calls; });
  settle();
  EXPECT_EQ(calls, 1);
}
