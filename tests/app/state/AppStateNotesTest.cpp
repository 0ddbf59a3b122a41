/*
 * Drives AppState through real files in the fixture's vault and checks four areas: changing a
 * note's text, the registry of open editor buffers, the background index and the folder watcher.
 * Tests put down the files they need before start(), because that call loads the vault and asks
 * for the first index build. Index results arrive later through the event loop, so tests wait for
 * a version number or a signal before they look. Where a test has to show that something does not
 * happen, it waits out a fixed time and then compares a counter.
 */
#include <QDir>
#include <algorithm>

#include "core/text/Files.h"
#include "tests/app/state/AppStateFixture.h"

using namespace std::chrono_literals;

namespace {

// The suffix is captured by value, so the transform stays valid after the argument is gone. Its
// optional is always filled, which means "write this"; an empty one would decline the change.
AppState::Transform appending(const QString& suffix) {
  return [suffix](const QString& text) { return std::optional<QString>(text + suffix); };
}

// The placeholder turns a failed read into a visible mismatch, which an empty text could hide.
QString fileText(const QString& path) { return Files::readText(path).value_or("<unreadable>"); }

}  // namespace

// ---- Mutate-note -------------------------------------------------------------------------

TEST_F(AppStateFixture, MutateWorksOnTheLiveTextAndPushesTheResultBack) {
  // The disk has one line and the buffer below has an unsaved second one, so the text handed to
  // the transform shows which of the two was used.
  const QString path = put("Privat.md", "A\n");
  AppState& s = start();
  auto buffer = std::make_shared<EditorBuffer>(path, "A\nungespeichert\n");
  QStringList replaced;
  buffer->onExternalReplace = [&](const QString& t) { replaced.append(t); };
  s.registerEditorBuffer(buffer);
  // Taken after the buffer is registered, so that the +1 below measures the mutation alone.
  const qint64 version = s.fileVersion();

  QString seen;
  // The "./" makes this path differ from the buffer's as a string; the buffer is found only if
  // both spellings lead to the same key.
  EXPECT_TRUE(s.mutateNote(vault.path("./Privat.md"), [&](const QString& t) {
    seen = t;
    return std::optional<QString>(t + "B\n");
  }));
  EXPECT_EQ(seen, "A\nungespeichert\n");
  EXPECT_EQ(fileText(path), "A\nungespeichert\nB\n");
  EXPECT_EQ(buffer->text(), "A\nungespeichert\nB\n");
  // Comparing the whole list also proves that the callback ran exactly once.
  EXPECT_EQ(replaced, QStringList{"A\nungespeichert\nB\n"});
  EXPECT_EQ(s.fileVersion(), version + 1);
}

TEST_F(AppStateFixture, MutateSkipsAnUnchangedText) {
  // An "e" followed by a combining accent takes 7 bytes with the line break, the composed form 6,
  // so the two are equal as text but not as bytes.
  const QByteArray decomposed = QString("Cafe\u0301\n").toUtf8();
  const QString path = vault.write("Notiz.md", decomposed);
  AppState& s = start();
  const qint64 version = s.fileVersion();
  // The composed form counts as the same text.
  EXPECT_TRUE(s.mutateNote(path, [](const QString&) { return std::optional<QString>("Café\n"); }));
  // Raw bytes are compared, so even a rewrite in the composed form would show.
  EXPECT_EQ(Files::read(path), decomposed);
  EXPECT_EQ(s.fileVersion(), version);
}

TEST_F(AppStateFixture, MutateCreatesAMissingNoteWithItsFolders) {
  AppState& s = start();
  const QString path = vault.path("Neu/Tief/Notiz.md");
  // The marker separates a transform called with an empty text from one that was not called at
  // all.
  QString seen = "<not called>";
  EXPECT_TRUE(s.mutateNote(path, [&](const QString& t) {
    seen = t;
    return std::optional<QString>("neu\n");
  }));
  EXPECT_EQ(seen, "");
  EXPECT_EQ(fileText(path), "neu\n");
}

