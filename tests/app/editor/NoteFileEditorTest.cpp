#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextBlock>
#include <cstdio>

#include "app/editor/MarkdownEditorView.h"
#include "app/editor/NoteFileEditor.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/NoteFileEditorFixture.h"

using namespace editor_test;

namespace {

class NoteFileEditorTest : public NoteFileEditorFixture {
 protected:
  static MarkdownTextView* view(NoteFileEditor& e) { return e.editor()->textView(); }
  static void typeAt(NoteFileEditor& e, int position, const QString& text) {
    view(e)->setFocus();
    putCaret(*view(e), position);
    QTest::keyClicks(view(e), text);
  }
  static QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void writeBytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
};

}  // namespace

TEST_F(NoteFileEditorTest, ShowsTheBodyAndKeepsTheFrontmatterBytes) {
  const QString path = put("Notes/a.md", "---\ntags: [x]\n---\nBody line\n");
  auto editor = open(path);
  EXPECT_EQ(view(*editor)->text(), QStringLiteral("Body line\n"));
  typeAt(*editor, 4, QStringLiteral("!"));
  editor->saveNow();
  EXPECT_EQ(bytes(path), QByteArray("---\ntags: [x]\n---\nBody! line\n"));
  EXPECT_EQ(view(*editor)->ungatedChanges(), 0);
}

TEST_F(NoteFileEditorTest, TypingSavesOnceAfterThePause) {
  const QString path = put("Notes/b.md", "start");
  auto editor = open(path);
  QSignalSpy rebuilds(state.get(), &AppState::indexBuildStarted);
  typeAt(*editor, 5, QStringLiteral(" more"));
  EXPECT_EQ(bytes(path), QByteArray("start"));
  EXPECT_TRUE(editor->hasUnsavedChanges());
  ASSERT_TRUE(waitUntil([&] { return bytes(path) == "start more"; }));
  EXPECT_FALSE(editor->hasUnsavedChanges());
  ASSERT_TRUE(waitUntil([&] { return rebuilds.count() > 0; }));
}

