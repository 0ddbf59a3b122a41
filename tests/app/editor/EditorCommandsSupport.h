#pragma once

#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "app/editor/MarkdownTextView.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace editor_test {

// "‸" marks the caret, "«" and "»" a selection; the rest is the text.
struct Marked {
  QString text;
  TextRange selection;
};

inline Marked unmark(const QString& marked) {
  Marked m;
  qsizetype start = -1;
  qsizetype end = -1;
  for (QChar c : marked) {
    if (c == u'‸') {
      start = end = m.text.size();
    } else if (c == u'«') {
      start = m.text.size();
    } else if (c == u'»') {
      end = m.text.size();
    } else {
      m.text.append(c);
    }
  }
  if (start < 0) start = end = m.text.size();
  m.selection = TextRange{start, end - start};
  return m;
}

// The view's text with its selection marked the same way.
inline QString marked(const MarkdownTextView& view) {
  QString s = view.text();
  const QTextCursor c = view.textCursor();
  if (c.hasSelection()) {
    s.insert(c.selectionEnd(), u'»');
    s.insert(c.selectionStart(), u'«');
  } else {
    s.insert(c.position(), u'‸');
  }
  return s;
}

inline void load(MarkdownTextView& view, const QString& text) {
  const Marked m = unmark(text);
  view.loadText(m.text);
  QTextCursor c = view.textCursor();
  c.setPosition(static_cast<int>(m.selection.location));
  c.setPosition(static_cast<int>(m.selection.end()), QTextCursor::KeepAnchor);
  view.setTextCursor(c);
}

// A shown, active window holding a focused editor, so floating views have a window and the
// shortcut machinery runs as in the program.
struct EditorWindow {
  explicit EditorWindow(AppState* state = nullptr, QSize size = QSize(640, 420)) {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 40, 20, 20);
    view = new MarkdownTextView(state, nullptr, window.get());
    layout->addWidget(view);
    window->resize(size);
    window->show();
    QApplication::setActiveWindow(window.get());
    window->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
    waitFor([this] { return view->hasFocus(); }, 2000);
  }
  std::unique_ptr<QWidget> window;
  MarkdownTextView* view = nullptr;
};

}  // namespace editor_test
