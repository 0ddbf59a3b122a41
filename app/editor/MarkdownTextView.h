#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTextEdit>
#include <functional>
#include <optional>

#include "app/editor/BlockLayout.h"
#include "app/editor/FormatPill.h"
#include "app/state/AIReformatService.h"
#include "core/index/NoteIndex.h"
#include "core/notes/Frontmatter.h"
#include "core/notes/LineMarkers.h"
#include "core/text/TextEdit.h"

class AppSettings;
class AppState;
class EditorDocumentLayout;
class MarkdownHighlighter;
class PaletteState;
class QMenu;
class QAction;
class QTimer;
class QPainter;
class QTextBlock;
enum class PageBadge;

// The Markdown editor's text view: a plain-text QTextEdit over a document laid out by our
// own EditorDocumentLayout and styled by MarkdownHighlighter, so nothing of the styling
// enters the text or its undo stack.
//
// Text goes in and out as the note's own text (text(), setText()), never through
// toPlainText. Every input path (keys, input-method commits, paste and drop) and every
// edit the view makes itself passes one change gate (shouldChangeText) and becomes one
// undo step; the gate refuses everything while the view is read-only.
class MarkdownTextView : public QTextEdit {
  Q_OBJECT
 public:
  using MarkerMode = ::MarkerMode;
  enum class SuggestionKind { slash, link, templates };
  struct SlashCommandInfo {
    QString name;
    QString detail;
    bool operator==(const SlashCommandInfo&) const = default;
  };

  // `appState` resolves links and opens notes, `palette` opens the switcher for a link
  // that resolves to nothing; either may be missing (tests).
  explicit MarkdownTextView(AppState* appState = nullptr, PaletteState* palette = nullptr,
                            QWidget* parent = nullptr);
  ~MarkdownTextView() override;

  // ---- Text -------------------------------------------------------------------------------
  // The note text the view shows, byte for byte as given to it.
  QString text() const;
  // A new text without an undo step (opening a note); the caret goes to the start.
  void loadText(const QString& text);
  // A text from outside (another writer, the disk): only the differing middle is
  // replaced, as one undoable edit, so caret, scroll position and undo stay valid.
  void setText(const QString& text);

  // ---- Configuration ----------------------------------------------------------------------
  bool badgesEnabled() const { return m_badgesEnabled; }
  void setBadgesEnabled(bool enabled) { m_badgesEnabled = enabled; }
  MarkerMode markerMode() const;
  // A different mode restyles.
  void setMarkerMode(MarkerMode mode);
  std::optional<double> maxTextWidth() const { return m_maxTextWidth; }
  void setMaxTextWidth(std::optional<double> width);
  // The note file; its folder's "attachments" holds the embedded images.
  const QString& noteURL() const { return m_noteURL; }
  void setNoteURL(const QString& path);
  const QString& attachmentsDirectory() const { return m_attachmentsDirectory; }
  // Receives the frontmatter properties of an inserted template.
  std::function<void(const QList<Frontmatter::Entry>&)> onMergeProperties;
  std::optional<int> hoverLine() const;
  void setHoverLine(std::optional<int> line);

  // ---- Styling ------------------------------------------------------------------------------
  // Restyles every block (a look change does this by itself).
  void applyHighlighting();
  // After the note index changed: the blocks with links.
  void restyleLinks();
  // Every update retries images that were not there yet.
  void restyleUnresolvedEmbeds();
  bool hasUnresolvedEmbeds() const;
  BlockLayout blockLayout() const;
  QList<LinkHit> linkHits() const;
  QList<EmbedImage> embedImages() const;
  TextRange lastHighlightedParagraph() const;
  MarkdownHighlighter* highlighter() const { return m_highlighter; }
  EditorDocumentLayout* documentLayout() const { return m_layout; }

