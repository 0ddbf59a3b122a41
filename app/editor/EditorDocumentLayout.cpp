/*
 * Turns block styling into wrapped lines, heights and positions for Qt's text engine.
 * documentChanged splices m_heights and m_dirty so that they keep one entry per block, then lays
 * out the touched blocks or marks them; draw, hitTest and blockBoundingRect lay out a marked block
 * when they reach it, and idleSlice works through the rest. Positions come from m_tops, running
 * sums of m_heights that are current only below m_topsValidBelow, so a changed height must lower
 * that limit and be carried into m_total. The queries are const, yet they may lay out blocks and
 * emit signals.
 */
#include "app/editor/EditorDocumentLayout.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/editor/EditorBlockData.h"
#include "app/look/Theme.h"

namespace {
// Without a view the document has no page width; lay out as a plain column.
constexpr double fallbackWidth = 640;
// A change of up to this many blocks is laid out at once; more are marked.
constexpr int syncBlocks = 400;
// The time one idle slice may take.
constexpr qint64 sliceMs = 8;
}  // namespace

EditorDocumentLayout::EditorDocumentLayout(QTextDocument* document)
    : QAbstractTextDocumentLayout(document) {
  // A zero-interval timer fires once the event loop has handled what is pending, so slices run
  // between input events. It is single-shot: each slice has to ask for the next one through
  // scheduleIdle.
  m_idle = new QTimer(this);
  m_idle->setSingleShot(true);
  m_idle->setInterval(0);
  connect(m_idle, &QTimer::timeout, this, &EditorDocumentLayout::idleSlice);
}

void EditorDocumentLayout::setInsets(double horizontal, double vertical) {
  if (horizontal == m_insetX && vertical == m_insetY) return;
  m_insetX = horizontal;
  m_insetY = vertical;
  relayoutAll();
}

// The wrapping width between the insets, at least 1 so that a very narrow page still gives a
// usable line width. Without a page and with insets of 8 it is 640 - 16 = 624.
double EditorDocumentLayout::textWidth() const {
  const double page = document()->pageSize().width();
  const double width = page > 0 ? page : fallbackWidth;
  return std::max(1.0, width - 2 * m_insetX);
}

// Wraps one block and returns its full height, paragraph spacing included. It stores nothing in
// m_heights; the caller must record the result and adjust the total and the tops.
double EditorDocumentLayout::layoutBlock(const QTextBlock& block) {
  QTextLayout* layout = block.layout();
  const auto* data = dynamic_cast<const EditorBlockData*>(block.userData());
  const ParagraphGeometry geometry = data ? data->geometry : ParagraphGeometry{};

  QTextOption option = document()->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);

  const double width = textWidth();
  double y = geometry.spacingBefore;
  bool first = true;
  layout->beginLayout();
  for (;;) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    const double indent = first ? geometry.firstLineHeadIndent : geometry.headIndent;
    // Only a negative tail indent narrows the line; a positive one counts as 0.
    line.setLineWidth(std::max(1.0, width - indent + std::min(0.0, geometry.tailIndent)));
    const double natural = line.ascent() + line.descent();
    // The multiple applies first, then the minimum, then the maximum, so the maximum wins if the
    // two conflict. A natural height of 16 with multiple 1.5 gives 24, and the text is placed 8
    // lower within that line.
    double height = natural * geometry.lineHeightMultiple;
    if (geometry.minLineHeight > 0) height = std::max(height, geometry.minLineHeight);
    if (geometry.maxLineHeight > 0) height = std::min(height, geometry.maxLineHeight);
    // The extra height of a taller line goes above the text, as the baseline moves down.
    line.setPosition(QPointF(indent, y + std::max(0.0, height - natural)));
    y += height;
    first = false;
  }
  layout->endLayout();
  // Line positions stay relative to the block. Inset and block top are added when drawing and hit
  // testing, so a block that merely moves needs no new layout.
  layout->setPosition(QPointF(0, 0));
  return y + geometry.spacingAfter;
}

