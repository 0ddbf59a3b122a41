#pragma once

#include <QFont>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <functional>
#include <optional>

#include "app/editor/BlockLayout.h"
#include "app/editor/EditorBlockData.h"

class AppState;
class EditorDocumentLayout;

// The editor's live Markdown styling. Character looks go into each block's layout as
// additional formats and paragraph geometry and findings into the block's EditorBlockData,
// so styling never enters the text or its undo stack. Restyles incrementally: an edit
// restyles its blocks and goes on only while the multi-line state (fence, callout, table,
// collapsed body) changes; a caret move restyles the two paragraphs and a code block,
// table or collapsed body it entered or left.
class MarkdownHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  // What the styling reads of its view.
  struct Inputs {
    std::function<int()> caretPosition;      // the selection's start
    std::function<bool()> isFirstResponder;  // the view has the keyboard focus
    AppState* appState = nullptr;            // resolves links; none: nothing resolves
    MarkerMode markerMode = MarkerMode::glyph;
    std::optional<int> hoverLine;  // start of the line under the pointer
    QString attachmentsDirectory;  // empty: no images
  };

  MarkdownHighlighter(QTextDocument* document, EditorDocumentLayout* layout);
  ~MarkdownHighlighter() override;

  Inputs& inputs() { return m_inputs; }

  // Everything again: a new look, a new marker mode or a first pass.
  void restyleAll();
  // After the caret moved: its old and new paragraph, and a block it entered or left.
  void caretMoved();
  // After the caret left lines [firstLine, lastLine] that the caller restyles itself (an
  // edit replacing some, then `restyleLines` for the rest): as caretMoved, without them.
  void caretLeft(int firstLine, int lastLine);
  void restyleLines(int first, int last);
  // Blocks holding "[[" (the note index changed).
  void restyleLinks();
  // Blocks whose image embed had no image yet.
  void restyleUnresolvedEmbeds();
  // Pointer moved to another line: both lines' marker circles.
  void setHoverLine(std::optional<int> line);

  // The paragraph of the caret at the last styling (block start to block end).
  TextRange lastHighlightedParagraph() const { return m_lastParagraph; }
  // Whether a styled block still waits for its image.
  bool hasUnresolvedEmbeds() const;

  // Accessors over the blocks' data.
  BlockLayout blockLayout() const;
  QList<LinkHit> linkHits() const;
  QList<EmbedImage> embedImages() const;
  // Whether ordinary styling and typing substitutions leave the position alone.
  bool isExcluded(int position) const;
  bool isInCode(int position) const;

  // Number of highlightBlock runs since creation (tests and the benchmark).
  qint64 styledBlockCount() const { return m_styledBlocks; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  struct Looks;
  void rebuildLooks();
  void afterContentsChange(int from, int removed, int added);
  void restyleBlock(const QTextBlock& block);
  void flushGeometry();
  // Lines [skipFirst, skipLast] are left alone.
  void updateRegion(bool force, int skipFirst = -1, int skipLast = -2);
  std::pair<QTextBlock, QTextBlock> regionOf(const QTextBlock& caretBlock) const;
  bool inRegion(const QTextBlock& block) const;
  int caret() const;

  // The styling of one line runs these passes in this order; a later pass wins for what it
  // sets. The rule of each is at its definition.
  struct Line;
  void classifyLine(Line& line);
  void hideStandIns(Line& line) const;
  // Inline passes, on lines outside code blocks and tables:
  void findInlineCode(Line& line) const;
  void styleInlineMarks(Line& line) const;
  void styleArrows(Line& line) const;
  void styleMarker(Line& line) const;
  void styleEmbeds(Line& line) const;
  void styleHeading(Line& line) const;
  void styleRule(Line& line) const;
  void styleSectionHeader(Line& line) const;
  void styleBadges(Line& line) const;
  void styleWikiLinks(Line& line) const;
  void styleTags(Line& line) const;
  // Block passes, which win over the inline ones:
  void styleCodeBlock(Line& line) const;
  void styleInlineCode(Line& line) const;
  void styleCallout(Line& line) const;
  void styleTable(Line& line) const;
  void hideCollapsedBody(Line& line) const;

  EditorDocumentLayout* m_layout;
  Inputs m_inputs;
  std::shared_ptr<Looks> m_looks;
  // Start of the caret's block and of the first and last block of its region, kept
  // current through edits by the document.
  QTextCursor m_caretBlock;
  QTextCursor m_regionFirst;
  QTextCursor m_regionLast;
  TextRange m_lastParagraph{-1, 0};
  QList<QTextBlock> m_geometryChanged;
  qint64 m_styledBlocks = 0;
};
