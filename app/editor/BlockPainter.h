#pragma once

#include <QColor>
#include <QList>

#include "core/notes/MarkdownBlocks.h"

// The pure parts of drawing blocks around the editor's text: callout colours and symbols,
// and how a rendered table shares its band between its columns.
namespace BlockPainter {

// The family's colour in the current look (the quote family is the look's ink at 0.5).
QColor calloutColor(MarkdownBlocks::CalloutFamily family);
// The symbol drawn in a callout header.
QString calloutSymbol(MarkdownBlocks::CalloutFamily family);

struct ColumnWidths {
  QList<double> widths;
  double tableWidth = 0;
  bool operator==(const ColumnWidths&) const = default;
};
// From the widest cell text of each column: each column gets its text plus 24 (at least
// 48); when the band is narrower than their sum, every column shrinks in proportion but
// not below 36, and the table is never wider than the band.
ColumnWidths columnWidths(const QList<double>& widestText, double bandWidth);

}  // namespace BlockPainter
