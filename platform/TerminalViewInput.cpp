// The terminal view's input: keys, input methods, the wheel, mouse selection and mouse
// reports, the context menu.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>
#include <algorithm>

#include "platform/TerminalView.h"

// ---- Keyboard ------------------------------------------------------------------------

namespace {

// Only these four modifiers are compared, so a keypad flag doesn't matter, while an added Alt or
// Meta makes the match fail. event() and keyPressEvent() both ask here, so a combination claimed
// in the first is handled in the second.
bool isCopyOrPaste(const QKeyEvent* e) {
  const auto mods = e->modifiers() &
                    (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  return mods == (Qt::ControlModifier | Qt::ShiftModifier) &&
         (e->key() == Qt::Key_C || e->key() == Qt::Key_V);
}

}  // namespace

// Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the key
// arrive in keyPressEvent() as a plain key press; otherwise a window shortcut such as Ctrl+F would
// take it from the program.
bool TerminalView::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* e = static_cast<QKeyEvent*>(event);
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Ctrl+Shift combinations stay the window's (the drawer toggle, search, …) apart from
    // copy and paste; every other key belongs to the program.
    if (!(ctrl && shift) || isCopyOrPaste(e)) {
      e->accept();
      return true;
    }
    return QWidget::event(event);
  }
  return QWidget::event(event);
}

// Tries the view's own keys first, then the named keys, Ctrl combinations and plain text. The
// first stage that matches returns, so the order decides who gets a key; what no stage takes goes
// to the base class.
void TerminalView::keyPressEvent(QKeyEvent* e) {
  const auto mods = e->modifiers();
  const bool ctrl = mods & Qt::ControlModifier;
  const bool shift = mods & Qt::ShiftModifier;
  const bool alt = mods & Qt::AltModifier;
  if (isCopyOrPaste(e)) {
    e->key() == Qt::Key_C ? copy() : pasteClipboard();
    return;
  }
  // A page is one row less than the screen, so one line stays in sight: 24 rows scroll by 23. The
  // lower bound of 1 keeps a one-row screen moving.
  if (shift && !ctrl && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
    scrollBy((e->key() == Qt::Key_PageUp ? 1 : -1) * std::max(1, m_screen->rows() - 1));
    return;
  }
  if (shift && !ctrl && e->key() == Qt::Key_Insert) {
    pasteClipboard();
    return;
  }
  using S = TerminalScreen;
  int key = -1;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = S::enter;
      break;
    case Qt::Key_Tab:
      key = S::tab;
      break;
    case Qt::Key_Backtab:
      key = S::backtab;
      break;
    case Qt::Key_Backspace:
      key = S::backspace;
      break;
    case Qt::Key_Escape:
      key = S::escape;
      break;
    case Qt::Key_Up:
      key = S::up;
      break;
    case Qt::Key_Down:
      key = S::down;
      break;
    case Qt::Key_Left:
      key = S::left;
      break;
    case Qt::Key_Right:
      key = S::right;
      break;
    case Qt::Key_Insert:
      key = S::insert;
      break;
    case Qt::Key_Delete:
      key = S::del;
      break;
    case Qt::Key_Home:
      key = S::home;
      break;
    case Qt::Key_End:
      key = S::end;
      break;
    case Qt::Key_PageUp:
      key = S::pageUp;
      break;
    case Qt::Key_PageDown:
      key = S::pageDown;
      break;
    default:
      // F5 becomes function1 + 4, which needs the function keys to be numbered in sequence in
      // TerminalScreen as they are in Qt.
      if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12)
        key = S::function1 + (e->key() - Qt::Key_F1);
  }
  if (key >= 0) {
    m_screen->sendKey(key, shift, alt, ctrl);
    typed();
    return;
  }
  if (ctrl) {
    // The key code names the unshifted key whatever the layout's text says (Ctrl hides it).
    char32_t c = 0;
    const int k = e->key();
    // Letters must be tested first, since their codes also lie in the ASCII range below: Key_A is
    // 0x41 and becomes 'a', with Shift passed on separately. A key outside ASCII leaves c at 0 and
    // falls through to its text.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
      c = char32_t('a' + (k - Qt::Key_A));
    else if (k >= 0x20 && k < 0x7f)
      c = char32_t(k);
    if (c) {
      m_screen->sendChar(c, shift, alt, true);
      typed();
      return;
    }
  }
  const QString text = e->text();
  // Modifier keys pressed alone have no text, and a lone control character is not sent as text;
  // both end in the base class.
  if (!text.isEmpty() && !(text.size() == 1 && text.at(0).unicode() < 0x20)) {
    m_screen->sendText(text, alt && !ctrl);
    typed();
    return;
  }
  QWidget::keyPressEvent(e);
}

// One event can carry finished text and a new composition, so the commit is sent first. The
// preedit is only kept for paintEvent() to draw at the caret and never reaches the program; an
// empty one ends the composition.
void TerminalView::inputMethodEvent(QInputMethodEvent* e) {
  if (!e->commitString().isEmpty()) {
    m_screen->sendText(e->commitString());
    typed();
  }
  m_preedit = e->preeditString();
  update();
  e->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
  const QPoint c = m_screen->cursor();
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImFont:
      return m_font;
    case Qt::ImCursorRectangle:
      return QRectF(c.x() * m_cellWidth, c.y() * m_cellHeight, m_cellWidth, m_cellHeight).toRect();
    case Qt::ImHints:
      return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    default:
      return QWidget::inputMethodQuery(query);
  }
}

// The caret's look depends on hasFocus(), so gaining or losing focus needs a repaint.
void TerminalView::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void TerminalView::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

