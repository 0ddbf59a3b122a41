/*
 * Binds a QTextEdit to its own document layout and Markdown highlighter and puts typed, composed
 * and pasted text through shouldChangeText before replaceCharacters writes it. Document changes
 * come back through contentsChanged_, which emits textEdited, and caret moves through
 * selectionChanged_, which handles the table just left, restyles the caret's region and repaints.
 * Three nested counters steer this: m_gateDepth marks changes as accounted for, m_outsideDepth
 * keeps loaded text from being reported as an edit, and m_batchDepth holds selection handling back
 * until the outermost batch ends. New code that edits the document needs the matching scope, or
 * its change is counted as ungated or its caret handling runs too early.
 */
#include "app/editor/MarkdownTextView.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <cmath>

#include "app/editor/EditorColors.h"
#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/EditorText.h"
#include "app/editor/MarkdownHighlighter.h"
#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "app/state/PaletteState.h"
#include "core/text/Text.h"

// Marks the changes made inside it as having passed the gate (or as undo and redo).
class MarkdownTextView::GateScope {
 public:
  // A depth and not a flag, because scopes nest: keyPressEvent raises it to 1, replaceCharacters
  // inside it to 2, and the end of the inner scope leaves 1, so the rest of the key event still
  // counts as gated.
  explicit GateScope(MarkdownTextView* view) : m_view(view) { ++m_view->m_gateDepth; }
  ~GateScope() { --m_view->m_gateDepth; }
  GateScope(const GateScope&) = delete;
  GateScope& operator=(const GateScope&) = delete;

 private:
  MarkdownTextView* m_view;
};

MarkdownTextView::MarkdownTextView(AppState* appState, PaletteState* palette, QWidget* parent)
    : QTextEdit(parent), m_appState(appState), m_palette(palette) {
  auto* doc = new QTextDocument(this);
  m_layout = new EditorDocumentLayout(doc);
  // The layout is installed before setDocument, so the view takes over a document that already has
  // it.
  doc->setDocumentLayout(m_layout);
  doc->setUndoRedoEnabled(true);
  setDocument(doc);
  setAcceptRichText(false);
  setUndoRedoEnabled(true);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setTabChangesFocus(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);

  m_highlighter = new MarkdownHighlighter(doc, m_layout);
  MarkdownHighlighter::Inputs& inputs = m_highlighter->inputs();
  // Handed over as callbacks, so the highlighter reads the caret and focus at the moment it
  // styles. With a selection, its start counts as the caret, whichever way it was dragged.
  inputs.caretPosition = [this] { return textCursor().selectionStart(); };
  inputs.isFirstResponder = [this] { return hasFocus(); };
  inputs.appState = appState;

  QPalette pal = QTextEdit::palette();
  pal.setColor(QPalette::Text, Theme::inkNS(0.88));
  pal.setColor(QPalette::Base, Qt::transparent);
  setPalette(pal);
  setCursorWidth(2);

  connect(doc, &QTextDocument::contentsChange, this, &MarkdownTextView::contentsChanged_);
  connect(this, &QTextEdit::cursorPositionChanged, this, &MarkdownTextView::selectionChanged_);
  connect(this, &QTextEdit::selectionChanged, this, &MarkdownTextView::selectionChanged_);
  // Only the text colour comes from the theme, so Base keeps the transparency set above. The
  // formats already in place hold the old look's colours, hence the full restyle.
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
    QPalette p = QTextEdit::palette();
    p.setColor(QPalette::Text, Theme::inkNS(0.88));
    setPalette(p);
    applyHighlighting();
  });
  m_flashTimer = new QTimer(this);
  // Starting a running QTimer again restarts its interval, so a second scrollToLine within the
  // 1200 ms gives the new line its full time.
  m_flashTimer->setSingleShot(true);
  m_flashTimer->setInterval(1200);
  connect(m_flashTimer, &QTimer::timeout, this, [this] {
    m_flashed.reset();
    setExtraSelections({});
  });
  // Blocks laid out while idle above the shown text keep the shown text in place.
  m_layout->anchorBlock = [this] {
    // The first block that starts in the view; one cut at the top still moves.
    const int top = verticalScrollBar()->value();
    // With the view scrolled to 100 and block 4 starting at 80, block 4 is cut and block 5 becomes
    // the anchor; if block 4 started exactly at 100, it would be the anchor itself.
    const int n = m_layout->blockAt(top);
    return m_layout->blockTop(n) < top ? n + 1 : n;
  };
  connect(m_layout, &EditorDocumentLayout::shiftedAbove, this, [this](double delta) {
    // The scroll bar takes whole pixels, so the fraction is carried over. Two shifts of 0.6 move
    // it by 0 and then by 1, leaving 0.2; without the remainder the text would drift a little with
    // each idle layout.
    m_shiftRemainder += delta;
    const int pixels = static_cast<int>(std::trunc(m_shiftRemainder));
    m_shiftRemainder -= pixels;
    if (pixels != 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + pixels);
  });
  updateTextInsets();
}

