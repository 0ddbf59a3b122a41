/*
 * Tests that a write which runs out of space leaves the old file whole and no temporary behind. A
 * simulated fault replaces the write call for the quick test, and a small tmpfs provides the real
 * case. Between them stand checks on the names of temporaries and on writing through links. The
 * fault stays set until it is taken back, so a guard object holds it and must end before an
 * ordinary write is expected to succeed.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/text/Files.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes half of what it is given, then reports a full disk: the write a buffered stream
// would only meet at its final flush.
long halfThenFull(int fd, const void* data, unsigned long size) {
  // Two calls make one fault: of 4096 bytes the first writes 2048, the second fails with ENOSPC
  // and clears the flag, so the next writer meets the same sequence. A write of a single byte
  // fails at once.
  static thread_local bool wroteHalf = false;
  if (!wroteHalf && size > 1) {
    wroteHalf = true;
    return ::write(fd, data, size / 2);
  }
  wroteHalf = false;
  errno = ENOSPC;
  return -1;
}

struct WriteFault {
  WriteFault() { Files::setWriteCallForTesting(&halfThenFull); }
  ~WriteFault() { Files::setWriteCallForTesting(nullptr); }
};

// Hidden entries must be listed, since the temporaries start with a dot and would go unnoticed.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(FilesWriteFailure, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  testing_support::TempVault v;
  const QByteArray old = "# Privat\n\n- [ ] offen\n";
  v.write("Privat.md", old);
  v.write("neu/.keep", QByteArray());
  using Writer = std::function<Files::WriteResult(const QString&)>;
  const QList<std::pair<const char*, Writer>> writers{
      {"atomic", [](const QString& p) { return Files::writeAtomic(p, QByteArray(4096, 'x')); }},
      {"new", [](const QString& p) { return Files::createNew(p, QByteArray(4096, 'x')); }}};
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    // writeAtomic has an old file to preserve; createNew needs a target that does not exist yet.
    const QString target =
        QString::fromLatin1(name) == "atomic" ? v.path("Privat.md") : v.path("neu/Bild.png");
    const std::optional<QByteArray> before = Files::read(target);
    Files::WriteResult result;
    {
      WriteFault fault;
      result = write(target);
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Kein Speicherplatz auf dem Gerät");
    EXPECT_EQ(Files::read(target), before);
    EXPECT_EQ(entriesOf(v.root()), (QStringList{"Privat.md", "neu"}));
    EXPECT_EQ(entriesOf(v.path("neu")), QStringList{".keep"});
    // The next write, with the fault gone, goes through.
    EXPECT_TRUE(write(target).ok);
    EXPECT_EQ(QFileInfo(target).size(), 4096);
  }
}

TEST(FilesWriteFailure, TheTemporaryIsHiddenAndCountsAsOurOwnChange) {
  // A temporary is named with a dot, the target's name, another dot and a suffix of letters and
  // digits; the hyphen rules out .Kq-yvx.
  EXPECT_EQ(Files::targetOfTemporary(".Privat.md.Kq7yvx"), "Privat.md");
  EXPECT_EQ(Files::targetOfTemporary("Privat.md.Kq7yvx"), "");  // a user's visible file
  EXPECT_EQ(Files::targetOfTemporary(".Privat.md.Kq-yvx"), "");
  EXPECT_EQ(Files::targetOfTemporary(".obsidian"), "");
  testing_support::TempVault v;
  ASSERT_TRUE(Files::writeText(v.path("Arbeit.md"), "x"));
  // Writing Arbeit.md also covers its temporaries, by way of the name inside theirs; Andere.md was
  // not written, so its temporary is foreign.
  EXPECT_TRUE(Files::isRecentOwnChange(v.path(".Arbeit.md.AbC123")));
  EXPECT_FALSE(Files::isRecentOwnChange(v.path("Arbeit.md.AbC123")));
  EXPECT_FALSE(Files::isRecentOwnChange(v.path(".Andere.md.AbC123")));
}

TEST(FilesWriteFailure, WritingThroughALinkKeepsTheLinkAndThePermissions) {
  testing_support::TempVault v;
  v.write("echt/Notiz.md", QByteArray("alt"));
  // Replacing the link itself would cut it from echt/Notiz.md, and a fresh file could come with
  // wider permissions than these.
  QFile(v.path("echt/Notiz.md")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  QFile::link(v.path("echt/Notiz.md"), v.path("Verweis.md"));
  ASSERT_TRUE(Files::writeText(v.path("Verweis.md"), "neu"));
  EXPECT_TRUE(QFileInfo(v.path("Verweis.md")).isSymLink());
  EXPECT_EQ(v.read("echt/Notiz.md"), "neu");
  // Qt reports the rights of the current user beside those of the owner, so the two User flags
  // come along with the two that were set.
  EXPECT_EQ(QFile(v.path("echt/Notiz.md")).permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// A real full file system: a small tmpfs mounted in a private mount namespace of a child
// run of this test, so a crash leaves no mount behind.
TEST(FilesFullDisk, AFullTmpfsLeavesTheNoteWholeAndTheNextSaveWritesIt) {
  // The variable tells the two runs apart: unset, the test starts itself again as a child under
  // unshare; set, it is that child and does the real work.
  const QString inside = qEnvironmentVariable("TAMBLIX_FULL_DISK_DIR");
  if (inside.isEmpty()) {
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAMBLIX_FULL_DISK_DIR", dir.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("unshare",
                {"--mount", "--propagation", "private", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=FilesFullDisk.*"});
    if (!child.waitForStarted()) GTEST_SKIP() << "unshare cannot be started";
    child.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (output.contains("unshare failed") || output.contains("Operation not permitted"))
      GTEST_SKIP() << "no private mount namespace here: " << output.toStdString();
    if (output.contains("MOUNT REFUSED"))
      GTEST_SKIP() << "mounting a tmpfs is refused here: " << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A skipped test also exits with 0, so the exit code alone would not show that the child ran
    // the test through.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return;
  }

  if (::mount("tamblix-full", QFile::encodeName(inside).constData(), "tmpfs", 0, "size=64k") != 0) {
    // The parent looks for this text in the output and turns it into a skip of its own.
    std::printf("MOUNT REFUSED: %s\n", std::strerror(errno));
    GTEST_SKIP();
  }
  const QString note = inside + "/Privat.md";
  const QByteArray old = "# Privat\n\nEin Satz, der bleiben muss.\n";
  ASSERT_TRUE(Files::writeAtomic(note, old));
  // Fill the disk to the last block.
  {
    QFile filler(inside + "/Füllung");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(1024, 'f');
    // The flush after every block hands the bytes to the file system; without it QFile would
    // buffer them and the loop would notice the full disk late.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  const QByteArray longer = old + QByteArray(8192, 'n');
  const Files::WriteResult full = Files::writeAtomic(note, longer);
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.error, "Kein Speicherplatz auf dem Gerät");
  EXPECT_EQ(Files::read(note), old);
  EXPECT_EQ(entriesOf(inside), (QStringList{"Füllung", "Privat.md"}));
  EXPECT_FALSE(Files::createNew(inside + "/Neu.md", longer).ok);
  EXPECT_FALSE(QFileInfo::exists(inside + "/Neu.md"));

  ASSERT_TRUE(QFile::remove(inside + "/Füllung"));
  EXPECT_TRUE(Files::writeAtomic(note, longer).ok);
  EXPECT_EQ(Files::read(note), longer);
  ::umount(QFile::encodeName(inside).constData());
}
