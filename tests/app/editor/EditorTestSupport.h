#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/EditorBlockData.h"
#include "app/editor/EditorDocumentLayout.h"

namespace editor_test {

// Runs the event loop until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition() && !deadline.hasExpired()) QTest::qWait(10);
  return condition();
}

// The format a character is drawn with (the styling's additional formats of its block).
inline QTextCharFormat formatAt(const MarkdownTextView& view, int position) {
  const QTextBlock block = view.document()->findBlock(position);
  const int relative = position - block.position();
  QTextCharFormat result;
  for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
    if (relative >= r.start && relative < r.start + r.length) result = r.format;
  }
  return result;
}

// Invisible and (next to) without width.
inline bool isHidden(const QTextCharFormat& f) {
  return f.fontPointSize() > 0 && f.fontPointSize() < 0.01 && f.foreground().color().alpha() == 0;
}

inline const EditorBlockData* dataOf(const QTextBlock& block) {
  return dynamic_cast<const EditorBlockData*>(block.userData());
}

inline void putCaret(MarkdownTextView& view, int position) {
  QTextCursor c = view.textCursor();
  c.setPosition(position);
  view.setTextCursor(c);
}

// Types text the way a keyboard delivers it (also characters QTest has no key for).
inline void typeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// A shown view of a given size, for key and mouse events.
inline void show(QWidget& widget, QSize size = QSize(600, 400)) {
  widget.resize(size);
  widget.show();
  QApplication::setActiveWindow(&widget);
  widget.activateWindow();
}

}  // namespace editor_test