  // ---- Edits ----------------------------------------------------------------------------------
  // The change gate: whether the change may go ahead as proposed. Refuses all while
  // read-only; runs the slash step before a space or line break and turns ">" at the start
  // of a line into the bullet glyph (as an edit of its own, so the ">" is refused).
  bool shouldChangeText(TextRange range, const QString& replacement);
  // Replaces without asking the gate, as one undo step.
  void replaceCharacters(TextRange range, const QString& replacement);
  // Applies an edit of the line-editing rules: gate, replace, select, scroll. False when
  // refused.
  bool apply(const TextEdit& edit);
  // Replaces (ungated, one undo step) and then selects a range of the new text. What a
  // selection change sets off (the table re-alignment, the restyle of the caret's region)
  // runs once, after the selection is set: it never moves text under a selection the caller
  // computed before.
  void replaceAndSelect(TextRange range, const QString& replacement, TextRange selection);
  // Undo and redo of the view (not counted as ungated changes).
  void undo();
  void redo();
  // Document changes that passed no gate since creation (undo and redo excepted).
  qint64 ungatedChanges() const { return m_ungatedChanges; }

  // ---- Navigation -----------------------------------------------------------------------------
  // Puts the caret at the start of a line (0-based; past the end: the last line), scrolls
  // it into view and flashes it.
  void scrollToLine(int line);
  // The horizontal inset that centres a limited column; 10 above and below.
  void updateTextInsets();
  // Whether a viewport point lies below the note's last line (where a click starts writing
  // at the end of the note).
  bool isBelowText(QPointF viewportPoint) const;
  // Focuses the view with the caret at the end of the note, scrolled into view.
  void focusAtEnd();
  // The range of the line flashed by the last scrollToLine, while it shows.
  std::optional<TextRange> flashedLine() const { return m_flashed; }

  // Opens the note a link names, or the switcher with the link text.
  void openLinkTarget(const QString& target);

  // ---- Shared helpers -----------------------------------------------------------------------
  // The colour of a marker glyph by its role.
  static QColor markerColor(const QString& glyph);
  // Every non-blank line carries a marker of the role (and there is one).
  static bool allHave(MarkerRole role, const QString& text);
  // The items at the top of the menu, then a separator; nothing for no items.
  static void insert(const QList<QAction*>& items, QMenu* menu);

  // ---- Drawing (BlockPainter.cpp, EditorOverlay.cpp) ------------------------------------------
  // Geometry is in document coordinates: the viewport's plus the scroll offsets.
  // One laid-out line of a block: its band across the column and its baseline.
  struct LineFragment {
    QRectF rect;
    double baseline = 0;
  };
  QList<LineFragment> lineFragments(const QTextBlock& block) const;
  // The full-width band that the range's lines occupy; none for an empty range.
  std::optional<QRectF> blockRect(TextRange range) const;
  // The paragraph of the caret (the empty range at 0 for an empty text).
  TextRange cursorParagraph() const;
  // Whether the line's open marker is drawn as a clickable circle.
  bool showsCircle(std::optional<MarkerRole> role, TextRange line, TextRange cursorParagraph) const;
  // The square of a marker glyph's circle; none without glyphs.
  std::optional<QRectF> markerCircleRect(TextRange glyph) const;
  // Each step draws what meets `dirty` (document coordinates) with a painter in them.
  void drawBlockBackgrounds(QPainter& painter, const QRectF& dirty) const;
  void drawStatusBadges(QPainter& painter, const QRectF& dirty) const;
  void drawBlockOverlays(QPainter& painter, const QRectF& dirty) const;
  void drawRules(QPainter& painter, const QRectF& dirty) const;
  void drawEmbedImages(QPainter& painter, const QRectF& dirty) const;
  void drawEmptyLineHint(QPainter& painter, const QRectF& dirty) const;
  void drawOpenCircle(QPainter& painter, const QRectF& rect, MarkerRole role, bool hovered) const;