// Call this after the heights are stored: the signal is emitted at once, and its receivers may
// query the layout. An unchanged total emits nothing.
void EditorDocumentLayout::setTotal(double total) {
  if (total == m_total) return;
  m_total = total;
  emit documentSizeChanged(documentSize());
}

// A plain flag, not a counter like the deferral: one resume ends the suspension however often it
// was set. Changes in between leave m_heights untouched, hence the full relayout on resuming.
void EditorDocumentLayout::setSuspended(bool suspended) {
  if (suspended == m_suspended) return;
  m_suspended = suspended;
  if (!suspended) relayoutAll();
}

void EditorDocumentLayout::documentChanged(int from, int /*charsRemoved*/, int charsAdded) {
  if (m_suspended) return;
  // A change restyled while it is being reported (the highlighter does so on every key) is
  // reported twice: within, with the whole range, and once more after, from -1. The report
  // within has laid it out already.
  if (from < 0 && !m_heights.empty() &&
      static_cast<int>(m_heights.size()) == document()->blockCount())
    return;
  QTextDocument* doc = document();
  const int count = doc->blockCount();
  // With no heights yet, -1 differs from any real total, so the first layout reports its size even
  // if the total is 0.
  const double before = m_heights.empty() ? -1 : m_total;
  double total = m_total;
  QTextBlock first = doc->findBlock(from);
  if (!first.isValid()) first = doc->lastBlock();
  QTextBlock last = doc->findBlock(from + charsAdded);
  if (!last.isValid()) last = doc->lastBlock();
  if (m_heights.empty()) {
    m_heights.assign(count, 0.0);
    m_dirty.assign(count, 0);
    m_dirtyCount = 0;
    total = 0;
    first = doc->begin();
    last = doc->lastBlock();
  }
  // The first touched block keeps its entry, and blocks are added or removed right after it.
  // Splitting block 3 of 10 gives delta 1 and a new zero entry at index 4; the old entries from 4
  // on move down with their blocks.
  const int f = first.blockNumber();
  const int delta = count - static_cast<int>(m_heights.size());
  if (delta > 0) {
    m_heights.insert(m_heights.begin() + f + 1, delta, 0.0);
    m_dirty.insert(m_dirty.begin() + f + 1, delta, 0);
  } else if (delta < 0) {
    const auto begin = m_heights.begin() + f + 1;
    // The heights and marks of removed blocks must leave the total and the count before they are
    // erased, otherwise both drift from what the vectors hold.
    for (auto it = begin; it != begin - delta; ++it) total -= *it;
    m_heights.erase(begin, begin - delta);
    const auto dirtyBegin = m_dirty.begin() + f + 1;
    for (auto it = dirtyBegin; it != dirtyBegin - delta; ++it) m_dirtyCount -= *it;
    m_dirty.erase(dirtyBegin, dirtyBegin - delta);
  }
  m_tops.resize(count);
  // The top of block f depends only on the heights above it, so it stays valid; those after it are
  // summed again on demand.
  m_topsValidBelow = std::min(m_topsValidBelow, f + 1);
  m_topsValidBelow = std::min(m_topsValidBelow, count);
  m_total = total;
  // Marked blocks below moved: look for them from the top.
  if (delta != 0 && m_dirtyCount > 0) m_dirtyLow = 0;
  const int l = last.blockNumber();
  if (m_deferDepth > 0 || l - f + 1 > syncBlocks) {
    markDirty(f, l);
    if (m_total != before) emit documentSizeChanged(documentSize());
    emit update();
    return;
  }
  // Added or removed blocks shift what follows even when no remaining height changes.
  bool moved = delta != 0;  // whether the blocks below the change moved
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    const int n = block.blockNumber();
    const double height = layoutBlock(block);
    if (height != m_heights[n]) moved = true;
    m_total += height - m_heights[n];
    m_heights[n] = height;
    // A block marked earlier is now up to date, so idle time need not lay it out again.
    if (m_dirty[n]) {
      m_dirty[n] = 0;
      --m_dirtyCount;
    }
    if (block == last) break;
  }
  if (m_total != before) emit documentSizeChanged(documentSize());
  // Only what changed is painted again: the changed blocks, and everything below them when
  // they moved it. Overlays reach a little beyond their block (marker dots, the rounded
  // backgrounds of code and callouts), hence the margin.
  constexpr double margin = 32;
  constexpr double far = 1e9;
  const double top = blockTop(f) - margin;
  const double bottom = moved ? far : blockTop(l) + m_heights[l] + margin;
  emit update(QRectF(-far, top, 2 * far, bottom - top));
}