MarkdownTextView::~MarkdownTextView() {
  // A running reformat ends, and the floating views go with the view.
  leaveWindow();
  // The highlighter must not style into a document that is going away, and clearing its
  // formats lays nothing out again.
  m_layout->setSuspended(true);
  delete m_highlighter;
  // selectionChanged_ returns at once when this is null, so a late selection signal does not reach
  // the deleted highlighter.
  m_highlighter = nullptr;
}

// ---- Text ------------------------------------------------------------------------------------

QString MarkdownTextView::text() const {
  // The raw text keeps no-break spaces, which toPlainText would turn into ordinary ones. It ends
  // blocks with U+2029, replaced below by line feeds.
  QString raw = document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, u'\n');
  return EditorText::fromView(raw);
}

void MarkdownTextView::loadText(const QString& text) {
  ++m_outsideDepth;
  GateScope gate(this);
  QTextDocument* doc = document();
  // Switching undo off also clears the undo stack, so undo cannot bring back the text of the note
  // shown before.
  doc->setUndoRedoEnabled(false);
  // Laid out once, after the styling, instead of once before it and once again.
  m_layout->setSuspended(true);
  QTextCursor c(doc);
  c.select(QTextCursor::Document);
  c.insertText(EditorText::toView(text));
  m_layout->setSuspended(false);
  doc->setUndoRedoEnabled(true);
  doc->setModified(false);
  setTextCursor(QTextCursor(doc));
  --m_outsideDepth;
}

// Finds the common start and end and replaces what lies between. From "a b c" to "a x c" the
// prefix is 2 and the suffix 2, so the range at 2 with length 1 becomes "x".
void MarkdownTextView::setText(const QString& text) {
  const QString current = this->text();
  if (current == text) return;
  qsizetype prefix = 0;
  const qsizetype shorter = std::min(current.size(), text.size());
  while (prefix < shorter && current.at(prefix) == text.at(prefix)) ++prefix;
  qsizetype suffix = 0;
  // The bound keeps the common end from overlapping the common start. For "aa" becoming "aaa" the
  // prefix is already 2, so the suffix stays 0 and one "a" is inserted at 2; unbounded, the
  // replaced length would turn negative.
  while (suffix < shorter - prefix &&
         current.at(current.size() - 1 - suffix) == text.at(text.size() - 1 - suffix)) {
    ++suffix;
  }
  // Never split a surrogate pair.
  if (prefix > 0 && QChar::isHighSurrogate(current.at(prefix - 1).unicode())) --prefix;
  // Two characters may differ in their high surrogate and share the low one; the common end then
  // gives up that low half so that the pair is replaced whole.
  if (suffix > 0 && QChar::isLowSurrogate(current.at(current.size() - suffix).unicode())) --suffix;
  ++m_outsideDepth;
  // The document keeps the caret on its text; the caret's region follows once it is done.
  SelectionBatch batch(this);
  // Offsets found in the note text are used as document positions, which relies on EditorText
  // mapping one character to exactly one character.
  replaceCharacters(TextRange{prefix, current.size() - suffix - prefix},
                    text.mid(prefix, text.size() - suffix - prefix));
  // Lowered before the batch ends at the closing brace, so an edit made by the held-back selection
  // handling is reported through textEdited like other edits of the view.
  --m_outsideDepth;
}

// ---- Configuration -----------------------------------------------------------------------------

MarkerMode MarkdownTextView::markerMode() const { return m_highlighter->inputs().markerMode; }

void MarkdownTextView::setMarkerMode(MarkerMode mode) {
  if (mode == markerMode()) return;
  m_highlighter->inputs().markerMode = mode;
  applyHighlighting();
  viewport()->update();
}

void MarkdownTextView::setMaxTextWidth(std::optional<double> width) {
  if (width == m_maxTextWidth) return;
  m_maxTextWidth = width;
  updateTextInsets();
}

