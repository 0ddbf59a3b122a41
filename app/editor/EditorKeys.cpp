// The editor's keyboard: its command keys, Return, Tab, Backspace, the arrows and Escape
// while the suggestion list shows, and the line edits they run.

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>

#include "app/editor/EditorLines.h"
#include "app/editor/EditorText.h"
#include "app/editor/MarkdownTextView.h"
#include "app/look/Theme.h"
#include "core/notes/EditorShortcuts.h"
#include "core/notes/InlineStyle.h"
#include "core/notes/LineEditing.h"

namespace {

// Turns key presses into edits of the Markdown text. handleCommandKey first deals with the keys
// whose meaning depends on the editor's state, then asks commandKeyRow for a Row that names the
// style, status, move or indent to run. event puts the same question when Qt offers a key as a
// shortcut override, so the two agree on which combinations belong to the editor. The line edits
// compute all offsets against the text as it was before the change, and then map or place the
// selection for the text after it.
constexpr Qt::KeyboardModifiers kCompared =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Leaves commandKeyRow as a plain int, since this enum is local to the file; none means the key is
// no command. The two bracket rows have no entry in the table below and come only from the bracket
// test.
enum Row {
  none = 0,
  bold = 2,
  italic,
  highlight,
  strikethrough,
  inlineCode,
  done,
  resolved,
  linesUp,
  linesDown,
  indent,
  outdent,
  bracketIndent,
  bracketOutdent,
};

// A command key and the keyboard switch that turns it off, if any.
struct CommandKey {
  QKeyCombination keys;
  Row row;
  // A pointer to the option rather than its value, so the switch is read from the current palette
  // at each lookup. Null means the key is always on.
  bool EditorKeyboardOptions::*switchedBy = nullptr;
};

constexpr CommandKey kCommandKeys[] = {
    {EditorShortcuts::bold, bold},
    {EditorShortcuts::italic, italic},
    {EditorShortcuts::highlight, highlight},
    {EditorShortcuts::inlineCode, inlineCode},
    {EditorShortcuts::strikethrough, strikethrough},
    {EditorShortcuts::done, done, &EditorKeyboardOptions::statusShortcuts},
    {EditorShortcuts::resolved, resolved, &EditorKeyboardOptions::statusShortcuts},
    {EditorShortcuts::linesUp, linesUp, &EditorKeyboardOptions::moveLines},
    {EditorShortcuts::linesDown, linesDown, &EditorKeyboardOptions::moveLines},
    {EditorShortcuts::indent, indent, &EditorKeyboardOptions::indentShortcuts},
    {EditorShortcuts::outdent, outdent, &EditorKeyboardOptions::indentShortcuts},
};

}  // namespace

int MarkdownTextView::commandKeyRow(const QKeyEvent* event) const {
  // The mask drops flags such as the keypad one, so they cannot spoil the exact comparison below.
  const Qt::KeyboardModifiers mods = event->modifiers() & kCompared;
  const EditorKeyboardOptions& options = Theme::palette().keyboard;
  const int key = event->key();
  for (const CommandKey& command : kCommandKeys) {
    // Modifiers must match exactly: an extra Shift or Alt makes it a different key. An entry that
    // is switched off is passed over and the search goes on.
    if (mods == command.keys.keyboardModifiers() && key == command.keys.key() &&
        (!command.switchedBy || options.*command.switchedBy))
      return command.row;
  }
  // Brackets: Control without Shift or Meta; Alt (and AltGr) may be held, as German layouts
  // type brackets with AltGr.
  if ((mods & Qt::ControlModifier) && !(mods & (Qt::ShiftModifier | Qt::MetaModifier)) &&
      options.indentShortcuts) {
    const QString typed = event->text();
    // Either the key code or the typed character is enough, so a layout that reports another key
    // code for its bracket still matches.
    if (key == EditorShortcuts::bracketIndent.key() || typed == QStringLiteral("]"))
      return bracketIndent;
    if (key == EditorShortcuts::bracketOutdent.key() || typed == QStringLiteral("["))
      return bracketOutdent;
  }
  return none;
}

