#pragma once

#include <QTextBlockUserData>
#include <optional>

#include "app/editor/BlockLayout.h"
#include "core/notes/LineMarkers.h"

// Paragraph geometry the editor's layout reads for one block. Lengths in pixels; a zero
// minimum or maximum line height means none.
struct ParagraphGeometry {
  double lineHeightMultiple = 1.0;
  double minLineHeight = 0;
  double maxLineHeight = 0;
  double spacingBefore = 0;
  double spacingAfter = 0;
  double headIndent = 0;           // lines after the first
  double firstLineHeadIndent = 0;  // the first line
  double tailIndent = 0;           // negative: that far in from the right edge
  bool operator==(const ParagraphGeometry&) const = default;
};

// What the styling found in one block (one line of the note). Positions are relative to
// the block's start. Lives in the block, never in the text or its undo stack.
class EditorBlockData : public QTextBlockUserData {
 public:
  enum class Kind { text, code, table, calloutHeader, calloutBody };

  Kind kind = Kind::text;
  ParagraphGeometry geometry;

  // Code blocks: the opening fence line, the closing one, the block's language.
  bool openingFence = false;
  bool closingFence = false;
  QString language;
  // Tables: the header row and the separator row; any other table line is a body row.
  bool tableHeader = false;
  bool tableSeparator = false;
  bool tableRendered = false;
  MarkdownBlocks::CalloutFamily calloutFamily = MarkdownBlocks::CalloutFamily::note;
  // A body line of a collapsed section (hidden unless the caret is in that body).
  bool collapsedBody = false;
  // The whole line is hidden at the fixed line height of its geometry (a drawn table's
  // row, a folded body line): one line, whose height is known before it is laid out.
  bool hiddenLine = false;

  QList<TextRange> inlineCode;
  QList<LinkHit> linkHits;  // links first, then tags
  // The line's marker glyph and its role (none for a glyph without a role).
  std::optional<TextRange> marker;
  std::optional<MarkerRole> markerRole;
  std::optional<EmbedImage> embed;
  bool unresolvedEmbed = false;

  // Positions that ordinary Markdown styling leaves alone.
  bool isExcluded(qsizetype relative) const;
};