TEST_F(NoteFileEditorTest, OpeningAndClosingWithoutTypingWritesNothing) {
  const QString crlf = vault.root() + "/Notes/crlf.md";
  writeBytes(crlf, "a\r\nb\r\n");
  const QString missing = vault.root() + "/Notes/new.md";
  {
    auto a = open(crlf);
    auto b = open(missing, QStringLiteral("# Vorlage\n"));
    EXPECT_EQ(view(*a)->text(), QStringLiteral("a\nb\n"));
    EXPECT_EQ(view(*b)->text(), QStringLiteral("# Vorlage\n"));
    EXPECT_FALSE(a->hasUnsavedChanges());
  }
  EXPECT_EQ(bytes(crlf), QByteArray("a\r\nb\r\n"));
  EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(NoteFileEditorTest, LineEndingsAndSpecialCharactersRoundTripByteExact) {
  struct Case {
    const char* name;
    QByteArray file;
    QByteArray afterTyping;  // "X" typed at the start of the body
  };
  const QList<Case> cases = {
      {"crlf", "one\r\ntwo\r\n", "Xone\r\ntwo\r\n"},
      {"mixed", "one\r\ntwo\nthree\r", "Xone\r\ntwo\nthree\r"},
      {"nbsp and separators",
       "a\xc2\xa0"
       "b\xe2\x80\xa8"
       "c\xe2\x80\xa9"
       "d\n",
       "Xa\xc2\xa0"
       "b\xe2\x80\xa8"
       "c\xe2\x80\xa9"
       "d\n"},
      {"crlf frontmatter", "---\r\nk: v\r\n---\r\nbody\r\n", "---\r\nk: v\r\n---\r\nXbody\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString path = vault.root() + QStringLiteral("/Notes/rt%1.md").arg(n++);
    writeBytes(path, c.file);
    {
      auto editor = open(path);
      EXPECT_FALSE(editor->hasUnsavedChanges()) << c.name;
      typeAt(*editor, 0, QStringLiteral("X"));
      EXPECT_EQ(editor->text().toUtf8(), c.afterTyping) << c.name;
    }
    EXPECT_EQ(bytes(path), c.afterTyping) << c.name;
  }
}

TEST_F(NoteFileEditorTest, UnreadableFileOpensReadOnlyAndIsNeverWritten) {
  const QString path = vault.root() + "/Notes/latin1.md";
  writeBytes(path, "caf\xe9\n");
  {
    auto editor = open(path, QStringLiteral("template"));
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_TRUE(view(*editor)->isReadOnly());
    EXPECT_FALSE(state->liveText(path));
    ASSERT_TRUE(state->statusMessage());
    EXPECT_TRUE(state->statusMessage()->startsWith("latin1.md konnte nicht geöffnet werden: "));
    typeAt(*editor, 0, QStringLiteral("typed"));
    state->flushEditor(path);
  }
  EXPECT_EQ(bytes(path), QByteArray("caf\xe9\n"));
}

TEST_F(NoteFileEditorTest, FailedSaveKeepsTheTextAndRetries) {
  // A file where the note's folder should be makes every write fail.
  const QString blocker = vault.root() + "/Blocked";
  writeBytes(blocker, "x");
  const QString path = blocker + "/note.md";
  auto editor = open(path);
  typeAt(*editor, 0, QStringLiteral("hello"));
  editor->saveNow();
  EXPECT_TRUE(editor->hasUnsavedChanges());
  ASSERT_TRUE(state->statusMessage());
  EXPECT_TRUE(state->statusMessage()->startsWith("note.md konnte nicht gespeichert werden: "));
  QFile::remove(blocker);
  state->flushEditor(path);
  EXPECT_EQ(bytes(path), QByteArray("hello"));
  EXPECT_FALSE(editor->hasUnsavedChanges());
}

TEST_F(NoteFileEditorTest, FailedClosingSaveLeavesARecoveryCopy) {
  const QString blocker = vault.root() + "/Blocked";
  writeBytes(blocker, "x");
  {
    auto editor = open(blocker + "/lost.md");
    typeAt(*editor, 0, QStringLiteral("precious"));
  }
  const QDir recovery(QFileInfo(stateFile()).absolutePath() + "/Wiederherstellung");
  const QStringList copies = recovery.entryList(QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_TRUE(copies.first().startsWith("lost-"));
  EXPECT_EQ(bytes(recovery.filePath(copies.first())), QByteArray("precious"));
  ASSERT_TRUE(state->statusMessage());
  EXPECT_TRUE(state->statusMessage()->contains(recovery.path()));
}

TEST_F(NoteFileEditorTest, OutsideWritersAndTheDisk) {
  const QString path = put("Notes/c.md", "line\n");
  auto editor = open(path);
  // Another program appends while the editor has unsaved typing: both survive.
  typeAt(*editor, 4, QStringLiteral("!"));
  writeBytes(path, "line\nappended\n");
  state->reload();
  EXPECT_EQ(editor->text(), QStringLiteral("line!\nappended\n"));
  editor->saveNow();
  EXPECT_EQ(bytes(path), QByteArray("line!\nappended\n"));
  // A rewrite without unsaved changes is shown and not written back.
  writeBytes(path, "rewritten\n");
  state->reload();
  EXPECT_EQ(view(*editor)->text(), QStringLiteral("rewritten\n"));
  EXPECT_FALSE(editor->hasUnsavedChanges());
  // mutate-note builds on the live text and pushes its result back.
  typeAt(*editor, 0, QStringLiteral(">"));
  EXPECT_TRUE(state->mutateNote(path, [](const QString& t) { return t + "added\n"; }));
  EXPECT_EQ(view(*editor)->text(), QStringLiteral("→rewritten\nadded\n"));
  EXPECT_FALSE(editor->hasUnsavedChanges());
  // A file that cannot be read any more changes nothing.
  QFile::remove(path);
  state->reload();
  EXPECT_EQ(view(*editor)->text(), QStringLiteral("→rewritten\nadded\n"));
  EXPECT_EQ(view(*editor)->ungatedChanges(), 0);
}

TEST_F(NoteFileEditorTest, ClosingSoonAfterTypingStillSaves) {
  const QString path = put("Notes/d.md", "x");
  {
    auto editor = open(path);
    typeAt(*editor, 1, QStringLiteral("y"));
    EXPECT_TRUE(state->liveText(path));
  }
  EXPECT_EQ(bytes(path), QByteArray("xy"));
  EXPECT_FALSE(state->liveText(path));
}

TEST_F(NoteFileEditorTest, JumpsCountBodyLines) {
  QString text = "---\na: 1\nb: 2\n---\n";
  for (int i = 0; i < 60; ++i) text += QStringLiteral("line %1\n").arg(i);
  const QString path = put("Notes/e.md", text);
  auto editor = open(path);
  const QString key = LibraryMigration::canonical(path);
  auto caretLine = [&] { return view(*editor)->textCursor().block().blockNumber(); };
  state->setJumpRequest(AppState::JumpRequest{key, 10, 1});
  EXPECT_TRUE(waitFor([&] { return caretLine() == 6; }));
  state->setJumpRequest(AppState::JumpRequest{key, 2, 2});
  EXPECT_TRUE(waitFor([&] { return caretLine() == 0; }));
  putCaret(*view(*editor), 30);
  state->setJumpRequest(AppState::JumpRequest{key + "x", 20, 3});
  QTest::qWait(30);
  EXPECT_EQ(view(*editor)->textCursor().position(), 30);
}

TEST_F(NoteFileEditorTest, ReportsEveryChangeWithItsUnsavedFlag) {
  const QString path = put("Notes/f.md", "a");
  NoteFileEditor::Options o;
  o.fileURL = path;
  QList<std::pair<QString, bool>> seen;
  auto editor = std::make_unique<NoteFileEditor>(*state, &palette, o);
  QObject::connect(editor.get(), &NoteFileEditor::textChanged,
                   [&](const QString& t, bool unsaved) { seen << std::make_pair(t, unsaved); });
  show(*editor);
  typeAt(*editor, 1, QStringLiteral("b"));
  editor->saveNow();
  state->mutateNote(path, [](const QString& t) { return t + "c"; });
  EXPECT_EQ(seen, (QList<std::pair<QString, bool>>{{"ab", true}, {"abc", false}}));
}

namespace {

// Appends the way another program would: bypassing the process's own journal.
void appendOutside(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(bytes);
}

QStringList outsideCopies(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("* (Konflikt Extern *).md")}, QDir::Files);
}

}  // namespace

// The save comes before the watcher's report: the append on disk is found by the save itself,
// joins the typing on a line of its own, and the caret stays where the user types.
TEST_F(NoteFileEditorTest, AnOutsideAppendFoundByTheSaveJoinsTheTyping) {
  struct Case {
    const char* name;
    QByteArray file;
    int caret;  // in the body, where "Getippt" is typed
    QByteArray appended;
    QByteArray expected;  // on disk after the save and one more key, "!"
  };
  const QList<Case> cases = {
      {"new line typed", "Titel\n", 6, "Extern\n", "Titel\nGetippt!\nExtern\n"},
      {"inside a line", "Titel\nZwei\n", 5, "Extern\n", "TitelGetippt!\nZwei\nExtern\n"},
      {"crlf and frontmatter", "---\r\nk: v\r\n---\r\nA\r\n", 2, "B\r\n",
       "---\r\nk: v\r\n---\r\nA\r\nGetippt!\r\nB\r\n"},
      {"empty note", "", 0, "Extern\n", "Getippt!\nExtern\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString path = vault.root() + QStringLiteral("/Notes/append%1.md").arg(n++);
    writeBytes(path, c.file);
    auto editor = open(path);
    typeAt(*editor, c.caret, QStringLiteral("Getippt"));
    appendOutside(path, c.appended);
    editor->saveNow();
    QTest::keyClicks(view(*editor), QStringLiteral("!"));
    editor->saveNow();
    EXPECT_EQ(bytes(path), c.expected) << c.name;
    EXPECT_EQ(editor->text().toUtf8(), c.expected) << c.name;
    // The watcher's report that follows finds nothing new.
    state->reload();
    EXPECT_EQ(bytes(path), c.expected) << c.name;
    EXPECT_FALSE(editor->hasUnsavedChanges()) << c.name;
  }
  EXPECT_TRUE(outsideCopies(vault.root() + "/Notes").isEmpty());
}

// Any other outside change is kept beside the note before the editor's text is written.
TEST_F(NoteFileEditorTest, AnOutsideRewriteIsKeptBesideTheNoteBeforeTheSave) {
  const QString path = put("Notes/Einkauf.md", "Milch\n");
  auto editor = open(path);
  typeAt(*editor, 0, QStringLiteral("Brot "));
  writeBytes(path, "Eier und Mehl\n");
  state->reload();  // the watcher's report: the typing stays, nothing is written yet
  EXPECT_EQ(editor->text(), QStringLiteral("Brot Milch\n"));
  EXPECT_EQ(bytes(path), QByteArray("Eier und Mehl\n"));
  editor->saveNow();
  EXPECT_EQ(bytes(path), QByteArray("Brot Milch\n"));
  const QStringList copies = outsideCopies(vault.root() + "/Notes");
  ASSERT_EQ(copies.size(), 1);
  static const QRegularExpression name(
      QStringLiteral("^Einkauf \\(Konflikt Extern \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d\\)\\.md$"));
  EXPECT_TRUE(name.match(copies.first()).hasMatch()) << copies.first().toStdString();
  EXPECT_EQ(bytes(vault.root() + "/Notes/" + copies.first()), QByteArray("Eier und Mehl\n"));
  ASSERT_TRUE(state->statusMessage());
  EXPECT_EQ(*state->statusMessage(),
            "Einkauf.md wurde außerhalb geändert; die andere Fassung liegt daneben als " +
                copies.first());
  // The next save finds the file as it left it: no second copy.
  QTest::keyClicks(view(*editor), QStringLiteral("x"));
  editor->saveNow();
  EXPECT_EQ(outsideCopies(vault.root() + "/Notes").size(), 1);
}

TEST_F(NoteFileEditorTest, AFileDeletedOutsideKeepsItsTextAndTypingWritesItAnew) {
  const QString path = put("Notes/weg.md", "Text\n");
  auto editor = open(path);
  QFile::remove(path);
  state->reload();
  ASSERT_TRUE(state->statusMessage());
  EXPECT_EQ(*state->statusMessage(),
            QStringLiteral("weg.md wurde außerhalb gelöscht; Tippen legt die Datei neu an."));
  EXPECT_EQ(view(*editor)->text(), QStringLiteral("Text\n"));
  editor->saveNow();
  EXPECT_FALSE(QFileInfo::exists(path));
  typeAt(*editor, 4, QStringLiteral("!"));
  editor->saveNow();
  EXPECT_EQ(bytes(path), QByteArray("Text!\n"));

  // Deleted between a keystroke and its save: the save tells and waits for the next key.
  state->setStatusMessage(std::nullopt);
  typeAt(*editor, 0, QStringLiteral("A"));
  QFile::remove(path);
  editor->saveNow();
  EXPECT_FALSE(QFileInfo::exists(path));
  ASSERT_TRUE(state->statusMessage());
  EXPECT_TRUE(state->statusMessage()->endsWith("Tippen legt die Datei neu an."));
  typeAt(*editor, 1, QStringLiteral("B"));
  editor->saveNow();
  EXPECT_EQ(bytes(path), QByteArray("ABText!\n"));
}

// Renames by another program, read by the real watcher: the editor takes its text along.
TEST_F(NoteFileEditorTest, FollowsItsFileRenamedOrMovedOutside) {
  const QString path = put("Notes/alt.md", "Text\n");
  start();  // the folder is there when the watcher starts, as a user's folders are
  auto editor = open(path);
  QSignalSpy followed(editor.get(), &NoteFileEditor::fileFollowed);
  auto at = [&] { return AppState::pathKey(editor->options().fileURL); };

  // The save comes before the event loop has run: it hears of the move first.
  typeAt(*editor, 4, QStringLiteral("!"));
  const QString renamed = vault.root() + "/Notes/neu.md";
  ASSERT_TRUE(QFile::rename(path, renamed));
  editor->saveNow();
  EXPECT_EQ(at(), AppState::pathKey(renamed));
  EXPECT_EQ(bytes(renamed), QByteArray("Text!\n"));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(state->liveText(renamed), QStringLiteral("Text!\n"));
  EXPECT_FALSE(state->liveText(path));

  // Its folder moved.
  ASSERT_TRUE(QDir().rename(vault.root() + "/Notes", vault.root() + "/Archiv"));
  const QString inFolder = vault.root() + "/Archiv/neu.md";
  ASSERT_TRUE(waitUntil([&] { return followed.count() == 2; }));
  EXPECT_EQ(at(), AppState::pathKey(inFolder));
  typeAt(*editor, 0, QStringLiteral(">"));
  editor->saveNow();
  EXPECT_EQ(bytes(inFolder), QByteArray("→Text!\n"));
  EXPECT_FALSE(QFileInfo::exists(vault.root() + "/Notes"));

  // Saved by replacement: another file moved onto the open path is a change, not a move;
  // and a note moved to a backup name with a new file in its place is not followed either.
  writeBytes(vault.root() + "/Archiv/.neu.md.tmp", "Ersetzt\n");
  // QFile::rename never replaces a file; rename(2) does.
  ASSERT_EQ(std::rename(QFile::encodeName(vault.root() + "/Archiv/.neu.md.tmp").constData(),
                        QFile::encodeName(inFolder).constData()),
            0);
  ASSERT_TRUE(waitUntil([&] { return view(*editor)->text() == "Ersetzt\n"; }));
  ASSERT_TRUE(QFile::rename(inFolder, inFolder + "~"));
  writeBytes(inFolder, "Neu geschrieben\n");
  ASSERT_TRUE(waitUntil([&] { return view(*editor)->text() == "Neu geschrieben\n"; }));
  EXPECT_EQ(followed.count(), 2);
  EXPECT_EQ(at(), AppState::pathKey(inFolder));
  EXPECT_FALSE(state->statusMessage());
}
