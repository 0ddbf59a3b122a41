#pragma once

#include <QFont>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/editor/MarkdownTextView.h"
#include "app/state/AppState.h"

class QLineEdit;
class QLabel;

// The editor's text view with its find bar (Strg+F; Return and Umschalt+Return find the
// next and previous match, Esc closes). Its builder hands it the inputs of one editor and
// re-hands them when they change; the wrapper applies only what changed.
class MarkdownEditorView : public QWidget {
  Q_OBJECT
 public:
  explicit MarkdownEditorView(AppState* appState = nullptr, PaletteState* palette = nullptr,
                          QWidget* parent = nullptr);

  MarkdownTextView* textView() const { return m_view; }

  // The text shown; setText takes an outside text (only what differs is replaced).
  QString text() const { return m_view->text(); }
  void loadText(const QString& text);
  void setText(const QString& text);

  void setBadgesEnabled(bool enabled) { m_view->setBadgesEnabled(enabled); }
  void setFileURL(const QString& path) { m_view->setNoteURL(path); }
  void setMarkerMode(MarkerMode mode) { m_view->setMarkerMode(mode); }
  void setMaxTextWidth(std::optional<double> width) { m_view->setMaxTextWidth(width); }
  void setOnMergeProperties(std::function<void(const QList<Frontmatter::Entry>&)> callback) {
    m_view->onMergeProperties = std::move(callback);
  }
  // A request with a token not seen yet scrolls to its line once the current update has
  // run; `line` counts lines of the shown text.
  void setJump(const std::optional<AppState::JumpRequest>& jump);
  // A new note index restyles the links; images not found yet are looked for again.
  void setIndexVersion(qint64 version);

  // The editor's body font of the current look.
  static QFont baseFont();

  bool isFindBarVisible() const;
  void showFindBar();
  void hideFindBar();
  // Finds the find field's text after (or before) the selection, wrapping around.
  bool findNext(bool backwards = false);

 signals:
  // An edit in the view changed the text. Carries nothing: reading the whole text costs as
  // much as the note is long, so a listener reads `text()` when it needs it.
  void edited();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MarkdownTextView* m_view;
  QWidget* m_findBar;
  QLineEdit* m_findField;
  qint64 m_lastJumpToken = 0;
  qint64 m_lastIndexVersion = 0;
};
