/*
 * Moves a folder into the trash of the test's own home and checks where it lands, then tries the
 * same move again to see how a failure is returned.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Trash.h"
#include "tests/support/TestSupport.h"

// The test home starts without a data folder, as a fresh account can.
TEST(Trash, MovesIntoTheHomeTrashEvenWithoutADataFolder) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  QDir(data + "/Trash").removeRecursively();
  // QDir::rmdir removes only an empty folder, so other data in it would survive.
  QDir(data).rmdir(".");
  testing_support::TempVault v;
  v.write("Ordner/a.md", QByteArray("a"));

  const Trash::Result r = Trash::move(v.path("Ordner"));
  ASSERT_TRUE(r) << r.error.toStdString();
  EXPECT_FALSE(v.exists("Ordner"));
  EXPECT_TRUE(r.location.startsWith(data + "/Trash/files/")) << r.location.toStdString();
  EXPECT_TRUE(QFileInfo(r.location + "/a.md").isFile());
  EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/files"));

  // The first move took the folder away, so the same path now names nothing.
  const Trash::Result again = Trash::move(v.path("Ordner"));
  EXPECT_FALSE(again);
  EXPECT_FALSE(again.error.isEmpty());
}
