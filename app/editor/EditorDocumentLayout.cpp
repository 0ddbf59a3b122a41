#include "app/editor/EditorDocumentLayout.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "app/editor/EditorBlockData.h"
#include "app/look/Theme.h"

namespace {
// Without a view the document has no page width; lay out as a plain column.
constexpr double fallbackWidth = 640;
}  // namespace

EditorDocumentLayout::EditorDocumentLayout(QTextDocument* document)
    : QAbstractTextDocumentLayout(document) {}

void EditorDocumentLayout::setInsets(double horizontal, double vertical) {
  if (horizontal == m_insetX && vertical == m_insetY) return;
  m_insetX = horizontal;
  m_insetY = vertical;
  relayoutAll();
}

double EditorDocumentLayout::textWidth() const {
  const double page = document()->pageSize().width();
  const double width = page > 0 ? page : fallbackWidth;
  return std::max(1.0, width - 2 * m_insetX);
}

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
    line.setLineWidth(std::max(1.0, width - indent + std::min(0.0, geometry.tailIndent)));
    const double natural = line.ascent() + line.descent();
    double height = natural * geometry.lineHeightMultiple;
    if (geometry.minLineHeight > 0) height = std::max(height, geometry.minLineHeight);
    if (geometry.maxLineHeight > 0) height = std::min(height, geometry.maxLineHeight);
    // The extra height of a taller line goes above the text, as the baseline moves down.
    line.setPosition(QPointF(indent, y + std::max(0.0, height - natural)));
    y += height;
    first = false;
  }
  layout->endLayout();
  layout->setPosition(QPointF(0, 0));
  return y + geometry.spacingAfter;
}

void EditorDocumentLayout::setTotal(double total) {
  if (total == m_total) return;
  m_total = total;
  emit documentSizeChanged(documentSize());
}

void EditorDocumentLayout::setSuspended(bool suspended) {
  if (suspended == m_suspended) return;
  m_suspended = suspended;
  if (!suspended) relayoutAll();
}

void EditorDocumentLayout::documentChanged(int from, int /*charsRemoved*/, int charsAdded) {
  if (m_suspended) return;
  QTextDocument* doc = document();
  const int count = doc->blockCount();
  double total = m_total;
  QTextBlock first = doc->findBlock(from);
  if (!first.isValid()) first = doc->lastBlock();
  QTextBlock last = doc->findBlock(from + charsAdded);
  if (!last.isValid()) last = doc->lastBlock();
  if (m_heights.empty()) {
    m_heights.assign(count, 0.0);
    total = 0;
    first = doc->begin();
    last = doc->lastBlock();
  }
  const int f = first.blockNumber();
  const int delta = count - static_cast<int>(m_heights.size());
  if (delta > 0) {
    m_heights.insert(m_heights.begin() + f + 1, delta, 0.0);
  } else if (delta < 0) {
    const auto begin = m_heights.begin() + f + 1;
    for (auto it = begin; it != begin - delta; ++it) total -= *it;
    m_heights.erase(begin, begin - delta);
  }
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    const int n = block.blockNumber();
    const double height = layoutBlock(block);
    total += height - m_heights[n];
    m_heights[n] = height;
    if (block == last) break;
  }
  m_tops.resize(count);
  m_topsValidBelow = std::min(m_topsValidBelow, f + 1);
  m_topsValidBelow = std::min(m_topsValidBelow, count);
  setTotal(total);
  emit update();
}

void EditorDocumentLayout::relayoutBlock(const QTextBlock& block) {
  if (m_suspended || !block.isValid() || block.document() != document()) return;
  const int n = block.blockNumber();
  if (n >= static_cast<int>(m_heights.size())) return;
  const double height = layoutBlock(block);
  const double total = m_total + height - m_heights[n];
  m_heights[n] = height;
  m_topsValidBelow = std::min(m_topsValidBelow, n + 1);
  setTotal(total);
  emit update();
}

void EditorDocumentLayout::relayoutAll() {
  m_heights.clear();
  m_topsValidBelow = 0;
  documentChanged(0, 0, document()->characterCount());
}

void EditorDocumentLayout::ensureTops() const {
  const int count = static_cast<int>(m_heights.size());
  m_tops.resize(count);
  for (int i = m_topsValidBelow; i < count; ++i) {
    m_tops[i] = i == 0 ? m_insetY : m_tops[i - 1] + m_heights[i - 1];
  }
  m_topsValidBelow = count;
}

double EditorDocumentLayout::blockTop(int blockNumber) const {
  ensureTops();
  if (blockNumber < 0 || blockNumber >= static_cast<int>(m_tops.size())) return m_insetY;
  return m_tops[blockNumber];
}

int EditorDocumentLayout::blockAt(double y) const {
  ensureTops();
  if (m_tops.empty()) return 0;
  const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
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
  return QRectF(m_insetX, blockTop(n), textWidth(), m_heights[n]);
}

int EditorDocumentLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
  if (m_heights.empty()) return -1;
  const int n = blockAt(point.y());
  const QTextBlock block = document()->findBlockByNumber(n);
  if (!block.isValid()) return -1;
  const QTextLayout* layout = block.layout();
  const QPointF local = point - QPointF(m_insetX, m_tops[n]);
  const int lines = layout->lineCount();
  for (int i = 0; i < lines; ++i) {
    const QTextLine line = layout->lineAt(i);
    if (local.y() >= line.y() + line.height() && i + 1 < lines) continue;
    if (accuracy == Qt::ExactHit &&
        (local.x() < line.x() || local.x() > line.x() + line.naturalTextWidth() ||
         local.y() < line.y() || local.y() > line.y() + line.height())) {
      return -1;
    }
    return block.position() + line.xToCursor(local.x());
  }
  return accuracy == Qt::ExactHit ? -1 : block.position();
}

void EditorDocumentLayout::draw(QPainter* painter, const PaintContext& context) {
  if (m_heights.empty()) return;
  ensureTops();
  const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, 1e9, 1e9);
  const int cursorWidth = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;
  painter->save();
  painter->setPen(context.palette.color(QPalette::Text));
  int n = blockAt(clip.top());
  for (QTextBlock block = document()->findBlockByNumber(n); block.isValid();
       block = block.next(), ++n) {
    const double top = m_tops[n];
    if (top > clip.bottom()) break;
    const int position = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection& selection : context.selections) {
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
    if (context.cursorPosition >= position && context.cursorPosition < position + length) {
      // The caret in the accent colour.
      painter->setPen(Theme::palette().accentNS);
      block.layout()->drawCursor(painter, offset, context.cursorPosition - position, cursorWidth);
      painter->setPen(context.palette.color(QPalette::Text));
    }
  }
  painter->restore();
}