  // ---- Pointer (EditorPointer.cpp) -------------------------------------------------------------
  // Hit tests at a point in document coordinates.
  std::optional<LinkHit> linkOrTag(QPointF point) const;
  std::optional<TextRange> lineRange(QPointF point) const;
  std::optional<TextRange> markerHit(QPointF point) const;
  // Flips a line's marker between open and completed.
  void toggleDone(TextRange line);
  // Sets (or, when every non-blank line has it, clears) a role on whole lines as one
  // undoable edit; two or more lines stay selected. On one line, the keys and the pill keep
  // the caret in its place in the line's text (`keepInLine`); the menu leaves it as edited.
  enum class StatusCaret { asEdited, keepInLine };
  void applyStatus(MarkerRole role, TextRange range, StatusCaret caret = StatusCaret::asEdited);
  // A viewport point in document coordinates.
  QPointF toDocument(QPointF viewportPoint) const;

  // ---- Sections (SectionFolding.cpp) -------------------------------------------------------
  // The tab-indented lines after a header line (its break included); none without.
  std::optional<TextRange> sectionBodyRange(TextRange headerLine) const;
  void toggleSection(TextRange headerLine);
  // Inserts "▾ Bereich" with one body line after the line and selects the title.
  void insertSection(TextRange afterLine);

  // ---- Context menu (EditorContextMenu.cpp) ----------------------------------------------------
  // The payloads of the menu's items (in QAction::data).
  struct StatusAction {
    MarkerRole role = MarkerRole::done;
    TextRange range;
  };
  struct BadgeAction {
    std::optional<PageBadge> badge;
    TextRange lineRange;
  };
  // The standard menu with the editor's items at its top (viewport position).
  QMenu* buildContextMenu(QPoint viewportPos);
  void toggleStatus(const QAction* sender);
  void assignBadge(const QAction* sender);
  // "An Terminal senden" for a line: its prompt into the current terminal, or a beep.
  void sendLineToTerminal(TextRange line);

  // ---- Images (EditorPaste.cpp) ----------------------------------------------------------------
  // Stores a pasted image as PNG in the attachments folder and inserts its embed; false
  // when the data holds no image or there is no folder.
  bool pasteImage(const QMimeData* source);

  // ---- Hooks of the editor commands ---------------------------------------------------------
  // Expands a completed slash command before a typed space or line break; true when it did
  // (the typed character is then dropped).
  virtual bool handleSlashCommand(int location, bool newline);
  // Formats a table the caret has just left.
  virtual void formatTableIfLeft();
  // Shows, updates or hides the suggestion list.
  virtual void updateCommandSuggestions();
  // Requests or hides the format pill.
  virtual void updateFormatPill();
  // Return: the plain line break through the gate.
  void insertNewline();
  // Strg+Return and "An Terminal senden": the lines the selection touches, as a prompt into
  // the shown project's or tool's terminal (a beep when there is none or nothing to send).
  void sendLineToTerminal();

  // ---- Editor commands (EditorKeys, SlashCommands, TableEditing, FormatPill, AiReformat) -----
  static const QList<SlashCommandInfo>& slashCommands();
  // The suggestion list: (re)built for the current kind and row, hidden, shown or not.
  void showSuggestionPanel();
  void hideSuggestions();
  bool suggestionsVisible() const;
  // Carries out the highlighted row.
  void applySuggestion();
  void applyLinkSuggestion();
  void applyTemplateSuggestion();
  // Lists the vault's templates for insertion at the position.
  void showTemplateSuggestions(int position);
  // The line edits of the keys.
  void toggleInlineCode();
  void toggleHeading(int level);
  bool modifyIndent(bool outdent);
  void cycleLineMarker();
  // Tab and Shift-Tab inside a table row; false outside tables.
  bool moveTableCell(bool forward);
  // The name of the last undo step when the editor named it ("Tabelle ausrichten"); empty
  // otherwise. Invokable, so menus of other views can ask without this header.
  Q_INVOKABLE QString undoActionName() const;
  // The format pill.
  void showFormatPill();
  void hideFormatPill();
  void performPill(FormatPill::Command command);
  bool formatPillVisible() const;
  // The AI reformat of the selection and its status chip.
  void reformatSelectionWithAI();
  void showAIChip(const QString& message, bool autoDismiss);
  void hideAIChip();
  bool isReformatting() const { return !aiTask.isNull(); }
  // The service the reformat asks; none: the one the service container holds.
  void setAIService(AIReformatService* service) { m_aiService = service; }
  // The settings the commands read (the format bar switch); none: the application's.
  void setSettings(AppSettings* settings) { m_settings = settings; }