// Returns true when the key is used up, even if no text changed. Inside the first switch, "break"
// passes the key on to the command lookup, while "return false" gives it up without one.
bool MarkdownTextView::handleCommandKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & kCompared;
  const EditorKeyboardOptions options = Theme::palette().keyboard;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (mods == EditorShortcuts::softBreak.keyboardModifiers()) {
        // A bare line break: no suggestion, slash command or list continuation.
        const TextRange range = selectedRange();
        // A read-only view still swallows the key.
        if (isReadOnly()) return true;
        replaceAndSelect(range, QStringLiteral("\n"), TextRange{range.location + 1, 0});
        ensureCursorVisible();
        return true;
      }
      if (mods == Qt::NoModifier) {
        insertNewlineSmart();
        return true;
      }
      return false;  // Ctrl+Return belongs to the terminal hook
    case Qt::Key_Tab:
      if (mods != Qt::NoModifier) return false;
      // The order decides who gets Tab: an open suggestion list, then a table cell, and only then
      // the indent.
      if (suggestionsVisible()) {
        applySuggestion();
      } else if (!moveTableCell(true)) {
        modifyIndent(false);
      }
      return true;
    case Qt::Key_Backtab:
      // Shift is let through because Qt reports Shift+Tab as Backtab, usually with the Shift flag
      // still set.
      if (mods != Qt::NoModifier && mods != Qt::ShiftModifier) return false;
      // modifyIndent returns false when no line had indentation to remove, and that is what lets
      // Shift+Tab cycle the line markers instead.
      if (!moveTableCell(false) && !modifyIndent(true)) cycleLineMarker();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (mods != Qt::NoModifier || !suggestionsVisible()) break;
      qsizetype n = 0;
      switch (suggestionKind) {
        case SuggestionKind::slash:
          n = suggestionMatches.size();
          break;
        case SuggestionKind::link:
          n = linkSuggestions.size();
          break;
        case SuggestionKind::templates:
          n = templateSuggestions.size();
          break;
      }
      // Also keeps the modulo below from dividing by zero.
      if (n <= 0) break;
      const int step = event->key() == Qt::Key_Up ? -1 : 1;
      // Adding n keeps the sum from going negative, so the choice wraps at both ends: with five
      // entries, Up from 0 gives (0 - 1 + 5) % 5 = 4 and Down from 4 gives 0.
      suggestionIndex = static_cast<int>((suggestionIndex + step + n) % n);
      showSuggestionPanel();
      return true;
    }
    case Qt::Key_Escape:
      if (!suggestionsVisible()) break;
      hideSuggestions();
      return true;
    case Qt::Key_Backspace: {
      // Joining a line to one that ends in "\r\n" takes the pair: no bare carriage return
      // is left inside the joined line.
      const TextRange sel = selectedRange();
      const QTextBlock block = document()->findBlock(static_cast<int>(sel.location));
      if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) && sel.isEmpty() &&
          sel.location == block.position() && sel.location >= 2 &&
          document()->characterAt(static_cast<int>(sel.location) - 2) ==
              EditorText::carriageReturnStandIn) {
        apply(TextEdit{TextRange{sel.location - 2, 2}, QString(), TextRange{sel.location - 2, 0}});
        return true;
      }
      if (mods != Qt::NoModifier || !options.smartBackspace) break;
      if (const auto edit = LineEditing::deleteBackward(text(), selectedRange())) {
        apply(*edit);
        return true;
      }
      break;
    }
    default:
      break;
  }

  const int row = commandKeyRow(event);
  if (row == none) return false;
  // When toggle yields no edit the text stays as it is, but the key still counts as handled.
  const auto styled = [this, &options](InlineStyle style) {
    if (const auto edit = InlineStyle::toggle(style, text(), selectedRange(), options.wrapWord))
      apply(*edit);
  };
  switch (row) {
    case bold:
      styled(InlineStyle::bold);
      break;
    case italic:
      styled(InlineStyle::italic);
      break;
    case highlight:
      styled(InlineStyle::highlight);
      break;
    case strikethrough:
      styled(InlineStyle::strikethrough);
      break;
    case inlineCode:
      toggleInlineCode();
      break;
    case done:
    case resolved:
      applyStatus(row == done ? MarkerRole::done : MarkerRole::resolved,
                  EditorLines::linesOf(text(), selectedRange()), StatusCaret::keepInLine);
      break;
    case linesUp:
    case linesDown:
      if (const auto edit = LineEditing::moveLines(text(), selectedRange(), row == linesUp)) {
        apply(*edit);
      } else {
        QApplication::beep();
      }
      break;
    case indent:
    case bracketIndent:
      modifyIndent(false);
      break;
    case outdent:
    case bracketOutdent:
      modifyIndent(true);
      break;
    default:
      return false;
  }
  return true;
}

bool MarkdownTextView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod: {
      // A key's edits and the selection they set come first, its selection handling after.
      SelectionBatch batch(this);
      // The base handler finishes before the batch goes out of scope, and that order is what the
      // batch relies on.
      return QTextEdit::event(event);
    }
    default:
      break;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // The editor's own keys win over window and menu shortcuts.
    auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the override makes Qt deliver the key as a normal key press instead of firing a
    // shortcut. In a read-only view, or with its switch off, the key stays free for the window.
    if (!isReadOnly() && commandKeyRow(key) != none) {
      event->accept();
      return true;
    }
  } else if (event->type() == QEvent::ParentChange) {
    // Moving to another parent inside the same window changes nothing; only a different window
    // triggers leaveWindow.
    if (m_panelsWindow && m_panelsWindow != window()) leaveWindow();
  }
  return QTextEdit::event(event);
}

