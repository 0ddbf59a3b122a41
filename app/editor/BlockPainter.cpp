/*
 * Paints the decoration of code blocks, callouts and tables around the editor's text. Both draw
 * methods turn the dirty rectangle into a first and last visible block, let groupsIn() collect the
 * groups between them from the data attached to each block, and ask blockRect() for the band a
 * group covers. Backgrounds are fills and accent bars; overlays are icons, language labels and
 * rendered tables. The kind, language and rendered flag come from that block data, so it has to be
 * up to date before painting, while table cells are parsed from the text on each paint.
 */
#include "app/editor/BlockPainter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextOption>
#include <cmath>

#include "app/editor/EditorBlockData.h"
#include "app/editor/EditorColors.h"
#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/EditorText.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/editor/MarkdownTextView.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/look/Typography.h"
#include "core/text/PlainText.h"

namespace BlockPainter {

QColor calloutColor(MarkdownBlocks::CalloutFamily family) {
  using F = MarkdownBlocks::CalloutFamily;
  switch (family) {
    case F::note:
      return QColor::fromRgbF(0.27f, 0.52f, 0.93f);
    case F::tip:
      return QColor::fromRgbF(0.2f, 0.66f, 0.42f);
    case F::question:
      return QColor::fromRgbF(0.62f, 0.4f, 0.85f);
    case F::warning:
      return QColor::fromRgbF(0.95f, 0.58f, 0.1f);
    case F::danger:
      return QColor::fromRgbF(0.91f, 0.2f, 0.2f);
    case F::quote:
      break;
  }
  // Quotes, and a value outside the enum, end here with a neutral ink instead of a signal colour.
  return Theme::inkNS(0.5);
}

QString calloutSymbol(MarkdownBlocks::CalloutFamily family) {
  using F = MarkdownBlocks::CalloutFamily;
  switch (family) {
    case F::note:
      return QStringLiteral("info.circle.fill");
    case F::tip:
      return QStringLiteral("lightbulb.fill");
    case F::question:
      return QStringLiteral("questionmark.circle.fill");
    case F::warning:
      return QStringLiteral("exclamationmark.triangle.fill");
    case F::danger:
      return QStringLiteral("xmark.octagon.fill");
    case F::quote:
      break;
  }
  return QStringLiteral("quote.opening");
}

// Each column gets its widest text plus 24 for padding, at least 48. If the total exceeds the
// band, all columns shrink in proportion but not below 36. Texts of 30.2 and 100 give 55 and 124,
// total 179; a band of 100 turns them into 36 (raised from 30.7) and about 69.3. Their sum of
// 105.3 is above the band, so tableWidth is capped at 100.
ColumnWidths columnWidths(const QList<double>& widestText, double bandWidth) {
  ColumnWidths out;
  double total = 0;
  for (double w : widestText) {
    const double width = std::max(std::ceil(w) + 24, 48.0);
    out.widths << width;
    total += width;
  }
  if (bandWidth < total) {
    const QList<double> natural = out.widths;
    for (qsizetype k = 0; k < natural.size(); ++k)
      out.widths[k] = std::max(36.0, bandWidth * natural[k] / total);
  }
  double sum = 0;
  for (double w : out.widths) sum += w;
  out.tableWidth = std::min(bandWidth, sum);
  return out;
}

}  // namespace BlockPainter

