// Saving a note when the disk refuses the write, and the quit check that asks whether
// anything typed is still unsaved.

#include <QFile>
#include <cerrno>

#include "app/editor/MarkdownEditorView.h"
#include "app/editor/NoteFileEditor.h"
#include "core/text/Files.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/NoteFileEditorFixture.h"

using namespace editor_test;

namespace {

long diskFull(int, const void*, unsigned long) {
  errno = ENOSPC;
  return -1;
}

struct DiskFull {
  DiskFull() { Files::setWriteCallForTesting(&diskFull); }
  ~DiskFull() { Files::setWriteCallForTesting(nullptr); }
};

class NoteSaveFailureTest : public NoteFileEditorFixture {
 protected:
  static void typeAtEnd(NoteFileEditor& e, const QString& text) {
    MarkdownTextView* view = e.editor()->textView();
    view->setFocus();
    putCaret(*view, view->text().size());
    QTest::keyClicks(view, text);
  }
};

}  // namespace

TEST_F(NoteSaveFailureTest, AFullDiskKeepsTheFileAndTheTypedTextAndTheNextSaveWritesIt) {
  const QByteArray old = "# Privat\n\n- [ ] offen\n";
  const QString path = put("Privat.md", QString::fromUtf8(old));
  auto editor = open(path);
  typeAtEnd(*editor, "neu");
  {
    DiskFull full;
    editor->saveNow();
  }
  EXPECT_EQ(Files::read(path), old);
  EXPECT_TRUE(state->statusMessage().value_or("").endsWith(
      "konnte nicht gespeichert werden: Kein Speicherplatz auf dem Gerät"))
      << state->statusMessage().value_or("").toStdString();
  EXPECT_TRUE(editor->editor()->textView()->text().endsWith("neu"));
  EXPECT_EQ(state->flushEditors().size(), 0) << "the flush after the fault writes it";
  EXPECT_TRUE(Files::read(path)->endsWith("neu"));

  // A todo added on the start board goes through the same write.
  const QByteArray saved = *Files::read(path);
  {
    DiskFull full;
    state->setStatusMessage(std::nullopt);
    EXPECT_FALSE(state->mutateNote(put("Arbeit.md", "- [ ] a\n"), [](const QString& t) {
      return std::optional<QString>(t + "- [ ] b\n");
    }));
  }
  EXPECT_EQ(vault.read("Arbeit.md"), "- [ ] a\n");
  EXPECT_TRUE(state->statusMessage().value_or("").contains("Kein Speicherplatz auf dem Gerät"));
  EXPECT_EQ(Files::read(path), saved);
}

TEST_F(NoteSaveFailureTest, QuitCountsOnlyEditsNotYetWritten) {
  ASSERT_TRUE(state->addCustomProject("Garten"));
  const QString note = state->config().vododiFile(state->allProjects().last());
  ASSERT_FALSE(QFile::exists(note));
  // The project's page shows its template; nothing is typed, nothing is lost.
  auto editor = open(note, "# Garten\n\n");
  EXPECT_EQ(state->flushEditors(), QStringList{});
  EXPECT_FALSE(QFile::exists(note)) << "the quit check creates no note";

  // Typed text that cannot be written keeps the quit back.
  DiskFull full;
  typeAtEnd(*editor, "x");
  EXPECT_EQ(state->flushEditors(), QStringList{note});
}