  // ---- State of the editor's other parts ------------------------------------------------------
  bool isFormattingTable = false;
  std::optional<int> activeTableStart;
  SuggestionKind suggestionKind = SuggestionKind::slash;
  QList<IndexedNote> linkSuggestions;
  QStringList templateSuggestions;
  int templateAnchor = 0;
  QPointer<QWidget> suggestionPanel;
  QList<SlashCommandInfo> suggestionMatches;
  int suggestionIndex = 0;
  TextRange suggestionPartialRange;
  QPointer<QWidget> formatPanel;
  QPointer<QTimer> formatPillTask;
  QPointer<QWidget> aiChipPanel;
  QPointer<QTimer> aiChipDismiss;
  QPointer<AIReformatReply> aiTask;

 signals:
  // The text changed by an edit in the view (not by setText or loadText).
  void textEdited();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void dropEvent(QDropEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class GateScope;
  // While one lives, selection changes are only noted; the last one to end handles them
  // once. Every input event and every edit that replaces text and then selects holds one.
  class SelectionBatch {
   public:
    explicit SelectionBatch(MarkdownTextView* view) : m_view(view) { ++m_view->m_batchDepth; }
    ~SelectionBatch() {
      // An event may close the view's note (a link opened): then there is nothing left.
      if (!m_view) return;
      if (--m_view->m_batchDepth == 0 && m_view->m_selectionPending) {
        m_view->m_selectionPending = false;
        m_view->selectionChanged_();
      }
    }
    SelectionBatch(const SelectionBatch&) = delete;
    SelectionBatch& operator=(const SelectionBatch&) = delete;

   private:
    QPointer<MarkdownTextView> m_view;
  };
  void selectionChanged_();
  // Moves a caret that stands after a line's hidden carriage return before it (or, moving
  // right, to the next line); true when it moved.
  bool keepCaretBeforeHiddenReturn();
  void contentsChanged_(int from, int removed, int added);
  TextRange selectedRange() const;
  void select(TextRange range);
  // The editor's own keys before the text edit's handling; true when consumed.
  bool handleCommandKey(QKeyEvent* event);
  // Which row of the key table the event is, when its switch is on.
  int commandKeyRow(const QKeyEvent* event) const;
  void insertNewlineSmart();
  void observeForPill();
  void leaveWindow();
  QPoint windowPoint(int position, bool bottom) const;

  AppState* m_appState;
  PaletteState* m_palette;
  EditorDocumentLayout* m_layout = nullptr;
  double m_shiftRemainder = 0;  // the part of a pixel idle layout moved the text
  MarkdownHighlighter* m_highlighter = nullptr;
  bool m_badgesEnabled = true;
  // The last focus came with a mouse press: that press found the view without the focus.
  bool m_focusByClick = false;
  std::optional<double> m_maxTextWidth;
  QString m_noteURL;
  QString m_attachmentsDirectory;
  int m_gateDepth = 0;
  int m_outsideDepth = 0;
  int m_batchDepth = 0;
  bool m_selectionPending = false;
  int m_lastCaret = 0;  // the caret at the last handled selection change
  int m_lastCaretBlock = -1;  // its line, or -1 with a selection
  qint64 m_ungatedChanges = 0;
  std::optional<TextRange> m_flashed;
  QTimer* m_flashTimer = nullptr;
  QPointer<AIReformatService> m_aiService;
  AppSettings* m_settings = nullptr;
  AppSettings* commandSettings() const;
  AIReformatService* aiService() const;
  QPointer<QWidget> m_pillWindow;  // the window whose changes hide the pill
  QPointer<QWidget> m_panelsWindow;
  QString m_suggestionKey;    // what the shown suggestions were computed from
  int m_tableUndoSteps = -1;  // undo steps right after the last table re-alignment
  QString m_tableUndoText;
};