namespace {

// Gives null for an invalid block, a block without data and data of another type; the predicates
// below accept null, so callers can pass the result straight on.
const EditorBlockData* dataOf(const QTextBlock& block) {
  return block.isValid() ? dynamic_cast<const EditorBlockData*>(block.userData()) : nullptr;
}

// A run of blocks that together form one code block, callout or table.
struct Group {
  QTextBlock first;
  QTextBlock last;
};

bool isCode(const EditorBlockData* d) { return d && d->kind == EditorBlockData::Kind::code; }
bool isCallout(const EditorBlockData* d) {
  return d && (d->kind == EditorBlockData::Kind::calloutHeader ||
               d->kind == EditorBlockData::Kind::calloutBody);
}
bool isTable(const EditorBlockData* d) { return d && d->kind == EditorBlockData::Kind::table; }

// Tells where a new group begins, which keeps two neighbouring groups of the same kind apart, such
// as a callout header directly after another callout's body.
bool startsGroup(const EditorBlockData* d) {
  return d &&
         (d->openingFence || d->tableHeader || d->kind == EditorBlockData::Kind::calloutHeader);
}

// Whether `next` continues the group that `block` belongs to.
bool continues(const QTextBlock& block, const QTextBlock& next) {
  const EditorBlockData* a = dataOf(block);
  const EditorBlockData* b = dataOf(next);
  if (!a || !b || startsGroup(b)) return false;
  // The closing fence is the last block of its group; without one, the group runs on as long as
  // code blocks follow.
  if (isCode(a)) return isCode(b) && !a->closingFence;
  if (isCallout(a)) return b->kind == EditorBlockData::Kind::calloutBody;
  if (isTable(a)) return isTable(b);
  return false;
}

// The groups of a kind that have a block between the first and the last visible block,
// each with all of its blocks (also those out of view).
template <typename Pred>
QList<Group> groupsIn(const QTextBlock& firstVisible, const QTextBlock& lastVisible, Pred kind) {
  // Since the predicate has accepted the first block of each returned group, callers may
  // dereference dataOf(g.first) without a null check.
  QList<Group> out;
  QTextBlock b = firstVisible;
  // Back to the start of a group the view opens in.
  while (b.isValid() && kind(dataOf(b)) && !startsGroup(dataOf(b)) && b.previous().isValid() &&
         continues(b.previous(), b)) {
    b = b.previous();
  }
  // An invalid last block has the number -1, so the loop below does not run and the list stays
  // empty.
  const int stop = lastVisible.blockNumber();
  while (b.isValid() && b.blockNumber() <= stop) {
    if (!kind(dataOf(b))) {
      b = b.next();
      continue;
    }
    // The group is extended past the last visible block on purpose: its band needs the true end,
    // or the rounded bottom would move with the scroll position.
    Group g{b, b};
    while (g.last.next().isValid() && continues(g.last, g.last.next())) g.last = g.last.next();
    out << g;
    // Continuing behind the group's last block keeps a group from being listed twice.
    b = g.last.next();
  }
  return out;
}

TextRange rangeOf(const Group& g) {
  const int start = g.first.position();
  // A block's length counts its separator, which is left out here. Blocks at 10 (length 4) and 14
  // (length 6) give the end 19 and so a range of length 9.
  const int end = g.last.position() + g.last.length() - 1;
  return TextRange{start, end - start};
}

}  // namespace

// ---- Band of a range ----------------------------------------------------------------------

std::optional<QRectF> MarkdownTextView::blockRect(TextRange range) const {
  // The result takes its top and bottom from the line fragments and its left and width from the
  // first block's layout rectangle, so a band spans the column however short its lines are. An
  // empty range or one without fragments has no band.
  if (range.length <= 0 || !m_layout) return std::nullopt;
  QTextDocument* doc = document();
  const QTextBlock first = doc->findBlock(static_cast<int>(range.location));
  // The last character inside the range picks the last block; end() itself may already lie in the
  // following one.
  const QTextBlock last = doc->findBlock(static_cast<int>(range.end() - 1));
  if (!first.isValid() || !last.isValid()) return std::nullopt;
  QRectF u;
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    for (const LineFragment& f : lineFragments(b)) u = u.isNull() ? f.rect : u.united(f.rect);
    if (b == last) break;
  }
  if (u.isNull()) return std::nullopt;
  const QRectF column = m_layout->blockBoundingRect(first);
  return QRectF(column.left(), u.top(), column.width(), u.height());
}

// ---- Backgrounds ----------------------------------------------------------------------------

void MarkdownTextView::drawBlockBackgrounds(QPainter& painter, const QRectF& dirty) const {
  QTextDocument* doc = document();
  const QTextBlock firstVisible = doc->findBlockByNumber(m_layout->blockAt(dirty.top()));
  const QTextBlock lastVisible = doc->findBlockByNumber(m_layout->blockAt(dirty.bottom()));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const Group& g : groupsIn(firstVisible, lastVisible, isCode)) {
    const std::optional<QRectF> band = blockRect(rangeOf(g));
    if (!band || !band->intersects(dirty)) continue;
    // The inset of 1 at top and bottom keeps the bands of directly adjacent groups from touching.
    const QRectF r = band->adjusted(0, 1, 0, -1);
    painter.setBrush(Theme::inkNS(0.055));
    painter.drawRoundedRect(r, 8, 8);
  }
  for (const Group& g : groupsIn(firstVisible, lastVisible, isCallout)) {
    const std::optional<QRectF> band = blockRect(rangeOf(g));
    if (!band || !band->intersects(dirty)) continue;
    const QRectF r = band->adjusted(0, 1, 0, -1);
    const QColor color = BlockPainter::calloutColor(dataOf(g.first)->calloutFamily);
    painter.setBrush(EditorColors::withAlphaSetTo(color, 0.09));
    painter.drawRoundedRect(r, 8, 8);
    painter.setBrush(EditorColors::withAlphaSetTo(color, 0.85));
    // The accent bar is 3 wide, so a radius of 1.5 rounds its ends fully.
    painter.drawRoundedRect(QRectF(r.left(), r.top(), 3, r.height()), 1.5, 1.5);
  }
  painter.restore();
}