// "/notes/a.md" gives "/notes/attachments", and an empty path gives an empty directory. Only the
// highlighter's input changes; blocks already styled are not restyled here.
void MarkdownTextView::setNoteURL(const QString& path) {
  m_noteURL = path;
  const qsizetype slash = path.lastIndexOf(u'/');
  m_attachmentsDirectory =
      path.isEmpty() ? QString()
                     : path.left(std::max<qsizetype>(slash, 0)) + QStringLiteral("/attachments");
  m_highlighter->inputs().attachmentsDirectory = m_attachmentsDirectory;
}

std::optional<int> MarkdownTextView::hoverLine() const { return m_highlighter->inputs().hoverLine; }

void MarkdownTextView::setHoverLine(std::optional<int> line) {
  // Glyph mode has no hover line, so any line passed in is dropped and an earlier one is cleared.
  if (markerMode() == MarkerMode::glyph) line.reset();
  m_highlighter->setHoverLine(line);
  viewport()->update();
}

// ---- Styling
// --------------------------------------------------------------------------------------

void MarkdownTextView::applyHighlighting() {
  m_highlighter->restyleAll();
  viewport()->update();
}
void MarkdownTextView::restyleLinks() { m_highlighter->restyleLinks(); }
void MarkdownTextView::restyleUnresolvedEmbeds() { m_highlighter->restyleUnresolvedEmbeds(); }
bool MarkdownTextView::hasUnresolvedEmbeds() const { return m_highlighter->hasUnresolvedEmbeds(); }
BlockLayout MarkdownTextView::blockLayout() const { return m_highlighter->blockLayout(); }
QList<LinkHit> MarkdownTextView::linkHits() const { return m_highlighter->linkHits(); }
QList<EmbedImage> MarkdownTextView::embedImages() const { return m_highlighter->embedImages(); }
TextRange MarkdownTextView::lastHighlightedParagraph() const {
  return m_highlighter->lastHighlightedParagraph();
}

// ---- The change gate ----------------------------------------------------------------------------

bool MarkdownTextView::shouldChangeText(TextRange range, const QString& replacement) {
  // After false the caller must drop its change and any range it computed before: the gate may
  // already have edited the text in its place.
  if (isReadOnly()) return false;
  const int location = static_cast<int>(range.location);
  const bool leftAlone = m_highlighter->isExcluded(location) || m_highlighter->isInCode(location);
  // Only a replacement that is exactly one space or one line break runs the slash step; pasted
  // text that merely contains them passes.
  if (replacement == QStringLiteral(" ") || replacement == QStringLiteral("\n")) {
    if (leftAlone) return true;
    return !handleSlashCommand(location, replacement == QStringLiteral("\n"));
  }
  if (replacement != QStringLiteral(">")) return true;

  // ">" opening a line becomes the bullet glyph, unless it continues a quote.
  const QTextBlock block = document()->findBlock(location);
  if (!block.isValid()) return true;
  // The part of the line before the change. Any character in it that is not blank means the ">"
  // does not open the line and stays as typed.
  const QString prefix = block.text().left(location - block.position());
  for (QChar c : prefix) {
    if (!Text::isBlank(c)) return true;
  }
  // A line above such as "  > a" has its first non-blank character at index 2, and as that is ">",
  // the new one continues the quote.
  if (const QTextBlock above = block.previous(); above.isValid()) {
    const QString line = above.text();
    const qsizetype i = Text::leadingBlankCount(line);
    if (i < line.size() && line.at(i) == u'>') return true;
  }
  if (leftAlone) return true;
  const QString bullet = Theme::palette().markerSet.bullet;
  // The bullet is asked for as a change of its own. The caret moves on by the glyph's size in
  // UTF-16 units, so a glyph of two units still ends up wholly before it.
  if (shouldChangeText(range, bullet))
    replaceAndSelect(range, bullet, TextRange{range.location + bullet.size(), 0});
  return false;
}

void MarkdownTextView::replaceCharacters(TextRange range, const QString& replacement) {
  GateScope gate(this);
  // Qt counts the closing paragraph separator too: "abc" has a character count of 4, and 3 is the
  // last position a cursor can take. Both ends are clamped to it, so a range reaching past the
  // text is shortened.
  const int last = std::max(0, document()->characterCount() - 1);
  QTextCursor c(document());
  c.setPosition(static_cast<int>(std::clamp<qsizetype>(range.location, 0, last)));
  c.setPosition(static_cast<int>(std::clamp<qsizetype>(range.end(), 0, last)),
                QTextCursor::KeepAnchor);
  c.beginEditBlock();
  if (replacement.isEmpty()) {
    c.removeSelectedText();
  } else {
    c.insertText(EditorText::toView(replacement));
  }
  c.endEditBlock();
}