void EditorDocumentLayout::markDirty(int first, int last) {
  QTextDocument* doc = document();
  double total = m_total;
  std::optional<QFontMetricsF> metrics;
  QTextBlock block = doc->findBlockByNumber(first);
  // With no marks left the old lower bound means nothing and is replaced; otherwise it may only
  // move up the document.
  m_dirtyLow = m_dirtyCount == 0 ? first : std::min(m_dirtyLow, first);
  for (int n = first; n <= last && block.isValid(); ++n, block = block.next()) {
    if (!m_dirty[n]) {
      m_dirty[n] = 1;
      ++m_dirtyCount;
    }
    // Zero stands for a block not measured yet. A block with a height keeps it, since its last
    // real height is usually nearer than an estimate. The font metrics are built only when the
    // first estimate is needed.
    if (m_heights[n] <= 0) {
      if (!metrics) metrics.emplace(document()->defaultFont());
      m_heights[n] = estimate(block, *metrics);
      total += m_heights[n];
      m_topsValidBelow = std::min(m_topsValidBelow, n + 1);
    }
  }
  m_total = total;
  // Pulls the idle search back so that it does not pass over the new marks. During a deferral no
  // timer starts; endDeferral decides between laying out at once and idle time.
  m_idleFrom = std::min(m_idleFrom, first);
  if (m_deferDepth == 0) scheduleIdle();
}

// Applies the same line height rules as layoutBlock but guesses the line count from the average
// character width. The block's length includes its separator, hence the - 1: 200 characters of
// width 8 in a column of 624 give 2.56, rounded up to 3 lines. An empty block counts as one line.
double EditorDocumentLayout::estimate(const QTextBlock& block, const QFontMetricsF& metrics) const {
  const auto* data = dynamic_cast<const EditorBlockData*>(block.userData());
  const ParagraphGeometry geometry = data ? data->geometry : ParagraphGeometry{};
  const double natural = metrics.ascent() + metrics.descent();
  double height = natural * geometry.lineHeightMultiple;
  if (geometry.minLineHeight > 0) height = std::max(height, geometry.minLineHeight);
  if (geometry.maxLineHeight > 0) height = std::min(height, geometry.maxLineHeight);
  const double width =
      std::max(1.0, textWidth() - geometry.headIndent + std::min(0.0, geometry.tailIndent));
  const double lines =
      std::max(1.0, std::ceil((block.length() - 1) * metrics.averageCharWidth() / width));
  return geometry.spacingBefore + lines * height + geometry.spacingAfter;
}

// Called from const queries, hence the const_cast and the mutable marks. A true result means that
// the tops below n have become stale; the top of n itself is unchanged.
bool EditorDocumentLayout::ensureLaidOut(int n) const {
  if (n < 0 || n >= static_cast<int>(m_dirty.size()) || !m_dirty[n]) return false;
  auto* self = const_cast<EditorDocumentLayout*>(this);
  const QTextBlock block = document()->findBlockByNumber(n);
  // The mark goes before any signal is sent, so a receiver that asks for this block again does not
  // lay it out a second time.
  m_dirty[n] = 0;
  --m_dirtyCount;
  if (!block.isValid()) return false;
  const double height = self->layoutBlock(block);
  if (height == m_heights[n]) return false;
  const double change = height - m_heights[n];
  // Decided before the heights change, because the anchor may itself be worked out from the block
  // tops.
  const bool above = anchorBlock && n < anchorBlock();
  self->m_total += change;
  self->m_heights[n] = height;
  m_topsValidBelow = std::min(m_topsValidBelow, n + 1);
  emit self->documentSizeChanged(documentSize());
  if (above) emit self->shiftedAbove(change);
  emit self->update();
  return true;
}