// ---- Mouse ---------------------------------------------------------------------------

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const {
  // Shift leaves selection to the user even when the program reads the mouse.
  return m_screen->mouseMode() != TerminalScreen::MouseMode::none &&
         !(modifiers & Qt::ShiftModifier) && m_scroll == 0;
}

// The wheel has three uses, tried in order: reports to the program, arrow keys on the alternate
// screen, and the scroll-back. A delta of 120 gives 3 lines; one below 40 rounds to 0 and does
// nothing.
void TerminalView::wheelEvent(QWheelEvent* e) {
  const int notches = e->angleDelta().y() / 40;  // three lines per 120
  if (notches == 0) return;
  if (reportsMouse(e->modifiers())) {
    const QPoint cell = cellAt(e->position());
    // mouseButton() takes no position, so the pointer is moved first. The row comes before the
    // column.
    m_screen->mouseMove(cell.y(), cell.x(), false, false, false);
    // The added 1 makes a movement of one or two lines still send a press. Wheel buttons 4 and 5
    // have no release.
    for (int i = 0; i < std::abs(notches) / 3 + 1; ++i) {
      m_screen->mouseButton(notches > 0 ? 4 : 5, true, false, false, false);
    }
    return;
  }
  if (m_screen->altScreen()) {
    // Full-screen programs without mouse reports scroll with the arrow keys.
    for (int i = 0; i < std::abs(notches); ++i)
      m_screen->sendKey(notches > 0 ? TerminalScreen::up : TerminalScreen::down, false, false,
                        false);
    return;
  }
  scrollBy(notches);
}

void TerminalView::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (reportsMouse(e->modifiers())) {
    const QPoint cell = cellAt(e->position());
    const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::MiddleButton ? 2 : 3;
    m_screen->mouseMove(cell.y(), cell.x(), false, false, false);
    m_screen->mouseButton(button, true, false, false, false);
    return;
  }
  if (e->button() == Qt::LeftButton) {
    // A click without a drag selects nothing; the drag makes the selection.
    m_selection.reset();
    m_selecting = true;
    // Kept as an absolute line, counting those already dropped from the scroll-back, so the anchor
    // stays with its text while output runs on.
    m_pressAt = absoluteAt(e->position());
    update();
  } else if (e->button() == Qt::MiddleButton) {
    // Only platforms with a separate selection clipboard, such as X11, paste on a middle click.
    if (QApplication::clipboard()->supportsSelection())
      paste(QApplication::clipboard()->text(QClipboard::Selection));
  }
}

void TerminalView::mouseMoveEvent(QMouseEvent* e) {
  if (reportsMouse(e->modifiers())) {
    // Mode move reports all motion, drag only motion with a button held. Other modes report
    // nothing, yet still return below so that no selection starts.
    if (m_screen->mouseMode() == TerminalScreen::MouseMode::move ||
        (e->buttons() && m_screen->mouseMode() == TerminalScreen::MouseMode::drag)) {
      const QPoint cell = cellAt(e->position());
      m_screen->mouseMove(cell.y(), cell.x(), false, false, false);
    }
    return;
  }
  if (!m_selecting || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint at = absoluteAt(e->position());
  // The first movement creates the selection and later ones shift only its end. The end may lie
  // before the anchor; paintEvent() puts the two in order.
  if (!m_selection) m_selection = Selection{m_pressAt, at};
  m_selection->end = at;
  update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* e) {
  if (reportsMouse(e->modifiers())) {
    const QPoint cell = cellAt(e->position());
    const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::MiddleButton ? 2 : 3;
    m_screen->mouseMove(cell.y(), cell.x(), false, false, false);
    m_screen->mouseButton(button, false, false, false, false);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  m_selecting = false;
  // After a click without a drag there is no selection, and the clipboard keeps its content.
  if (m_selection && QApplication::clipboard()->supportsSelection())
    QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (reportsMouse(e->modifiers()) || e->button() != Qt::LeftButton) return;
  // A word: the run of non-blank characters around the clicked cell.
  const QPoint at = absoluteAt(e->position());
  const int dropped = int(m_screen->droppedLines());
  const QString text =
      m_screen->text({0, at.y() - dropped}, {m_screen->columns() - 1, at.y() - dropped});
  // A click past the end of the line's text or on a blank selects nothing; the test also guards
  // the indexing below.
  if (at.x() >= text.size() || text.at(at.x()).isSpace()) return;
  // Both ends are inclusive: in "ls -la foo" a click on column 4 gives 3 to 5, "-la".
  int from = at.x(), to = at.x();
  while (from > 0 && !text.at(from - 1).isSpace()) --from;
  while (to + 1 < text.size() && !text.at(to + 1).isSpace()) ++to;
  m_selection = Selection{{from, at.y()}, {to, at.y()}};
  // Movement with the button still down would otherwise drag the word's end along.
  m_selecting = false;
  if (QApplication::clipboard()->supportsSelection())
    QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
  update();
}

void TerminalView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(QStringLiteral("Kopieren"), this, &TerminalView::copy);
  // Shown as a hint beside the entry; with the menu closed, keyPressEvent() handles the keys.
  copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  copyAction->setEnabled(m_selection.has_value());
  QAction* pasteAction =
      menu.addAction(QStringLiteral("Einfügen"), this, &TerminalView::pasteClipboard);
  pasteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  // Worked out once as the menu opens, since exec() blocks until it closes.
  pasteAction->setEnabled(isRunning() && !QApplication::clipboard()->text().isEmpty());
  menu.exec(e->globalPos());
}