TEST_F(AppStateFixture, DecliningTransformReloadsAndWritesNothing) {
  const QString path = put("Notiz.md", "x\n");
  AppState& s = start();
  int reloaded = 0;
  // Attached after start(), so the start-up load is not counted.
  s.onReloaded = [&] { ++reloaded; };
  const qint64 version = s.fileVersion();
  // An empty optional declines. The call returns false, yet it reloads once and raises the version
  // by one, and it leaves no message because declining is not an error.
  EXPECT_FALSE(s.mutateNote(path, [](const QString&) { return std::optional<QString>(); }));
  EXPECT_EQ(reloaded, 1);
  EXPECT_EQ(s.fileVersion(), version + 1);
  EXPECT_EQ(fileText(path), "x\n");
  EXPECT_FALSE(s.statusMessage());
}

TEST_F(AppStateFixture, MutateReportsAFailedWriteAndKeepsTheBuffer) {
  // A plain file takes the name the note's folder would need, so creating the folder fails
  // whatever rights the test runs with.
  put("Sperre", "eine Datei, wo ein Ordner sein müsste");
  const QString path = vault.path("Sperre/Notiz.md");
  AppState& s = start();
  auto buffer = std::make_shared<EditorBuffer>(path, "alt");
  s.registerEditorBuffer(buffer);
  const qint64 version = s.fileVersion();
  EXPECT_FALSE(s.mutateNote(path, appending("neu")));
  EXPECT_TRUE(
      s.statusMessage().value_or("").startsWith("Notiz.md konnte nicht gespeichert werden: "));
  // The buffer still has "alt" and not "altneu": the result may reach the editor only once it is
  // on disk, or the two would disagree.
  EXPECT_EQ(buffer->text(), "alt");
  EXPECT_EQ(s.fileVersion(), version);
}

TEST_F(AppStateFixture, MutateNeverOverwritesAFileItCannotRead) {
  struct Case {
    const char* name;
    QString path;
    QString message;
  };
  // The bytes fc and df do not form valid UTF-8 here. The literal is split because the "e" after
  // the second escape would otherwise be read as another hex digit.
  const QByteArray latin1 =
      "Gr\xfc\xdf"
      "e\n";
  // One case can be read but not decoded, the other is a folder with a note's name; each has its
  // own message.
  const QList<Case> cases{
      {"notUtf8", vault.write("Latin.md", latin1),
       "Latin.md konnte nicht geändert werden: keine gültige UTF-8-Datei"},
      {"folder", vault.mkdir("Ordner.md"),
       "Ordner.md konnte nicht geändert werden: Datei nicht lesbar"},
  };
  AppState& s = start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool called = false;
    EXPECT_FALSE(s.mutateNote(c.path, [&](const QString& t) {
      called = true;
      return std::optional<QString>(t + "x");
    }));
    // Running the transform would give it a text that is not the file's, and its result could then
    // replace the real content.
    EXPECT_FALSE(called);
    EXPECT_EQ(s.statusMessage(), c.message);
  }
  EXPECT_EQ(Files::read(cases[0].path), latin1);
  EXPECT_TRUE(QFileInfo(cases[1].path).isDir());
}

// ---- Editor-buffer registry ------------------------------------------------------------