void EditorDocumentLayout::endDeferral() {
  // Deferrals nest, and only the outermost end acts. An end without a begin does nothing.
  if (m_deferDepth == 0 || --m_deferDepth > 0) return;
  if (m_dirtyCount == 0) return;
  if (m_dirtyCount <= syncBlocks) {
    layOutMarked(false);
  } else {
    scheduleIdle();
  }
}

void EditorDocumentLayout::completeLayout() { layOutMarked(true); }

// Equal minimum and maximum line heights fix the height whatever the font, and hiddenLine promises
// a single line. With both at 20 and spacings of 2 and 3 the result is 25. Any other block returns
// nullopt and needs a real layout.
std::optional<double> EditorDocumentLayout::knownHeight(const QTextBlock& block) const {
  const auto* data = dynamic_cast<const EditorBlockData*>(block.userData());
  if (!data || !data->hiddenLine) return std::nullopt;
  const ParagraphGeometry& g = data->geometry;
  if (g.minLineHeight <= 0 || g.minLineHeight != g.maxLineHeight) return std::nullopt;
  return g.spacingBefore + g.minLineHeight + g.spacingAfter;
}

void EditorDocumentLayout::layOutMarked(bool hiddenLinesToo) {
  if (m_suspended) return;
  double total = m_total;
  const int count = static_cast<int>(m_dirty.size());
  int n = std::clamp(m_dirtyLow, 0, std::max(0, count - 1));
  int waiting = 0;  // marked blocks left for drawing and idle time
  QTextBlock block = document()->findBlockByNumber(n);
  // Stops as soon as the remaining marks are just the ones left waiting, so a few marks near the
  // top do not cost a walk through the whole note.
  for (; m_dirtyCount > waiting && block.isValid() && n < count; ++n, block = block.next()) {
    if (!m_dirty[n]) continue;
    double height = 0;
    if (const std::optional<double> known = hiddenLinesToo ? std::nullopt : knownHeight(block)) {
      // Its height is certain already; only drawing needs its lines.
      height = *known;
      // The mark stays set although the height is final: the block still has no current lines, and
      // drawing or idle time must make them.
      ++waiting;
    } else {
      m_dirty[n] = 0;
      --m_dirtyCount;
      height = layoutBlock(block);
    }
    if (height != m_heights[n]) {
      total += height - m_heights[n];
      m_heights[n] = height;
      m_topsValidBelow = std::min(m_topsValidBelow, n + 1);
    }
  }
  if (m_dirtyCount != waiting) {
    if (waiting > 0) {
      // Marks above the lowest one: they stay for idle time, as the waiting ones do.
      m_dirtyCount = static_cast<int>(std::count(m_dirty.begin(), m_dirty.end(), 1));
      m_dirtyLow = 0;
    } else {
      std::fill(m_dirty.begin(), m_dirty.end(), 0);
      m_dirtyCount = 0;
    }
  }
  if (m_dirtyCount > 0) {
    scheduleIdle();
  } else {
    m_idle->stop();
  }
  setTotal(total);
  emit update();
}

void EditorDocumentLayout::scheduleIdle() {
  if (m_dirtyCount > 0 && !m_suspended && !m_idle->isActive()) m_idle->start();
}

