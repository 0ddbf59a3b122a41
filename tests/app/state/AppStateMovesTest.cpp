#include <QDir>
#include <QFile>

#include "tests/app/state/AppStateFixture.h"

using AppStateMoves = AppStateFixture;

// The page that shows a note renamed by another program goes along with it.
TEST_F(AppStateMoves, TheShownPageFollowsItsNoteRenamedOutside) {
  put("Projekte/Alpha/Alpha.md", "main");
  const QString plan = put("Projekte/Alpha/Plan.md", "p");
  const QString loose = put("Lose/Idee.md", "i");
  AppState& s = start();

  // A sub-page keeps its page under the new name.
  s.setLastSelection("s:" + plan);
  ASSERT_TRUE(QFile::rename(plan, vault.path("Projekte/Alpha/Ziele.md")));
  ASSERT_TRUE(waitUntil([&] { return s.lastSelection() != "s:" + plan; }));
  EXPECT_EQ(s.lastSelection(), "s:" + vault.path("Projekte/Alpha/Ziele.md"));

  // An open file is listed under its new path and stays the page shown.
  s.openFile(loose);
  s.openFile(vault.path("Projekte/Alpha/Alpha.md"));
  s.openFile(loose);
  ASSERT_TRUE(QDir().rename(vault.path("Lose"), vault.path("Fest")));
  const QString moved = vault.path("Fest/Idee.md");
  ASSERT_TRUE(waitUntil([&] { return s.lastSelection() != "f:" + loose; }));
  EXPECT_EQ(s.lastSelection(), "f:" + moved);
  EXPECT_EQ(s.openFiles(), QStringList({vault.path("Projekte/Alpha/Alpha.md"), moved}));

  // A sub-page renamed so that it is none any more opens as a file.
  const QString ziele = vault.path("Projekte/Alpha/Ziele.md");
  s.setLastSelection("s:" + ziele);
  ASSERT_TRUE(QFile::rename(ziele, vault.path("Fest/Ziele.md")));
  ASSERT_TRUE(waitUntil([&] { return s.lastSelection() != "s:" + ziele; }));
  EXPECT_EQ(s.lastSelection(), "f:" + vault.path("Fest/Ziele.md"));
}
