#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>

#include "core/notes/MarkdownBlocks.h"
#include "core/text/TextEdit.h"

// How open line markers are drawn: as typed, as a circle under the pointer, or as circles.
enum class MarkerMode { glyph, hoverCircle, circles };

// A set of text positions kept as sorted, disjoint ranges.
struct PositionSet {
  QList<TextRange> ranges;
  bool contains(qsizetype position) const;
  bool isEmpty() const { return ranges.isEmpty(); }
  // Appends a range that starts at or after every range already held.
  void append(TextRange range);
  bool operator==(const PositionSet&) const = default;
};

// The code blocks, callouts, tables and inline code spans of the editor's text as of the
// last styling, with the positions that the other stylings, marker clicks and typing
// substitutions leave alone. Positions are UTF-16 units of the shown text.
struct BlockLayout {
  struct Code {
    TextRange range;          // opening fence line to the end of the block's last line
    QList<TextRange> fences;  // the opening fence, then the closing one when closed
    QString language;
    bool operator==(const Code&) const = default;
  };
  struct Callout {
    TextRange range;
    TextRange header;
    MarkdownBlocks::CalloutFamily family = MarkdownBlocks::CalloutFamily::note;
    bool operator==(const Callout&) const = default;
  };
  struct Table {
    TextRange range;
    MarkdownBlocks::Table table;
    QList<TextRange> rows;  // header, separator, body rows; each without its line break
    bool rendered = false;  // drawn as a grid: the caret is on none of its lines
    bool operator==(const Table&) const = default;
  };

  QList<Code> codes;
  QList<Callout> callouts;
  QList<Table> tables;
  QList<TextRange> inlineCode;  // backticks included
  // Code blocks and tables with the line break after them, and inline code spans.
  PositionSet excluded;

  bool operator==(const BlockLayout&) const = default;
};

// A clickable range: a wiki link (target) or a tag (name).
struct LinkHit {
  enum class Kind { link, tag };
  TextRange range;
  Kind kind = Kind::link;
  QString value;
  bool operator==(const LinkHit&) const = default;
};

// An image embed shown as a picture in place of its line.
struct EmbedImage {
  TextRange range;
  QImage image;
  QSize size;
  bool operator==(const EmbedImage& o) const {
    return range == o.range && size == o.size && image.cacheKey() == o.image.cacheKey();
  }
};