// ---- Overlays -------------------------------------------------------------------------------

void MarkdownTextView::drawBlockOverlays(QPainter& painter, const QRectF& dirty) const {
  if (!m_layout) return;
  QTextDocument* doc = document();
  const QTextBlock firstVisible = doc->findBlockByNumber(m_layout->blockAt(dirty.top()));
  const QTextBlock lastVisible = doc->findBlockByNumber(m_layout->blockAt(dirty.bottom()));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);

  // Callout icons, in the 34-point indent of the header's first line.
  for (const Group& g : groupsIn(firstVisible, lastVisible, isCallout)) {
    const EditorBlockData* d = dataOf(g.first);
    // A run of callout body blocks with no header before it also forms a group; it gets no icon.
    if (d->kind != EditorBlockData::Kind::calloutHeader) continue;
    // The header's line break is left out, but at least one position remains because blockRect()
    // rejects an empty range.
    const std::optional<QRectF> band =
        blockRect(TextRange{g.first.position(), std::max(1, g.first.length() - 1)});
    if (!band || !band->intersects(dirty)) continue;
    const double side = 16;
    Icons::paint(painter, QRectF(band->left() + 12, band->center().y() - side / 2, side, side),
                 BlockPainter::calloutSymbol(d->calloutFamily),
                 BlockPainter::calloutColor(d->calloutFamily));
  }

  // Code language labels, except while the caret is in the block.
  const int caret = textCursor().selectionStart();
  QFont labelFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  labelFont.setPixelSize(10);
  labelFont.setWeight(QFont::Medium);
  for (const Group& g : groupsIn(firstVisible, lastVisible, isCode)) {
    const EditorBlockData* d = dataOf(g.first);
    if (d->language.isEmpty()) continue;
    const TextRange range = rangeOf(g);
    // With a selection, its start counts as the caret. Both ends are inclusive, so a caret behind
    // the block's last character hides the label too.
    if (caret >= range.location && caret <= range.end()) continue;
    const std::optional<QRectF> band = blockRect(range);
    if (!band || !band->intersects(dirty)) continue;
    const QFontMetricsF metrics(labelFont);
    const double w = metrics.horizontalAdvance(d->language);
    painter.setFont(labelFont);
    painter.setPen(Theme::inkNS(0.38));
    // The point is the text's top-left corner.
    painter.drawText(QPointF(band->right() - w - 10, band->top() + 14 + metrics.ascent()),
                     d->language);
  }

  // Rendered tables: header band, grid, border and cell texts over the hidden source.
  const LookPalette& look = Theme::palette();
  const QFont bodyFont = MarkdownEditorView::baseFont();
  const QFont headerFont =
      Typography::nsFont(fromRaw<AppFont>(look.fontFamily).value_or(AppFont::system),
                         look.editorFontSize, QFont::DemiBold, false);
  for (const Group& g : groupsIn(firstVisible, lastVisible, isTable)) {
    if (!dataOf(g.first)->tableRendered || !dataOf(g.first)->tableHeader) continue;
    const std::optional<QRectF> band = blockRect(rangeOf(g));
    if (!band || !band->intersects(dirty)) continue;
    // Lines and blocks are collected in step: index 0 is the header, 1 the separator, and body
    // rows start at 2.
    QStringList lines;
    QList<QTextBlock> blocks;
    for (QTextBlock b = g.first; b.isValid(); b = b.next()) {
      lines << EditorText::fromView(b.text());
      blocks << b;
      if (b == g.last) break;
    }
    const QList<MarkdownBlocks::Table> parsed = MarkdownBlocks::tables(lines, QSet<int>());
    // The flag dates from the last styling; if the text does not parse as a table now, nothing is
    // drawn over it.
    if (parsed.isEmpty()) continue;
    const MarkdownBlocks::Table& table = parsed.first();
    const int n = table.columnCount();
    if (n < 1) continue;

    QList<QStringList> cells;  // header first, then the body rows
    // Pads short rows with empty texts and drops surplus cells, so that cells[i][k] is valid for
    // every k below n. An escaped pipe is shown as a plain one.
    auto cellTexts = [n](const QStringList& source) {
      QStringList out;
      for (int k = 0; k < n; ++k) {
        out << (k < source.size()
                    ? MainBoard::displayText(
                          QString(source.at(k)).replace(QStringLiteral("\\|"), QStringLiteral("|")))
                    : QString());
      }
      return out;
    };
    cells << cellTexts(table.header);
    for (const QStringList& row : table.rows) cells << cellTexts(row);

    const QFontMetricsF headerMetrics(headerFont), bodyMetrics(bodyFont);
    QList<double> widest(n, 0.0);
    for (qsizetype i = 0; i < cells.size(); ++i) {
      // The header is set in a heavier font, so it is measured with its own metrics.
      const QFontMetricsF& m = i == 0 ? headerMetrics : bodyMetrics;
      for (int k = 0; k < n; ++k) widest[k] = std::max(widest[k], m.horizontalAdvance(cells[i][k]));
    }
    const BlockPainter::ColumnWidths columns = BlockPainter::columnWidths(widest, band->width());

    QList<QRectF> rows;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
      // Skipping the separator lines the rows up with the cell texts: blocks 0, 2 and 3 become
      // rows 0, 1 and 2.
      if (i == 1) continue;  // the separator row
      const QList<LineFragment> fragments = lineFragments(blocks[i]);
      if (fragments.isEmpty()) continue;
      const QRectF f = fragments.first().rect;
      rows << QRectF(band->left(), f.top(), columns.tableWidth, f.height());
    }
    if (rows.isEmpty()) continue;
    const QRectF grid(rows.first().left(), rows.first().top(), columns.tableWidth,
                      rows.last().bottom() - rows.first().top());

    // Without antialiasing the straight inner lines stay crisp; it is switched on again for the
    // rounded border.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rows.first(), Theme::inkNS(0.05));
    QPainterPath inner;
    for (qsizetype i = 1; i < rows.size(); ++i) {
      inner.moveTo(grid.left(), rows[i].top());
      inner.lineTo(grid.right(), rows[i].top());
    }
    double x = grid.left();
    // The last column's right edge is left to the border, as are the top and bottom of the grid.
    for (int k = 0; k + 1 < n; ++k) {
      x += columns.widths[k];
      inner.moveTo(x, grid.top());
      inner.lineTo(x, grid.bottom());
    }
    // A brush left over from earlier painting would fill the border's rectangle and cover the
    // header band.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::inkNS(0.13), 1));
    painter.drawPath(inner);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Theme::inkNS(0.18), 1));
    // The half-unit inset keeps the 1-wide stroke inside the grid.
    painter.drawRoundedRect(grid.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    for (qsizetype i = 0; i < rows.size() && i < cells.size(); ++i) {
      const QFont& font = i == 0 ? headerFont : bodyFont;
      const QFontMetricsF& m = i == 0 ? headerMetrics : bodyMetrics;
      const double th = std::ceil(m.ascent() + m.descent());
      painter.setFont(font);
      painter.setPen(Theme::inkNS(i == 0 ? 0.9 : 0.88));
      double cx = rows[i].left();
      for (int k = 0; k < n; ++k) {
        // Takes off the 24 that columnWidths() added, 12 on each side; a column squeezed to 36
        // keeps 12 for its text.
        const QRectF box(cx + 12, rows[i].top(), columns.widths[k] - 24, rows[i].height());
        // Advances before the width check, so a skipped cell does not shift the ones after it.
        cx += columns.widths[k];
        if (box.width() <= 0) continue;
        Qt::Alignment align = Qt::AlignLeft;
        // Columns without an alignment entry stay left-aligned.
        if (k < table.alignments.size()) {
          if (table.alignments[k] == MarkdownBlocks::Alignment::center) align = Qt::AlignHCenter;
          if (table.alignments[k] == MarkdownBlocks::Alignment::right) align = Qt::AlignRight;
        }
        // Text in a column of natural width fits; eliding takes effect where columns were shrunk
        // to the band.
        const QString shown = m.elidedText(cells[i][k], Qt::ElideRight, box.width());
        // Centres the text line in the row: ascent 12.4 and descent 3.3 round up to 16, so a row
        // from 100 to 124 starts its text at 104.
        painter.drawText(QRectF(box.left(), box.center().y() - th / 2, box.width(), th + 2),
                         align | Qt::AlignTop | Qt::TextSingleLine, shown);
      }
    }
  }
  painter.restore();
}