void MarkdownTextView::focusOutEvent(QFocusEvent* event) {
  hideSuggestions();
  hideFormatPill();
  // Marker circles and the empty-line hint depend on focus. update only schedules the repaint, so
  // it happens after the base class has handled the event.
  viewport()->update();
  QTextEdit::focusOutEvent(event);
}

void MarkdownTextView::insertNewlineSmart() {
  if (suggestionsVisible()) {
    applySuggestion();
    return;
  }
  const TextRange selection = selectedRange();
  // Comes before the smart newline, so a slash command is not taken for text to continue on the
  // next line.
  if (handleSlashCommand(static_cast<int>(selection.location), true)) return;
  if (Theme::palette().keyboard.smartNewline) {
    if (const auto edit = LineEditing::newline(text(), selection, Theme::palette().markerSet)) {
      apply(*edit);
      return;
    }
  }
  // The plain break; the slash step above has had its turn.
  if (isReadOnly()) return;
  replaceAndSelect(selection, QStringLiteral("\n"), TextRange{selection.location + 1, 0});
  ensureCursorVisible();
}

// ---- Line edits ---------------------------------------------------------------------------------

void MarkdownTextView::toggleInlineCode() {
  const QString s = text();
  const TextRange sel = selectedRange();
  const qsizetype l = sel.location;
  const qsizetype n = sel.length;
  const QChar tick = u'`';
  // With nothing selected the caret goes between the new ticks: at 5 the pair fills 5 and 6 and
  // the caret stands at 6.
  if (n == 0) {
    const QString pair = QStringLiteral("``");
    if (!shouldChangeText(sel, pair)) return;
    replaceAndSelect(sel, pair, TextRange{l + 1, 0});
    return;
  }
  const QString inner = s.mid(l, n);
  // Ticks just outside the selection are removed with it. With "code" selected in "a `code` b", l
  // is 3 and n is 4, so the range 2 to 8 becomes "code", selected from 2. The bounds tests come
  // first because at() must not be called outside the string.
  if (l > 0 && sel.end() < s.size() && s.at(l - 1) == tick && s.at(sel.end()) == tick) {
    apply(TextEdit{TextRange{l - 1, n + 2}, inner, TextRange{l - 1, n}});
  } else if (n > 1 && inner.startsWith(tick) && inner.endsWith(tick)) {
    // Here the ticks are part of the selection. n > 1 keeps a single selected tick from counting
    // as both the opening and the closing one.
    apply(TextEdit{sel, inner.mid(1, n - 2), TextRange{l, n - 2}});
  } else {
    apply(TextEdit{sel, QString(tick) + inner + tick, TextRange{l + 1, n}});
  }
}

void MarkdownTextView::toggleHeading(int level) {
  const QString s = text();
  const TextRange lines = EditorLines::linesOf(s, selectedRange());
  QString line = s.mid(lines.location, lines.length);
  const bool feed = line.endsWith(u'\n');
  // The feed is set aside so that the caret can be placed at the end of the line, before the
  // break.
  if (feed) line.chop(1);
  qsizetype tabs = 0;
  while (tabs < line.size() && line.at(tabs) == u'\t') ++tabs;
  QString rest = LineMarkers::setting(std::nullopt, line.mid(tabs));
  qsizetype hashes = 0;
  while (hashes < rest.size() && rest.at(hashes) == u'#') ++hashes;
  rest.remove(0, hashes);
  // Only a space that followed hashes is dropped; a plain line keeps its leading space.
  if (hashes > 0 && rest.startsWith(u' ')) rest.remove(0, 1);
  // The same level again removes the heading, another level replaces it: on "# A", level 1 gives
  // "A" and level 2 gives "## A".
  const QString prefix = hashes == level ? QString() : QString(level, u'#') + u' ';
  const QString replaced = line.left(tabs) + prefix + rest;
  const QString newLine = replaced + (feed ? QStringLiteral("\n") : QString());
  if (!shouldChangeText(lines, newLine)) return;
  replaceAndSelect(lines, newLine, TextRange{lines.location + replaced.size(), 0});
  ensureCursorVisible();
}