TEST_F(AppStateFixture, BuffersAreKeyedByTheirFile) {
  AppState& s = start();
  vault.mkdir("a");
  const QString path = vault.path("a/Notiz.md");
  auto first = std::make_shared<EditorBuffer>(path, "eins");
  // This path resolves to the same file as the first buffer's, although the strings differ.
  auto second = std::make_shared<EditorBuffer>(vault.path("a/../a/Notiz.md"), "zwei");
  QSignalSpy changed(&s, &AppState::editorBuffersChanged);

  s.registerEditorBuffer(first);
  s.registerEditorBuffer(second);  // the same file: replaces the first
  EXPECT_EQ(s.liveText(path), "zwei");
  // Removal compares the buffer and not just its path. Otherwise an old editor that closes late
  // would take away the entry of the one that replaced it.
  s.unregisterEditorBuffer(first);  // not the registered one: nothing happens
  EXPECT_EQ(s.liveText(path), "zwei");
  // Two registrations were signalled; the ignored removal adds nothing.
  EXPECT_EQ(changed.count(), 2);

  int flushed = 0;
  s.flushEditor(path);  // no flush callback yet
  second->onFlush = [&] { ++flushed; };
  s.flushEditor(vault.path("a/./Notiz.md"));
  EXPECT_EQ(flushed, 1);

  s.applyExternalText("drei", vault.path("andere.md"));  // no editor: nothing
  s.applyExternalText("drei", path);
  EXPECT_EQ(second->text(), "drei");

  s.unregisterEditorBuffer(second);
  EXPECT_FALSE(s.liveText(path));
  EXPECT_EQ(changed.count(), 3);
}

// ---- Index rebuild ---------------------------------------------------------------------

TEST_F(AppStateFixture, IndexHoldsLiveTextsUnreadableFilesAndHiddenProjects) {
  const QString privat = put("Privat.md", "auf der Platte\n");
  // The bytes ff and fe cannot occur in UTF-8, so this file exists but has no readable text.
  const QString arbeit = vault.write("Arbeit.md", QByteArray("\xff\xfe kaputt\n"));
  const QString hidden = put("Projekte/Versteckt/Versteckt.md", "verborgen\n");
  // The stored day equals the fixture's day, so start-up has no daily reset to do.
  writeStore({"2025-03-10", {}, {}, {"versteckt"}});
  AppState& s = start();
  waitForIndex(s);
  ASSERT_TRUE(s.index().note(privat));
  EXPECT_EQ(s.index().note(privat)->lines.first(), "auf der Platte");
  ASSERT_TRUE(s.index().note(arbeit));
  // The unreadable file keeps its entry, with no text in it. Joining the lines accepts both an
  // empty list and a single blank line.
  EXPECT_EQ(s.index().note(arbeit)->lines.join(""), "");
  ASSERT_TRUE(s.index().note(hidden));

  auto buffer = std::make_shared<EditorBuffer>(privat, "im Editor\n");
  s.registerEditorBuffer(buffer);
  s.scheduleIndexRebuild(0ms);
  // The start-up build installed version 1, so the build with the editor's text is version 2.
  waitForIndex(s, 2);
  EXPECT_EQ(s.index().note(privat)->lines.first(), "im Editor");
}

// Typing rebuilds the index after every save: each index the next one replaced is freed,
// so memory stays flat however long one types.
TEST_F(AppStateFixture, AReplacedIndexIsReleased) {
  const QString privat = put("Privat.md", "alt\n");
  AppState& s = start();
  waitForIndex(s);
  auto buffer = std::make_shared<EditorBuffer>(privat, "neu\n");
  s.registerEditorBuffer(buffer);
  // Weak pointers watch the old indexes without keeping them alive; shared ones would make the
  // test fail by themselves.
  std::vector<std::weak_ptr<const NoteIndex>> replaced;
  for (int k = 0; k < 3; ++k) {
    replaced.push_back(s.indexSnapshot());
    buffer->setText(QString("Zeile %1\n").arg(k));
    s.scheduleIndexRebuild(0ms);
    // Round 0 waits for version 2 and round 2 for version 4, so each index is installed before the
    // next round takes its snapshot.
    waitForIndex(s, 2 + k);
  }
  EXPECT_EQ(s.index().note(privat)->lines.first(), "Zeile 2");
  // Another holder may let go of an old index slightly after the new one is installed, so the
  // release is polled for.
  EXPECT_TRUE(waitUntil([&] {
    return std::all_of(replaced.begin(), replaced.end(), [](const auto& w) { return w.expired(); });
  }));
}

