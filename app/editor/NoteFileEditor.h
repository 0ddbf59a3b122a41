#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/editor/BlockLayout.h"
#include "app/state/EditorBuffer.h"

class AppState;
class PaletteState;
class QTimer;
class MarkdownEditorView;

// The editor of one note file. Reads the file when built (a missing file shows the
// template), shows the note's body without its frontmatter, saves 0.8 s after the last
// change with an atomic UTF-8 write, asks for an index rebuild 0.3 s after each save,
// takes over what other writers put into the file, and registers an editor buffer so that
// they see its unsaved text. A different file means a new editor.
//
// A file that exists but cannot be read as UTF-8 opens read-only, registers no buffer and
// is never written. A failed save keeps the text unsaved, says so in the status line and
// is retried on the next change, flush or close; the closing save runs when the editor is
// destroyed, and if it fails the text goes to a copy in "Wiederherstellung" beside the
// state file.
class NoteFileEditor : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString fileURL;       // the note file (absolute path)
    QString templateText;  // shown when the file does not exist
    bool badgesEnabled = true;
    bool surface = false;  // on the inset surface
    std::optional<double> maxTextWidth;
    MarkerMode markerMode = MarkerMode::glyph;
  };

  NoteFileEditor(AppState& appState, PaletteState* palette, Options options,
               QWidget* parent = nullptr);
  ~NoteFileEditor() override;

  const Options& options() const { return m_options; }
  // The full note text as the editor holds it (frontmatter included, the file's own line
  // endings), and the text last read from or written to the file.
  const QString& text() const;
  const QString& loadedText() const { return m_loadedText; }
  bool hasUnsavedChanges() const { return text() != m_loadedText; }
  bool isReadOnly() const { return m_readOnly; }
  MarkdownEditorView* editor() const { return m_editor; }

  // Saves now when something is unsaved (a pending autosave is dropped).
  void saveNow();
  // The closing step: saves, and unregisters the buffer.
  void close();
  // How the host brings this editor forward when its file is opened again (a window raised,
  // a tab selected); without one, a visible editor raises its own window.
  void setRevealAction(std::function<bool()> reveal);

  static constexpr int autosaveDelayMs = 800;

 signals:
  // A change of the full text; `unsaved` when it differs from the file's. Typing is
  // reported once it pauses (with the autosave), every other change at once.
  void textChanged(const QString& text, bool unsaved);

 private:
  void load();
  void setFullText(const QString& text);
  void changed();
  void bodyEdited();
  // Puts the typed body into the full text; true when that changed it.
  bool takeEdits();
  // Reports typing not reported yet.
  void reportEdits();
  void scheduleSave();
  bool writeFile();
  void syncFromDisk();
  void pushJump();
  QString bodyOf(const QString& text) const;
  void showBody();
  QString displayName() const;

  AppState& m_appState;
  Options m_options;
  MarkdownEditorView* m_editor = nullptr;
  QTimer* m_saveTimer = nullptr;
  EditorBufferPtr m_buffer;
  QString m_text;
  QString m_loadedText;
  bool m_crlf = false;
  bool m_readOnly = false;
  bool m_closed = false;
  int m_pushing = 0;
  bool m_editsPending = false;  // the view's body changed since the full text took it
  bool m_unreported = false;    // the full text changed by typing and was not reported
  std::function<bool()> m_reveal;
};