// Lays out marked blocks from m_idleFrom until the time is used up, then reports the summed
// changes once instead of per block.
void EditorDocumentLayout::idleSlice() {
  if (m_suspended || m_dirtyCount == 0) return;
  QElapsedTimer clock;
  clock.start();
  // Read once, so all blocks of this slice are compared with the same anchor even though the
  // heights shift meanwhile.
  const int anchor = anchorBlock ? anchorBlock() : 0;
  double total = m_total;
  double above = 0;
  const int count = static_cast<int>(m_dirty.size());
  int n = std::clamp(m_idleFrom, 0, count);
  QTextBlock block = document()->findBlockByNumber(n);
  for (; n < count && block.isValid() && m_dirtyCount > 0; ++n, block = block.next()) {
    if (!m_dirty[n]) continue;
    m_dirty[n] = 0;
    --m_dirtyCount;
    const double height = layoutBlock(block);
    const double change = height - m_heights[n];
    if (change != 0) {
      total += change;
      m_heights[n] = height;
      m_topsValidBelow = std::min(m_topsValidBelow, n + 1);
      if (n < anchor) above += change;
    }
    // Checked after a layout, so a slice that meets a marked block finishes at least that one,
    // even if it alone takes longer than the limit. The increment makes the next slice start
    // behind it.
    if (clock.elapsed() >= sliceMs) {
      ++n;
      break;
    }
  }
  m_idleFrom = n;
  // Marks may remain above the starting point, so the search wraps round to the first block.
  if (m_dirtyCount > 0 && n >= count) m_idleFrom = 0;
  setTotal(total);
  // Sent after the new size, so a receiver that moves the view already works with the new document
  // height.
  if (above != 0) emit shiftedAbove(above);
  emit update();
  scheduleIdle();
}

void EditorDocumentLayout::relayoutBlock(const QTextBlock& block) {
  if (m_suspended || !block.isValid() || block.document() != document()) return;
  const int n = block.blockNumber();
  if (n >= static_cast<int>(m_heights.size())) return;
  // Inside a deferral several geometry changes to one block cost a single layout at the end.
  if (m_deferDepth > 0) {
    markDirty(n, n);
    return;
  }
  if (m_dirty[n]) {
    m_dirty[n] = 0;
    --m_dirtyCount;
  }
  const double height = layoutBlock(block);
  const double total = m_total + height - m_heights[n];
  m_heights[n] = height;
  m_topsValidBelow = std::min(m_topsValidBelow, n + 1);
  setTotal(total);
  emit update();
}

void EditorDocumentLayout::relayoutAll() {
  if (m_heights.empty() || static_cast<int>(m_heights.size()) != document()->blockCount()) {
    // Empty heights make documentChanged rebuild heights and marks for the whole document. While
    // suspended it returns at once, and the rebuild happens when resuming calls this method again.
    m_heights.clear();
    m_topsValidBelow = 0;
    documentChanged(0, 0, document()->characterCount());
    return;
  }
  // Heights stay as estimates until each block is laid out again.
  const int count = static_cast<int>(m_heights.size());
  if (m_deferDepth > 0 || count > syncBlocks) {
    markDirty(0, count - 1);
    emit update();
  } else {
    documentChanged(0, 0, document()->characterCount());
  }
}

// Extends the running sums from the last valid top, including block upTo. With an inset of 10 and
// heights of 20 and 30, the first three tops are 10, 30 and 60. Tops that are already valid
// further down remain so.
void EditorDocumentLayout::ensureTops(int upTo) const {
  const int count = static_cast<int>(m_heights.size());
  m_tops.resize(count);
  const int end = upTo < 0 ? count : std::min(count, upTo + 1);
  for (int i = m_topsValidBelow; i < end; ++i) {
    m_tops[i] = i == 0 ? m_insetY : m_tops[i - 1] + m_heights[i - 1];
  }
  m_topsValidBelow = std::max(m_topsValidBelow, end);
}

double EditorDocumentLayout::blockTop(int blockNumber) const {
  if (blockNumber < 0 || blockNumber >= static_cast<int>(m_heights.size())) return m_insetY;
  ensureTops(blockNumber);
  return m_tops[blockNumber];
}

int EditorDocumentLayout::blockAt(double y) const {
  const int count = static_cast<int>(m_heights.size());
  if (count == 0) return 0;
  // Tops are brought up to date only until they pass y: after an edit mid-note, drawing the
  // lines around it must not add up the heights of every block below.
  constexpr int kStep = 256;
  // Makes at least one top valid, so the index m_topsValidBelow - 1 below cannot be negative.
  ensureTops(0);
  while (m_topsValidBelow < count && m_tops[m_topsValidBelow - 1] <= y)
    ensureTops(m_topsValidBelow - 1 + kStep);
  const auto valid = m_tops.begin() + m_topsValidBelow;
  // Finds the first top beyond y and steps back one. With tops 10, 30 and 60, y = 45 gives block
  // 1; y = 5 lies above the text and is clamped to block 0.
  const auto it = std::upper_bound(m_tops.begin(), valid, y);
  return std::max(0, static_cast<int>(it - m_tops.begin()) - 1);
}