// Returns true only if the text was changed; the Backtab case depends on this.
bool MarkdownTextView::modifyIndent(bool outdent) {
  const QString s = text();
  const TextRange sel = selectedRange();
  const TextRange range = EditorLines::linesOf(s, sel);
  QString chunk = s.mid(range.location, range.length);
  const bool feed = chunk.endsWith(u'\n');
  // Without this cut, split would yield an extra empty entry after the last feed, and indenting
  // would put a tab on the following line.
  if (feed) chunk.chop(1);
  QStringList lines = chunk.split(u'\n');
  // The three lists run in parallel: entry i of each belongs to line i.
  QList<qsizetype> starts;  // old starts, absolute
  QList<qsizetype> ends;    // old ends before the break
  QList<int> changes;
  bool any = false;
  qsizetype at = range.location;
  for (QString& line : lines) {
    // Start, end and the step to the next line must be taken before the line is edited, because
    // the map below works on old offsets.
    starts.append(at);
    ends.append(at + line.size());
    at += line.size() + 1;
    int change = 0;
    if (!outdent) {
      line.prepend(u'\t');
      change = 1;
    } else if (line.startsWith(u'\t')) {
      line.remove(0, 1);
      // Outdenting takes one tab or exactly four spaces; a line with fewer spaces stays as it is.
      change = -1;
    } else if (line.startsWith(QStringLiteral("    "))) {
      line.remove(0, 4);
      change = -4;
    }
    if (change != 0) any = true;
    changes.append(change);
  }
  if (!any) return false;
  const QString replacement = lines.join(u'\n') + (feed ? QStringLiteral("\n") : QString());
  if (!shouldChangeText(range, replacement)) return false;
  SelectionBatch batch(this);
  replaceCharacters(range, replacement);
  // Carries an old position over by adding the changes of the lines before it and of its own line.
  // Outdenting "\ta\n\tb" moves 5 to 5 - 1 - 1 = 3. The max holds a position inside a removed
  // indent on its own line: 3 would become 1, but line two now starts at 2.
  const auto map = [&](qsizetype pos) {
    qsizetype i = 0;
    while (i < ends.size() - 1 && ends[i] < pos) ++i;
    qsizetype before = 0;
    for (qsizetype j = 0; j < i; ++j) before += changes[j];
    return std::max(starts[i] + before, pos + before + changes[i]);
  };
  const qsizetype start = map(sel.location);
  const qsizetype end = sel.length > 0 ? map(sel.end()) : start;
  select(TextRange{start, std::max<qsizetype>(0, end - start)});
  ensureCursorVisible();
  return true;
}

void MarkdownTextView::cycleLineMarker() {
  const QString s = text();
  const TextRange sel = selectedRange();
  const TextRange range = EditorLines::linesOf(s, sel);
  struct Found {
    qsizetype location;
    qsizetype length;
  };
  QList<Found> found;
  QString firstGlyph;
  qsizetype at = range.location;
  // The second condition gives an empty range one pass; the loop would otherwise skip it.
  while (at < range.end() || (at == range.location && range.length == 0)) {
    qsizetype feed = s.indexOf(u'\n', at);
    if (feed < 0 || feed > range.end()) feed = range.end();
    if (const auto marker = LineMarkers::marker(s.mid(at, feed - at))) {
      if (found.isEmpty()) firstGlyph = marker->glyph;
      found.append({at + marker->offset, marker->glyph.size()});
    }
    if (feed >= range.end()) break;
    at = feed + 1;
  }
  if (found.isEmpty()) return;
  // The first marker found sets the next glyph for every line, so mixed markers end up alike.
  const QString glyph = LineMarkers::next(firstGlyph, Theme::palette().markerSet);
  QString replacement = s.mid(range.location, range.length);
  // From the last to the first, so that a glyph of another length does not shift the places still
  // to be replaced.
  for (qsizetype i = found.size() - 1; i >= 0; --i)
    replacement.replace(found[i].location - range.location, found[i].length, glyph);
  if (!shouldChangeText(range, replacement)) return;
  SelectionBatch batch(this);
  replaceCharacters(range, replacement);
  // A position behind a marker moves by the difference in length, one inside it goes to the end of
  // the new glyph. If a two-character glyph at 0 becomes one character, 5 maps to 4 and 1 stays 1.
  const auto map = [&](qsizetype pos) {
    qsizetype shift = 0;
    for (const Found& f : found) {
      if (pos >= f.location + f.length) {
        shift += glyph.size() - f.length;
      } else if (pos > f.location) {
        return f.location + shift + glyph.size();
      }
    }
    return pos + shift;
  };
  const qsizetype start = map(sel.location);
  const qsizetype end = sel.length > 0 ? map(sel.end()) : start;
  select(TextRange{start, std::max<qsizetype>(0, end - start)});
  ensureCursorVisible();
}