TEST_F(AppStateFixture, AnIndexOfPartOfTheVaultIsReportedOncePerVault) {
  // The loop includes 3000 and so writes 3001 files, one more than are read.
  for (int i = 0; i <= 3000; ++i) put(QString("Notizen/n%1.md").arg(i), "");
  AppState& s = start();
  waitForIndex(s);
  EXPECT_EQ(s.statusMessage(), "Index unvollständig: 3000 von 3001 Dateien gelesen.");

  // Cleared so that a second report could not be mistaken for the first.
  s.setStatusMessage(std::nullopt);
  s.scheduleIndexRebuild(std::chrono::milliseconds(0));
  waitForIndex(s, 2);
  EXPECT_EQ(s.statusMessage(), std::nullopt);  // said once for this vault
}

// The walk's cap counts files reached another way too: sub-pages past it are indexed as
// sub-pages, so nothing is missing and nothing is said.
TEST_F(AppStateFixture, ACapThatLeavesNoNoteOutIsNotReported) {
  // These 1500 notes and the 2001 files of the project make 3501, well past the 3000 at which the
  // walk stops.
  for (int i = 0; i < 1500; ++i) put(QString("Notizen/n%1.md").arg(i), "");
  put("Projekte/Alpha/Alpha.md", "");
  for (int i = 0; i < 2000; ++i) put(QString("Projekte/Alpha/Seite %1.md").arg(i), "");
  AppState& s = start();
  waitForIndex(s);
  EXPECT_EQ(s.index().notes().size(), 2 + 1 + 2000 + 1500);  // pages, project, sub-pages
  EXPECT_EQ(s.statusMessage(), std::nullopt);

  // A note below the depth limit is left out, and counted.
  put("Projekte/Alpha/tief/a/b/c/d/e/f.md", "");
  s.scheduleIndexRebuild(std::chrono::milliseconds(0));
  waitForIndex(s, 2);
  // The files so far are 1500 + 1 + 2000 = 3501, and the deep one makes 3502. The two pages
  // counted above have index entries but no files here, so they are not part of these numbers.
  EXPECT_EQ(s.statusMessage(), "Index unvollständig: 3501 von 3502 Dateien gelesen.");
}

TEST_F(AppStateFixture, ABurstOfRequestsBuildsOnce) {
  AppState& s = start();  // the start-up reload already asked for a build
  QSignalSpy started(&s, &AppState::indexBuildStarted);
  QSignalSpy installed(&s, &AppState::indexVersionChanged);
  s.scheduleIndexRebuild(300ms);
  QCoreApplication::processEvents();  // the first request is pending, not yet due
  s.scheduleIndexRebuild(300ms);
  ASSERT_TRUE(installed.wait(5000));
  // A second build would be due within 300 ms of the last request, so this wait is long enough for
  // it to show up in the counters.
  QTest::qWait(500);
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(installed.count(), 1);
  EXPECT_EQ(s.indexVersion(), 1);
}

TEST_F(AppStateFixture, ANewRequestDropsTheResultOfARunningBuild) {
  const QString privat = put("Privat.md", "alt\n");
  AppState& s = start();
  QSignalSpy installed(&s, &AppState::indexVersionChanged);
  bool changedOnce = false;
  // Right after the first build left for the background, the note changes and a new
  // request comes in: the running build finishes, but only the new one is installed.
  QObject::connect(&s, &AppState::indexBuildStarted, &s, [&] {
    // The request below leads to another start signal; without this guard each build would ask for
    // the next one.
    if (changedOnce) return;
    changedOnce = true;
    // The note is written before the request, so the second build is sure to read the new text.
    put("Privat.md", "neu\n");
    s.scheduleIndexRebuild(0ms);
  });
  ASSERT_TRUE(installed.wait(5000));
  QTest::qWait(500);
  EXPECT_EQ(installed.count(), 1);
  ASSERT_TRUE(s.index().note(privat));
  EXPECT_EQ(s.index().note(privat)->lines.first(), "neu");
}