bool MarkdownTextView::apply(const TextEdit& edit) {
  // A pure selection change skips the gate, so it also works while the view is read-only.
  if (edit.isSelectionOnly()) {
    select(edit.selection);
    return true;
  }
  if (!shouldChangeText(edit.range, edit.replacement)) return false;
  replaceAndSelect(edit.range, edit.replacement, edit.selection);
  ensureCursorVisible();
  return true;
}

void MarkdownTextView::replaceAndSelect(TextRange range, const QString& replacement,
                                        TextRange selection) {
  SelectionBatch batch(this);
  replaceCharacters(range, replacement);
  select(selection);
}

void MarkdownTextView::undo() {
  GateScope gate(this);
  // Holds the table and caret handling back until the step is undone, so it works on the restored
  // text.
  SelectionBatch batch(this);
  QTextEdit::undo();
}

void MarkdownTextView::redo() {
  GateScope gate(this);
  SelectionBatch batch(this);
  QTextEdit::redo();
}

TextRange MarkdownTextView::selectedRange() const {
  const QTextCursor c = textCursor();
  return TextRange{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

// Clamps like replaceCharacters. The anchor goes to the start of the range and the caret to its
// end; an empty range just places the caret.
void MarkdownTextView::select(TextRange range) {
  const int last = std::max(0, document()->characterCount() - 1);
  QTextCursor c(document());
  c.setPosition(static_cast<int>(std::clamp<qsizetype>(range.location, 0, last)));
  c.setPosition(static_cast<int>(std::clamp<qsizetype>(range.end(), 0, last)),
                QTextCursor::KeepAnchor);
  setTextCursor(c);
}

// ---- Input paths
// -----------------------------------------------------------------------------------

void MarkdownTextView::keyPressEvent(QKeyEvent* event) {
  // Held for the whole event because QTextEdit edits the document itself for keys such as
  // Backspace, which carry no printable text and are not put to shouldChangeText below.
  GateScope gate(this);
  // The keypad's Enter brings KeypadModifier along, so that bit is masked out. The rest must be
  // Control alone; Ctrl+Shift+Return does not match.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    sendLineToTerminal();  // changes no text, so also in a read-only note
    event->accept();
    return;
  }
  // The base class still gets the key, so moving and copying work in a read-only note.
  if (isReadOnly()) {
    QTextEdit::keyPressEvent(event);
    return;
  }
  if (handleCommandKey(event)) {
    event->accept();
    return;
  }
  const bool commandKey = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !commandKey) {
    // Also with Shift: a plain line break, never a line separator inside the paragraph.
    insertNewline();
    event->accept();
    return;
  }
  const QString typed = event->text();
  if (!typed.isEmpty() && typed.at(0).isPrint() && !shouldChangeText(selectedRange(), typed)) {
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void MarkdownTextView::insertNewline() {
  const TextRange range = selectedRange();
  if (!shouldChangeText(range, QStringLiteral("\n"))) return;
  replaceAndSelect(range, QStringLiteral("\n"), TextRange{range.location + 1, 0});
  ensureCursorVisible();
}

void MarkdownTextView::inputMethodEvent(QInputMethodEvent* event) {
  GateScope gate(this);
  // Only committed text is put to the gate. The composition in progress is drawn by the layout and
  // is not yet part of the document.
  const QString commit = event->commitString();
  if (!commit.isEmpty()) {
    TextRange range = selectedRange();
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
      // The replacement start is relative to the caret: with the caret at 10, a start of -2 and a
      // length of 2 give the range at 8 with length 2.
      range = TextRange{textCursor().position() + event->replacementStart(),
                        event->replacementLength()};
    }
    if (!shouldChangeText(range, commit)) {
      // The composition ends without inserting anything.
      QInputMethodEvent dropped(QString(), {});
      QTextEdit::inputMethodEvent(&dropped);
      event->accept();
      return;
    }
  }
  QTextEdit::inputMethodEvent(event);
}

void MarkdownTextView::insertFromMimeData(const QMimeData* source) {
  if (!source || isReadOnly()) return;
  // Text wins when the clipboard offers both text and an image.
  if (!source->hasText()) {
    pasteImage(source);
    return;
  }
  const QString text = source->text();
  const TextRange range = selectedRange();
  if (!shouldChangeText(range, text)) return;
  replaceAndSelect(range, text, TextRange{range.location + text.size(), 0});
  ensureCursorVisible();
}

void MarkdownTextView::dropEvent(QDropEvent* event) {
  // A move within the view first removes the dragged text inside QTextEdit, without asking the
  // gate, and then inserts it through insertFromMimeData. The scope covers both halves.
  GateScope gate(this);
  QTextEdit::dropEvent(event);
}

void MarkdownTextView::mouseMoveEvent(QMouseEvent* event) {
  // A drag that moves text out of the view removes it here.
  GateScope gate(this);
  // The drag runs to its end inside this call, so the scope is still open when the text is
  // removed.
  QTextEdit::mouseMoveEvent(event);
}

void MarkdownTextView::contextMenuEvent(QContextMenuEvent* event) {
  // exec returns only after the menu has closed, so an entry that edits the text runs while this
  // scope is open.
  GateScope gate(this);
  QMenu* menu = buildContextMenu(event->pos());
  menu->exec(event->globalPos());
  delete menu;
  event->accept();
}

void MarkdownTextView::resizeEvent(QResizeEvent* event) {
  // The base class comes first, as the insets are computed from the viewport's width.
  QTextEdit::resizeEvent(event);
  updateTextInsets();
}

void MarkdownTextView::contentsChanged_(int /*from*/, int removed, int added) {
  if (removed == 0 && added == 0) return;
  // Counted before the outside check, so loadText and setText must hold a gate scope as well;
  // loadText opens one and setText gets it from replaceCharacters.
  if (m_gateDepth == 0) ++m_ungatedChanges;
  if (m_outsideDepth > 0) return;
  emit textEdited();
  updateCommandSuggestions();
}

// ---- Selection tracking
// ------------------------------------------------------------------------------

void MarkdownTextView::selectionChanged_() {
  if (!m_highlighter) return;
  if (m_batchDepth > 0) {
    m_selectionPending = true;
    return;
  }
  if (keepCaretBeforeHiddenReturn()) return;  // the move set off its own handling
  // A re-aligned table is restyled by its edit and again as the caret's region moves: its
  // blocks are laid out once, at the end.
  m_layout->beginDeferral();
  // Runs before caretMoved because it may change the text; the highlighter then works with the
  // caret's final place.
  formatTableIfLeft();
  m_highlighter->caretMoved();
  m_layout->endDeferral();
  updateCommandSuggestions();
  updateFormatPill();
  // A caret that stays in its line without a selection, before and after, changes what is
  // drawn in that line alone (typing does this on every key); any other move may change the
  // overlays of the lines it left and entered.
  const QTextCursor c = textCursor();
  const int block = c.hasSelection() ? -1 : c.blockNumber();
  if (block >= 0 && std::exchange(m_lastCaretBlock, block) == block) {
    constexpr int margin = 32;
    const QRectF bounds = m_layout->blockBoundingRect(c.block());
    // From document to viewport coordinates: a block at 500.5 with height 20, scrolled by 480,
    // gives top 20 and a repaint from -12 with height 84.
    const int top = static_cast<int>(std::floor(bounds.top())) - verticalScrollBar()->value();
    viewport()->update(QRect(0, top - margin, viewport()->width(),
                             static_cast<int>(std::ceil(bounds.height())) + 2 * margin));
  } else {
    m_lastCaretBlock = block;
    viewport()->update();
  }
}

bool MarkdownTextView::keepCaretBeforeHiddenReturn() {
  QTextCursor c = textCursor();
  const int position = c.position();
  // Stored on every call, also when nothing moves, since the next call tells a step to the right
  // from any other move by it.
  const int previous = std::exchange(m_lastCaret, position);
  const QTextBlock block = c.block();
  // The carriage return of a line ending in "\r\n" (in a note with mixed line endings) is
  // the last character of its block: the caret never stands after it, so nothing typed
  // separates it from its line feed.
  if (position == 0 || position != block.position() + block.length() - 1 ||
      document()->characterAt(position - 1) != EditorText::carriageReturnStandIn)
    return false;
  // Moving right from before it goes on to the next line; everything else stops before it.
  int target = position - 1;
  if (previous == position - 1 && block.next().isValid()) target = position + 1;
  // A selection keeps its anchor, so extending it with the keyboard is not broken off by the
  // correction.
  c.setPosition(target, c.hasSelection() ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
  setTextCursor(c);
  return true;
}

// ---- Navigation
// ---------------------------------------------------------------------------------------

void MarkdownTextView::scrollToLine(int line) {
  QTextDocument* doc = document();
  const QTextBlock block = doc->findBlockByNumber(std::clamp(line, 0, doc->blockCount() - 1));
  if (window()) setFocus(Qt::OtherFocusReason);
  QTextCursor c(block);
  setTextCursor(c);
  const QRectF rect = m_layout->blockBoundingRect(block);
  QScrollBar* bar = verticalScrollBar();
  const int top = static_cast<int>(rect.top());
  const int bottom = static_cast<int>(std::ceil(rect.bottom()));
  if (top < bar->value()) {
    bar->setValue(top);
  } else if (bottom > bar->value() + viewport()->height()) {
    // A line that fits is scrolled up to the lower edge. One taller than the view shows its top:
    // from 900 to 1600 in a view of 600, the smaller of 900 and 1000 is taken.
    bar->setValue(std::min(top, bottom - viewport()->height()));
  }
  // The block's length includes its separator. An empty line leaves 0 and has nothing to
  // highlight, so only an earlier flash is cleared.
  const int length = block.length() - 1;
  if (length <= 0) {
    m_flashed.reset();
    setExtraSelections({});
    return;
  }
  ExtraSelection flash;
  flash.cursor = QTextCursor(block);
  flash.cursor.setPosition(block.position() + length, QTextCursor::KeepAnchor);
  QColor yellow = EditorColors::system(EditorColors::yellow);
  yellow.setAlphaF(0.55f);
  flash.format.setBackground(yellow);
  setExtraSelections({flash});
  m_flashed = TextRange{block.position(), length};
  m_flashTimer->start();
}

bool MarkdownTextView::isBelowText(QPointF viewportPoint) const {
  const QRectF last = m_layout->blockBoundingRect(document()->lastBlock());
  // Block rectangles are in document coordinates, so the point is converted before the comparison.
  return toDocument(viewportPoint).y() > last.bottom();
}

void MarkdownTextView::focusAtEnd() {
  setFocus(Qt::MouseFocusReason);
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  setTextCursor(c);
  ensureCursorVisible();
}

void MarkdownTextView::updateTextInsets() {
  double horizontal = 8;
  const double width = viewport()->width();
  // A width limit of 700 in a viewport of 1000 leaves 150 on each side. The 16 is twice the
  // smallest inset, so centring never gives less than 8: at 717 it is 8.5, rounded down to 8.
  if (m_maxTextWidth && width > *m_maxTextWidth + 16)
    horizontal = std::floor((width - *m_maxTextWidth) * 0.5);
  m_layout->setInsets(horizontal, 10);
}

void MarkdownTextView::openLinkTarget(const QString& target) {
  // Without an app state the target goes straight to the switcher, and without a palette either
  // nothing happens.
  if (m_appState) {
    if (const std::optional<IndexedNote> note = m_appState->index().resolve(target)) {
      m_appState->open(*note);
      return;
    }
  }
  if (m_palette) m_palette->show(PaletteMode::switcher, target);
}

// ---- Shared helpers
// -----------------------------------------------------------------------------------

QColor MarkdownTextView::markerColor(const QString& glyph) {
  // A glyph without a known role is coloured like a bullet.
  switch (LineMarkers::role(glyph).value_or(MarkerRole::bullet)) {
    case MarkerRole::bullet:
      return Theme::palette().accentNS;
    case MarkerRole::question:
      return EditorColors::system(EditorColors::blue);
    case MarkerRole::important:
    case MarkerRole::resolved:
      return EditorColors::system(EditorColors::orange);
    case MarkerRole::done:
      return EditorColors::system(EditorColors::green);
  }
  return Theme::palette().accentNS;
}

bool MarkdownTextView::allHave(MarkerRole role, const QString& text) {
  // Stays false for text made of blank lines only, so such text does not count as carrying the
  // role.
  bool any = false;
  for (const QString& line : text.split(u'\n')) {
    if (Text::trimmed(line).isEmpty()) continue;
    any = true;
    if (!LineMarkers::has(role, line)) return false;
  }
  return any;
}

void MarkdownTextView::insert(const QList<QAction*>& items, QMenu* menu) {
  if (items.isEmpty() || !menu) return;
  const QList<QAction*> existing = menu->actions();
  // Inserting before a null action appends, which covers an empty menu. Items and separator both
  // go before the same old first entry, so the separator lands between the new items and the old
  // ones.
  QAction* before = existing.isEmpty() ? nullptr : existing.first();
  menu->insertActions(before, items);
  menu->insertSeparator(before);
}
