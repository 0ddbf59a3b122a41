/*
 * Stacks a search bar, hidden at first, above a Markdown text view and passes texts, jumps and
 * index changes on to that view. The buttons and the keys caught in the search field end in the
 * same methods, findNext and hideFindBar. The search keeps no position of its own: a match becomes
 * the view's selection, and the next search starts from there. The last jump token and index
 * version are remembered, so handing in the same value again neither scrolls nor restyles links.
 */
#include "app/editor/MarkdownEditorView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/look/Typography.h"

MarkdownEditorView::MarkdownEditorView(AppState* appState, PaletteState* palette, QWidget* parent)
    : QWidget(parent) {
  m_view = new MarkdownTextView(appState, palette, this);
  m_findBar = new QWidget(this);
  auto* bar = new QHBoxLayout(m_findBar);
  bar->setContentsMargins(8, 4, 8, 4);
  m_findField = new QLineEdit(m_findBar);
  m_findField->setPlaceholderText(QStringLiteral("Suchen"));
  m_findField->setClearButtonEnabled(true);
  m_findField->installEventFilter(this);
  auto* previous = new QToolButton(m_findBar);
  previous->setText(QStringLiteral("‹"));
  previous->setToolTip(QStringLiteral("Vorheriger Treffer (Umschalt+Return)"));
  auto* next = new QToolButton(m_findBar);
  next->setText(QStringLiteral("›"));
  next->setToolTip(QStringLiteral("Nächster Treffer (Return)"));
  auto* done = new QToolButton(m_findBar);
  done->setText(QStringLiteral("Fertig"));
  bar->addWidget(m_findField, 1);
  bar->addWidget(previous);
  bar->addWidget(next);
  bar->addWidget(done);
  m_findBar->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_findBar);
  layout->addWidget(m_view, 1);

  connect(previous, &QToolButton::clicked, this, [this] { findNext(true); });
  connect(next, &QToolButton::clicked, this, [this] { findNext(false); });
  connect(done, &QToolButton::clicked, this, &MarkdownEditorView::hideFindBar);
  auto* find = new QShortcut(QKeySequence::Find, this);
  // Works while the focus is in the text view or the find bar, but not elsewhere in the window.
  find->setContext(Qt::WidgetWithChildrenShortcut);
  connect(find, &QShortcut::activated, this, &MarkdownEditorView::showFindBar);
  // A lambda: the view's last edits may come while this wrapper is being destroyed.
  connect(m_view, &MarkdownTextView::textEdited, this, [this] { emit edited(); });
}

void MarkdownEditorView::loadText(const QString& text) { m_view->loadText(text); }

void MarkdownEditorView::setText(const QString& text) { m_view->setText(text); }

void MarkdownEditorView::setJump(const std::optional<AppState::JumpRequest>& jump) {
  // Tokens are compared, not lines, so a new token can jump to the same line again. The stored
  // token starts at 0, so a first request with token 0 is ignored.
  if (!jump || jump->token == m_lastJumpToken) return;
  m_lastJumpToken = jump->token;
  // Copied, because `jump` is a reference that may be gone when the timer fires.
  const int line = jump->line;
  // After the update that carried the request, so layout caused by it has happened.
  QTimer::singleShot(0, m_view, [view = QPointer<MarkdownTextView>(m_view), line] {
    if (view) view->scrollToLine(line);
  });
}

void MarkdownEditorView::setIndexVersion(qint64 version) {
  // Not tied to the version: missing images are retried on each call, links only when the number
  // differs.
  if (m_view->hasUnresolvedEmbeds()) m_view->restyleUnresolvedEmbeds();
  if (version != m_lastIndexVersion) m_view->restyleLinks();
  m_lastIndexVersion = version;
}

// Follows the same rules as the base font in MarkdownHighlighter::rebuildLooks, so change both
// together. An unknown weight stays light and an unknown family becomes the system font.
QFont MarkdownEditorView::baseFont() {
  const LookPalette& p = Theme::palette();
  int weight = QFont::Light;
  if (p.editorWeight == QLatin1String("regular")) weight = QFont::Normal;
  if (p.editorWeight == QLatin1String("medium")) weight = QFont::Medium;
  const AppFont family = fromRaw<AppFont>(p.fontFamily).value_or(AppFont::system);
  return Typography::nsFont(family, p.editorFontSize, weight, false);
}

// isVisible() would also be false while a parent is not shown; isHidden() tells only whether the
// bar itself was hidden.
bool MarkdownEditorView::isFindBarVisible() const { return !m_findBar->isHidden(); }

void MarkdownEditorView::showFindBar() {
  m_findBar->show();
  const QString selected = m_view->textCursor().selectedText();
  // The search runs within single paragraphs, so a selection across several could not match; the
  // previous search text then stays.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
    m_findField->setText(selected);
  m_findField->setFocus(Qt::ShortcutFocusReason);
  m_findField->selectAll();
}

void MarkdownEditorView::hideFindBar() {
  m_findBar->hide();
  m_view->setFocus(Qt::OtherFocusReason);
}

bool MarkdownEditorView::findNext(bool backwards) {
  const QString needle = m_findField->text();
  if (needle.isEmpty()) return false;
  QTextDocument* doc = m_view->document();
  const QTextDocument::FindFlags flags =
      backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  // Starts behind the selection, or before it when going backwards, and ignores case. In "ab ab"
  // with the first "ab" selected, it finds the one at 3; the next call finds nothing further and
  // wraps to 0.
  QTextCursor found = doc->find(needle, m_view->textCursor(), flags);
  if (found.isNull()) {
    QTextCursor wrap(doc);
    if (backwards) wrap.movePosition(QTextCursor::End);
    found = doc->find(needle, wrap, flags);
  }
  // Not found even from the far end: the selection stays as it was.
  if (found.isNull()) {
    QApplication::beep();
    return false;
  }
  m_view->setTextCursor(found);
  m_view->ensureCursorVisible();
  return true;
}

bool MarkdownEditorView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_findField && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      findNext(key->modifiers() & Qt::ShiftModifier);
      // Consumes the key, so neither the field nor a parent widget acts on it as well.
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      hideFindBar();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
