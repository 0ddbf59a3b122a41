#include "tests/app/state/AppStateFixture.h"

// Two editors of one file (the capture card beside the daily page): the newer one is
// registered, the older one takes the place back when it leaves, and both save on a flush.
class AppStateLiveEditors : public AppStateFixture {};

TEST_F(AppStateLiveEditors, ADisplacedEditorComesBackAndEveryEditorFlushesAndReveals) {
  AppState& s = start();
  const QString file = vault.path("Tagesnotizen/heute.md");
  auto page = std::make_shared<EditorBuffer>(file, "Seite");
  auto card =
      std::make_shared<EditorBuffer>(vault.path("Tagesnotizen/../Tagesnotizen/heute.md"), "Karte");
  QStringList calls;
  page->onFlush = [&] { calls << "page saves"; };
  card->onFlush = [&] { calls << "card saves"; };
  page->onReveal = [&] {
    calls << "page shown";
    return true;
  };
  card->onReveal = [&] {
    calls << "card hidden";
    return false;
  };

  s.registerEditorBuffer(page);
  s.registerEditorBuffer(card);
  EXPECT_EQ(s.liveText(file), "Karte");
  s.flushEditor(file);
  EXPECT_TRUE(s.revealLive(file));
  EXPECT_EQ(calls, (QStringList{"card saves", "page saves", "card hidden", "page shown"}));

  calls.clear();
  s.flushEditors();
  EXPECT_EQ(calls, (QStringList{"card saves", "page saves"}));

  // The card leaves: the page is the file's editor again.
  s.unregisterEditorBuffer(card);
  EXPECT_EQ(s.liveText(file), "Seite");
  s.unregisterEditorBuffer(page);
  EXPECT_FALSE(s.liveText(file));
  EXPECT_FALSE(s.revealLive(file));

  // An editor that went away without unregistering is not brought back.
  s.registerEditorBuffer(page);
  {
    auto gone = std::make_shared<EditorBuffer>(file, "weg");
    s.registerEditorBuffer(gone);
    s.registerEditorBuffer(card);
  }
  s.unregisterEditorBuffer(card);
  EXPECT_EQ(s.liveText(file), "Seite");

  // A save of one editor is announced under the file's key.
  QSignalSpy saved(&s, &AppState::noteSaved);
  s.announceSaved(vault.path("Tagesnotizen/./heute.md"));
  ASSERT_EQ(saved.count(), 1);
  EXPECT_EQ(saved.first().first().toString(), AppState::pathKey(file));
}
