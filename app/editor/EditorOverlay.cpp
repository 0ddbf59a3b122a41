// The editor's drawing pass: block backgrounds and marker dots and circles under the text,
// then block overlays, rules, images and the empty-line hint over it. Every step walks only
// the blocks that meet the exposed rectangle and reads what the styling left in each block.

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/EditorBlockData.h"
#include "app/editor/EditorColors.h"
#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/EditorText.h"
#include "app/editor/MarkdownHighlighter.h"
#include "app/editor/MarkdownEditorView.h"
#include "app/look/Theme.h"

namespace {

// Draws in document coordinates: paintEvent shifts the painter and the exposed rectangle by the
// scroll offset, and the steps take their positions from the layout's block rectangles.
// lineFragments rebuilds the line boxes inside a block, and marker circles, images and the
// empty-line hint are placed by them. cursorParagraph supplies the cursor's line, which gets
// neither an open circle nor a dash rule. Marker, kind and embed come from the data attached to
// each block, which may be absent, so a null result has to be tested before use.
const EditorBlockData* dataOf(const QTextBlock& block) {
  return block.isValid() ? dynamic_cast<const EditorBlockData*>(block.userData()) : nullptr;
}

// The line of a block with its line break (the last block has none).
TextRange lineOf(const QTextBlock& block) {
  // Qt counts a separator in the length of the last block too. A last block "ab" has length 3 but
  // a range of 2, and an empty one gives an empty range.
  const bool last = !block.next().isValid();
  return TextRange{block.position(), block.length() - (last ? 1 : 0)};
}

// Ranges that only touch do not overlap: for 0 to 3 and 3 to 5 the difference is 0. An empty range
// overlaps nothing, even in the middle of another.
bool overlaps(TextRange a, TextRange b) {
  return std::min(a.end(), b.end()) - std::max(a.location, b.location) > 0;
}

const QRegularExpression& ruleRegex() {
  // Only tabs may stand before the dashes and only blanks or tabs after them, so "--- x" is no
  // rule. Built once, at the first call.
  static const QRegularExpression re(QStringLiteral("^\\t*-{3,}[ \\t]*$"));
  return re;
}

const QRegularExpression& headingRuleRegex() {
  static const QRegularExpression re(QStringLiteral("^\\t*(#{1,3} ).*$"));
  return re;
}

const QString& hintText() {
  static const QString text = QStringLiteral("Schreiben … · / für Befehle · !! für wichtig");
  return text;
}

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------

QPointF MarkdownTextView::toDocument(QPointF viewportPoint) const {
  // The opposite of the shift that paintEvent gives its painter.
  return viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Gives one box per visual line of the block, in layout order, so a line number can serve as
// index. The list is empty for an invalid block or without a layout, and callers must check before
// taking the first entry.
QList<MarkdownTextView::LineFragment> MarkdownTextView::lineFragments(
    const QTextBlock& block) const {
  QList<LineFragment> out;
  if (!block.isValid() || !m_layout) return out;
  const QTextLayout* layout = block.layout();
  const QRectF column = m_layout->blockBoundingRect(block);
  if (!layout || column.isNull()) return out;
  const EditorBlockData* data = dataOf(block);
  // A block without data gets the default geometry.
  const ParagraphGeometry g = data ? data->geometry : ParagraphGeometry{};
  // The same heights as the layout gives each line: the extra height sits above the text.
  double y = g.spacingBefore;
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    const double natural = line.ascent() + line.descent();
    double height = natural * g.lineHeightMultiple;
    if (g.minLineHeight > 0) height = std::max(height, g.minLineHeight);
    // The upper limit is applied last and wins over the lower one; zero or less means no limit. A
    // natural height of 20 with a multiple of 1.5 gives 30, and a maximum of 28 cuts it to 28.
    if (g.maxLineHeight > 0) height = std::min(height, g.maxLineHeight);
    // The box comes from the heights added up here, but the baseline from the layout line itself,
    // so text drawn at it lines up with the real glyphs.
    out << LineFragment{QRectF(column.left(), column.top() + y, column.width(), height),
                        column.top() + line.y() + line.ascent()};
    y += height;
  }
  return out;
}

TextRange MarkdownTextView::cursorParagraph() const {
  if (document()->isEmpty()) return TextRange{0, 0};
  // With a selection its first line counts, wherever the caret is. The character count includes
  // the final separator, so count - 1 is the last valid position.
  const int caret = std::min(textCursor().selectionStart(), document()->characterCount() - 1);
  return lineOf(document()->findBlock(caret));
}

bool MarkdownTextView::showsCircle(std::optional<MarkerRole> role, TextRange line,
                                   TextRange cursor) const {
  const MarkerMode mode = markerMode();
  // Completed roles are refused here because drawStatusBadges gives them a filled dot on its own
  // path.
  if (mode == MarkerMode::glyph || !role || isCompleted(*role)) return false;
  if (overlaps(line, cursor)) return false;
  // An empty line has a range without length, which overlaps cannot detect, so the starts are
  // compared too; this test counts only with focus.
  if (line.location == cursor.location && hasFocus()) return false;
  const bool hovered = hoverLine() && *hoverLine() == line.location;
  if (mode == MarkerMode::hoverCircle) return hovered;
  // In the remaining mode a question gets its circle only under the pointer, the other open roles
  // at all times.
  return hovered || *role != MarkerRole::question;
}

namespace {

// Centre of a marker: the middle of its glyphs, halfway up the capitals on its baseline.
std::optional<QPointF> markerCentre(const MarkdownTextView& view, TextRange glyph) {
  if (glyph.length <= 0) return std::nullopt;
  const QTextBlock block = view.document()->findBlock(static_cast<int>(glyph.location));
  if (!block.isValid() || !block.layout()) return std::nullopt;
  const int relative = static_cast<int>(glyph.location) - block.position();
  // In a wrapped block the marker's own visual line is needed, and the position must be relative
  // to the block.
  const QTextLine line = block.layout()->lineForTextPosition(relative);
  if (!line.isValid()) return std::nullopt;
  const QList<MarkdownTextView::LineFragment> fragments = view.lineFragments(block);
  // The fragments may be empty if there is no layout, so the index is checked first.
  if (line.lineNumber() >= fragments.size()) return std::nullopt;
  const double left = line.cursorToX(relative);
  // Measuring both edges centres markers of several characters: edges at 10 and 26 give 18 from
  // the column's left side.
  const double right = line.cursorToX(relative + static_cast<int>(glyph.length));
  const QRectF column = fragments.at(line.lineNumber()).rect;
  // Taken from the base font, not from the font of the marker's line. With a baseline at 100 and
  // capitals 10 high, the centre is at 95.
  const double capHeight = QFontMetricsF(MarkdownEditorView::baseFont()).capHeight();
  return QPointF(column.left() + (left + right) / 2,
                 fragments.at(line.lineNumber()).baseline - capHeight / 2);
}

QRectF squareAt(QPointF centre, double side) {
  return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

double fontSize() { return Theme::palette().editorFontSize; }

}  // namespace

std::optional<QRectF> MarkdownTextView::markerCircleRect(TextRange glyph) const {
  const std::optional<QPointF> centre = markerCentre(*this, glyph);
  if (!centre) return std::nullopt;
  // Grows with the font but not below 14: size 10 would give 11.5 and gets 14, size 20 gives 23.
  return squareAt(*centre, std::max(14.0, 1.15 * fontSize()));
}

// ---- The pass -------------------------------------------------------------------------------

void MarkdownTextView::paintEvent(QPaintEvent* event) {
  const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const QRectF dirty = QRectF(event->rect()).translated(offset);
  {
    // This painter lives in its own scope because it must be finished before the base class opens
    // one on the same viewport; Qt allows only one active painter per device.
    QPainter painter(viewport());
    painter.translate(-offset);
    painter.setClipRect(dirty);
    drawBlockBackgrounds(painter, dirty);
    drawStatusBadges(painter, dirty);
  }
  QTextEdit::paintEvent(event);
  // A new painter starts without shift or clip, so both are set again.
  QPainter painter(viewport());
  painter.translate(-offset);
  painter.setClipRect(dirty);
  drawBlockOverlays(painter, dirty);
  drawRules(painter, dirty);
  drawEmbedImages(painter, dirty);
  drawEmptyLineHint(painter, dirty);
}

void MarkdownTextView::drawStatusBadges(QPainter& painter, const QRectF& dirty) const {
  if (!m_layout || document()->isEmpty()) return;
  const double fs = fontSize();
  const double dot = std::max(16.0, 1.35 * fs);
  const TextRange cursor = cursorParagraph();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QTextDocument* doc = document();
  // Starts one dot's height above the exposed area, since a circle can stick out of its line; the
  // break below allows the same margin at the bottom.
  for (QTextBlock b = doc->findBlockByNumber(m_layout->blockAt(dirty.top() - dot)); b.isValid();
       b = b.next()) {
    const QRectF bounds = m_layout->blockBoundingRect(b);
    if (bounds.top() > dirty.bottom() + dot) break;
    const EditorBlockData* data = dataOf(b);
    if (!data || !data->marker || !data->markerRole) continue;
    const MarkerRole role = *data->markerRole;
    // The stored marker location counts from the start of the block, while the helpers expect
    // document offsets.
    const TextRange glyph{b.position() + data->marker->location, data->marker->length};
    // This path does not ask showsCircle, so a filled dot stays visible on the cursor's line and
    // in any marker mode.
    if (isCompleted(role)) {
      const std::optional<QPointF> centre = markerCentre(*this, glyph);
      if (!centre) continue;
      const QRectF r = squareAt(*centre, dot);
      if (!r.intersects(dirty)) continue;
      painter.setPen(Qt::NoPen);
      painter.setBrush(EditorColors::withAlphaScaledBy(
          markerColor(role == MarkerRole::done ? Theme::palette().markerSet.done
                                               : Theme::palette().markerSet.resolved),
          0.9));
      painter.drawEllipse(r);
      continue;
    }
    const TextRange line = lineOf(b);
    if (!showsCircle(role, line, cursor)) continue;
    const std::optional<QRectF> r = markerCircleRect(glyph);
    if (!r || !r->intersects(dirty)) continue;
    drawOpenCircle(painter, *r, role, hoverLine() && *hoverLine() == line.location);
  }
  painter.restore();
}

void MarkdownTextView::drawOpenCircle(QPainter& painter, const QRectF& rect, MarkerRole role,
                                      bool hovered) const {
  QColor color;
  switch (role) {
    case MarkerRole::bullet:
      // A bullet is drawn in ink when circles are always on, darker under the pointer, and in the
      // accent colour otherwise.
      color = markerMode() == MarkerMode::circles ? Theme::inkNS(hovered ? 0.55 : 0.35)
                                                  : Theme::palette().accentNS;
      break;
    case MarkerRole::question:
      color = EditorColors::system(EditorColors::blue);
      break;
    case MarkerRole::important:
    case MarkerRole::resolved:
      color = EditorColors::system(EditorColors::orange);
      break;
    case MarkerRole::done:
      color = EditorColors::system(EditorColors::green);
      break;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The 1.5 wide pen is centred on the outline, so an inset of half its width keeps the stroke
  // inside the rectangle.
  const QRectF oval = rect.adjusted(0.75, 0.75, -0.75, -0.75);
  painter.setBrush(hovered ? QBrush(EditorColors::withAlphaScaledBy(color, 0.1))
                           : QBrush(Qt::NoBrush));
  painter.setPen(QPen(color, 1.5));
  painter.drawEllipse(oval);
  painter.restore();
}

void MarkdownTextView::drawRules(QPainter& painter, const QRectF& dirty) const {
  if (!m_layout) return;
  const TextRange cursor = cursorParagraph();
  // This local hides the member function of the same name, which is why the loop calls
  // this->document().
  const bool document = Theme::palette().documentLook;
  const double left = m_layout->horizontalInset() + 2;
  const double right = m_layout->documentSize().width() - m_layout->horizontalInset() - 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The margin also catches a heading just above the exposed area, whose rule is drawn below its
  // text.
  for (QTextBlock b = this->document()->findBlockByNumber(m_layout->blockAt(dirty.top() - 8));
       b.isValid(); b = b.next()) {
    const QRectF bounds = m_layout->blockBoundingRect(b);
    if (bounds.top() > dirty.bottom() + 8) break;
    const EditorBlockData* data = dataOf(b);
    // In code and tables, dashes and hashes are ordinary content.
    if (data &&
        (data->kind == EditorBlockData::Kind::code || data->kind == EditorBlockData::Kind::table))
      continue;
    const QString text = b.text();
    const bool mayRule = text.contains(QStringLiteral("---"));
    const bool mayHead = document && text.contains(u'#');
    // Two plain searches spare most blocks the line geometry and the regular expressions.
    if (!mayRule && !mayHead) continue;
    const QList<LineFragment> fragments = lineFragments(b);
    if (fragments.isEmpty()) continue;
    const QTextLayout* layout = b.layout();
    if (mayRule) {
      const QRegularExpressionMatch m = ruleRegex().match(EditorText::fromView(text));
      if (m.hasMatch() && !(data && data->isExcluded(m.capturedStart())) &&
          !overlaps(lineOf(b), cursor)) {
        const QTextLine line = layout->lineAt(0);
        const double y = bounds.top() + line.y() + (line.ascent() + line.descent()) / 2;
        if (y >= dirty.top() - 2 && y <= dirty.bottom() + 2) {
          painter.setPen(QPen(Theme::inkNS(0.18), 1));
          // Half a unit past the whole number puts the thin line on the middle of a pixel row:
          // 40.7 becomes 40.5.
          painter.drawLine(QPointF(left, std::floor(y) + 0.5), QPointF(right, std::floor(y) + 0.5));
        }
      }
    }
    if (mayHead) {
      const QRegularExpressionMatch m = headingRuleRegex().match(EditorText::fromView(text));
      // Group 1 holds the hashes and one space, so its length less 1 is the level. "## A" gives 2
      // and gets a rule; "### A" matches the pattern but gives 3 and gets none.
      if (m.hasMatch() && !(data && data->isExcluded(m.capturedStart())) &&
          m.capturedLength(1) - 1 <= 2) {
        // The last visual line, so the rule of a wrapped heading runs below all of its text.
        const QTextLine line = layout->lineAt(layout->lineCount() - 1);
        const double y = bounds.top() + line.y() + line.ascent() + line.descent() + 4;
        if (y >= dirty.top() - 8 && y <= dirty.bottom() + 8) {
          painter.setPen(QPen(Theme::inkNS(0.12), 1));
          painter.drawLine(QPointF(left, std::floor(y) + 0.5), QPointF(right, std::floor(y) + 0.5));
        }
      }
    }
  }
  painter.restore();
}

void MarkdownTextView::drawEmbedImages(QPainter& painter, const QRectF& dirty) const {
  if (!m_layout) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // An image reaches down from its block's first line, so blocks that start well above the exposed
  // area are looked at too.
  for (QTextBlock b = document()->findBlockByNumber(m_layout->blockAt(dirty.top() - 440));
       b.isValid(); b = b.next()) {
    const QRectF bounds = m_layout->blockBoundingRect(b);
    if (bounds.top() > dirty.bottom()) break;
    const EditorBlockData* data = dataOf(b);
    if (!data || !data->embed || data->embed->range.length <= 0) continue;
    const QList<LineFragment> fragments = lineFragments(b);
    if (fragments.isEmpty()) continue;
    const QRectF fragment = fragments.first().rect;
    const QRectF image(fragment.left() + 6, fragment.top() + 6, data->embed->size.width(),
                       data->embed->size.height());
    if (!image.intersects(dirty)) continue;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.94f));
    // The nearly opaque plate reaches 4 beyond the image on each side and covers the text already
    // drawn there; a 100 by 50 image gets one of 108 by 58.
    painter.drawRoundedRect(image.adjusted(-4, -4, 4, 4), 8, 8);
    painter.drawImage(image, data->embed->image);
  }
  painter.restore();
}

void MarkdownTextView::drawEmptyLineHint(QPainter& painter, const QRectF& dirty) const {
  if (markerMode() == MarkerMode::glyph || !m_layout) return;
  if (!hasFocus() || !window() || !window()->isActiveWindow()) return;
  const QTextCursor cursor = textCursor();
  if (cursor.hasSelection()) return;
  const QTextBlock block = cursor.block();
  // Only an empty line: one of spaces holds text already.
  if (!block.isValid() || !block.text().isEmpty()) return;
  const QList<LineFragment> fragments = lineFragments(block);
  if (fragments.isEmpty()) return;
  const LineFragment& line = fragments.first();
  // intersects is false for a rectangle without height, so such a line is let through rather than
  // dropped.
  if (!line.rect.intersects(dirty) && line.rect.height() > 0) return;
  painter.save();
  painter.setFont(MarkdownEditorView::baseFont());
  painter.setPen(Theme::inkNS(0.28));
  // drawText takes the point as the start of the baseline, not the top corner, so the hint sits
  // where typed text would.
  painter.drawText(QPointF(line.rect.left() + 2, line.baseline), hintText());
  painter.restore();
}