TEST_F(AppStateFixture, AStateReleasedDuringABuildInstallsNothing) {
  // Twenty projects give the build some work, so that it is likely to be still running when the
  // state goes away.
  for (int i = 0; i < 20; ++i) put(QString("Projekte/P%1/P%1.md").arg(i), "text\n");
  AppState& s = start();
  QSignalSpy started(&s, &AppState::indexBuildStarted);
  ASSERT_TRUE(started.wait(5000));
  // From here on the reference s dangles and must not be used.
  state.reset();
  QTest::qWait(300);  // the build ends in the background; nothing may touch the state
  SUCCEED();
}

// ---- Vault watcher ---------------------------------------------------------------------

TEST_F(AppStateFixture, AnOutsideBurstReloadsOnceButOwnWritesDoNot) {
  // This folder exists before start() and so becomes a listed project, whose sub-pages a reload
  // can pick up.
  vault.mkdir("Projekte/Alpha");
  AppState& s = start();
  waitForIndex(s);
  int reloaded = 0;
  s.onReloaded = [&] { ++reloaded; };

  // Own writes do not wake the watcher.
  EXPECT_TRUE(s.mutateNote(vault.path("Privat.md"), appending("eigen\n")));
  // That no reload comes can only be shown by waiting longer than the watcher takes to report a
  // change.
  QTest::qWait(1500);
  EXPECT_EQ(reloaded, 0);

  // Files written by another program, in one burst: one reload. A new project folder
  // is not listed by it.
  for (int i = 0; i < 5; ++i) put(QString("Projekte/Alpha/Seite %1.md").arg(i), "x");
  put("Projekte/Gamma/Gamma.md", "g");
  EXPECT_TRUE(waitUntil([&] { return reloaded >= 1; }));
  // A burst split into two reloads would bring the second one within this time.
  QTest::qWait(1200);
  EXPECT_EQ(reloaded, 1);
  EXPECT_EQ(s.subpages().value("alpha").size(), 5);
  EXPECT_FALSE(slugs(s.allProjects()).contains("gamma"));
}

TEST_F(AppStateFixture, AnOutsideAppendSoonAfterAnOwnSaveReloads) {
  AppState& s = start();
  waitForIndex(s);
  int reloaded = 0;
  s.onReloaded = [&] { ++reloaded; };
  const QString page = vault.path("Privat.md");
  ASSERT_TRUE(s.mutateNote(page, appending("eigen\n")));
  // If own writes were told apart by a time span after the save alone, this append could be taken
  // for one of them and go unnoticed.
  QTest::qWait(500);  // another program appends half a second after our save
  {
    // The inner scope closes the file, which flushes the buffered line to disk before the wait
    // begins.
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("fremd\n");
  }
  EXPECT_TRUE(waitUntil([&] { return reloaded >= 1; }));
  EXPECT_EQ(vault.read("Privat.md"), "eigen\nfremd\n");
}

TEST_F(AppStateFixture, RebuildingTheStorageMovesTheWatcher) {
  AppState& s = start();
  int reloaded = 0;
  s.onReloaded = [&] { ++reloaded; };
  // The new root lies inside the old one, so the write to Projekte below is outside the new root
  // but inside the old.
  const QString other = vault.mkdir("anderswo");
  put("anderswo/Notiz.md", "n");
  settings->setFolderRootPath(other);
  s.applyStorageSettings();
  // Applying the settings may itself reload, so counting starts afresh here.
  reloaded = 0;

  put("Projekte/Alt.md", "nicht mehr beobachtet");  // outside the new root
  QTest::qWait(1200);
  EXPECT_EQ(reloaded, 0);
  // This half proves that the watcher is running; without it, the silence above would also fit a
  // watcher that had simply stopped.
  put("anderswo/Neu.md", "beobachtet");
  EXPECT_TRUE(waitUntil([&] { return reloaded >= 1; }));
}