QSizeF EditorDocumentLayout::documentSize() const {
  return QSizeF(textWidth() + 2 * m_insetX, m_total + 2 * m_insetY);
}

QRectF EditorDocumentLayout::frameBoundingRect(QTextFrame*) const {
  return QRectF(QPointF(0, 0), documentSize());
}

QRectF EditorDocumentLayout::blockBoundingRect(const QTextBlock& block) const {
  if (!block.isValid()) return {};
  const int n = block.blockNumber();
  if (n < 0 || n >= static_cast<int>(m_heights.size())) return {};
  // Must come before the height is read below, or the rectangle could carry an estimate.
  ensureLaidOut(n);
  return QRectF(m_insetX, blockTop(n), textWidth(), m_heights[n]);
}

int EditorDocumentLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
  if (m_heights.empty()) return -1;
  const int n = blockAt(point.y());
  const QTextBlock block = document()->findBlockByNumber(n);
  if (!block.isValid()) return -1;
  ensureLaidOut(n);
  const QTextLayout* layout = block.layout();
  const QPointF local = point - QPointF(m_insetX, blockTop(n));
  const int lines = layout->lineCount();
  for (int i = 0; i < lines; ++i) {
    const QTextLine line = layout->lineAt(i);
    // The extra height of a line lies above its text, so a point in the gap between two lines
    // belongs to the lower one. Below the last line, that last line is used.
    if (local.y() >= line.y() + line.height() && i + 1 < lines) continue;
    if (accuracy == Qt::ExactHit &&
        (local.x() < line.x() || local.x() > line.x() + line.naturalTextWidth() ||
         local.y() < line.y() || local.y() > line.y() + line.height())) {
      return -1;
    }
    return block.position() + line.xToCursor(local.x());
  }
  // Reached only when the block has no lines: a fuzzy hit then falls back to the block's start.
  return accuracy == Qt::ExactHit ? -1 : block.position();
}

void EditorDocumentLayout::draw(QPainter* painter, const PaintContext& context) {
  if (m_heights.empty()) return;
  const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, 1e9, 1e9);
  const int cursorWidth = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;
  painter->save();
  painter->setPen(context.palette.color(QPalette::Text));
  int n = blockAt(clip.top());
  for (QTextBlock block = document()->findBlockByNumber(n); block.isValid();
       block = block.next(), ++n) {
    // Laying out block n leaves its own top in place but corrects the tops after it, so the next
    // block is drawn below the real height and not below an estimate.
    ensureLaidOut(n);
    const double top = blockTop(n);
    if (top > clip.bottom()) break;
    const int position = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection& selection : context.selections) {
      // Selection ends become relative to the block and are cut to it. For a block at 100 with
      // length 20, a selection from 90 to 110 gives -10 to 10, drawn as start 0 and length 10.
      const int start = selection.cursor.selectionStart() - position;
      const int end = selection.cursor.selectionEnd() - position;
      if (start >= end || start >= length || end <= 0) continue;
      QTextLayout::FormatRange range;
      range.start = std::max(0, start);
      range.length = std::min(end, length) - range.start;
      range.format = selection.format;
      selections << range;
    }
    const QPointF offset(m_insetX, top);
    block.layout()->draw(painter, offset, selections, clip);
    // The block's length includes its separator, so a caret at the end of a line belongs to that
    // line and not to the next one.
    if (context.cursorPosition >= position && context.cursorPosition < position + length) {
      // The caret in the accent colour.
      painter->setPen(Theme::palette().accentNS);
      block.layout()->drawCursor(painter, offset, context.cursorPosition - position, cursorWidth);
      // The next block's text is drawn with the painter's pen, so the accent colour must not stay
      // set.
      painter->setPen(context.palette.color(QPalette::Text));
    }
  }
  painter->restore();
}
