// The editor under the pointer: a pointing hand over links, tags and marker circles, the
// hovered line for hover circles, clicks that open links and tags, tick markers and fold
// sections, and the status operations shared with the keys, the menu and the format pill.

#include <QApplication>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextLayout>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/EditorBlockData.h"
#include "app/editor/EditorDocumentLayout.h"
#include "app/look/Theme.h"
#include "app/state/PaletteState.h"
#include "core/text/Text.h"

namespace {

const EditorBlockData* dataOf(const QTextBlock& block) {
  return block.isValid() ? dynamic_cast<const EditorBlockData*>(block.userData()) : nullptr;
}

TextRange lineOf(const QTextBlock& block) {
  const bool last = !block.next().isValid();
  return TextRange{block.position(), block.length() - (last ? 1 : 0)};
}

bool overlaps(TextRange a, TextRange b) {
  return std::min(a.end(), b.end()) - std::max(a.location, b.location) > 0;
}

// The laid-out line of a block whose fragment holds y (document coordinates), inclusive.
std::optional<int> lineAtY(const QList<MarkdownTextView::LineFragment>& fragments, double y) {
  for (qsizetype i = 0; i < fragments.size(); ++i) {
    const QRectF& r = fragments.at(i).rect;
    if (y >= r.top() && y <= r.bottom()) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace

// ---- Hit tests ------------------------------------------------------------------------------

std::optional<LinkHit> MarkdownTextView::linkOrTag(QPointF point) const {
  if (!m_layout || document()->isEmpty()) return std::nullopt;
  const QTextBlock block = document()->findBlockByNumber(m_layout->blockAt(point.y()));
  const EditorBlockData* data = dataOf(block);
  if (!data || data->linkHits.isEmpty()) return std::nullopt;
  const QList<LineFragment> fragments = lineFragments(block);
  const std::optional<int> n = lineAtY(fragments, point.y());
  if (!n) return std::nullopt;
  const QTextLine line = block.layout()->lineAt(*n);
  const double x = point.x() - fragments.at(*n).rect.left();
  // Only a point inside the drawn glyph of a character: past the end of the line, or on
  // hidden syntax (which takes no room), hits nothing.
  const int index = line.xToCursor(x, QTextLine::CursorOnCharacter);
  if (index < line.textStart() || index >= line.textStart() + line.textLength())
    return std::nullopt;
  const double left = line.cursorToX(index);
  const double right = line.cursorToX(index + 1);
  if (x < std::min(left, right) || x >= std::max(left, right)) return std::nullopt;
  for (LinkHit hit : data->linkHits) {
    if (index >= hit.range.location && index < hit.range.end()) {
      hit.range.location += block.position();
      return hit;
    }
  }
  return std::nullopt;
}

std::optional<TextRange> MarkdownTextView::lineRange(QPointF point) const {
  if (!m_layout || document()->isEmpty()) return std::nullopt;
  const QTextBlock block = document()->findBlockByNumber(m_layout->blockAt(point.y()));
  if (!block.isValid()) return std::nullopt;
  if (!lineAtY(lineFragments(block), point.y())) return std::nullopt;
  // The empty last line holds no character.
  if (block.position() >= document()->characterCount() - 1) return std::nullopt;
  return lineOf(block);
}

std::optional<TextRange> MarkdownTextView::markerHit(QPointF point) const {
  const std::optional<TextRange> line = lineRange(point);
  if (!line) return std::nullopt;
  const QTextBlock block = document()->findBlock(static_cast<int>(line->location));
  const EditorBlockData* data = dataOf(block);
  // The styling records a marker only outside code, tables and inline code.
  if (!data || !data->marker || !data->markerRole || data->isExcluded(0)) return std::nullopt;
  if (!isCompleted(*data->markerRole) && !showsCircle(data->markerRole, *line, cursorParagraph()))
    return std::nullopt;
  const std::optional<QRectF> circle =
      markerCircleRect(TextRange{block.position() + data->marker->location, data->marker->length});
  if (!circle || !circle->adjusted(-4, -4, 4, 4).contains(point)) return std::nullopt;
  return line;
}

// ---- Pointer events ---------------------------------------------------------------------------

bool MarkdownTextView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop: {
      // A click's edits and caret come first, its selection handling after.
      SelectionBatch batch(this);
      return QTextEdit::viewportEvent(event);
    }
    case QEvent::MouseMove: {
      const bool handled = QTextEdit::viewportEvent(event);
      const QPointF point = toDocument(static_cast<QMouseEvent*>(event)->position());
      bool hand = linkOrTag(point).has_value();
      if (markerMode() != MarkerMode::glyph) {
        const std::optional<TextRange> line = lineRange(point);
        const std::optional<int> start =
            line ? std::optional<int>(static_cast<int>(line->location)) : std::nullopt;
        // Restyles the two lines only when the hovered line changes.
        if (start != hoverLine()) setHoverLine(start);
        hand = hand || markerHit(point).has_value();
      }
      viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::IBeamCursor);
      return handled;
    }
    case QEvent::Leave:
      if (hoverLine()) setHoverLine(std::nullopt);
      break;
    default:
      break;
  }
  return QTextEdit::viewportEvent(event);
}

void MarkdownTextView::focusInEvent(QFocusEvent* event) {
  m_focusByClick = event->reason() == Qt::MouseFocusReason;
  QTextEdit::focusInEvent(event);
}

namespace {

// The header line of a section whose triangle lies at the insertion index, if any.
std::optional<TextRange> triangleAt(const QTextDocument* doc, int index) {
  if (index < 0 || index >= doc->characterCount() - 1) return std::nullopt;
  const QTextBlock block = doc->findBlock(index);
  const QString text = block.text();
  qsizetype tabs = 0;
  while (tabs < text.size() && text.at(tabs) == u'\t') ++tabs;
  if (tabs >= text.size() || (text.at(tabs) != u'▸' && text.at(tabs) != u'▾')) return std::nullopt;
  const int at = block.position() + static_cast<int>(tabs);
  if (index != at && index != at + 1) return std::nullopt;
  return lineOf(block);
}

}  // namespace

void MarkdownTextView::mousePressEvent(QMouseEvent* event) {
  const bool wasFocused = hasFocus() && !m_focusByClick;
  m_focusByClick = false;
  if (event->button() != Qt::LeftButton) {
    QTextEdit::mousePressEvent(event);
    return;
  }
  // Below the last line a click starts writing at the end of the note.
  if (!(event->modifiers() & Qt::ShiftModifier) && isBelowText(event->position())) {
    focusAtEnd();
    event->accept();
    return;
  }
  const QPointF point = toDocument(event->position());
  const Qt::KeyboardModifiers mods = event->modifiers();

  if (markerMode() != MarkerMode::glyph) {
    if (const std::optional<TextRange> line = markerHit(point)) {
      toggleDone(*line);
      event->accept();
      return;
    }
  }
  if (!(mods & Qt::ShiftModifier)) {
    if (const std::optional<LinkHit> hit = linkOrTag(point)) {
      // A link in the paragraph being edited can be clicked into; Strg opens it anyway.
      const QTextCursor c = textCursor();
      const QTextBlock first = document()->findBlock(c.selectionStart());
      const QTextBlock last = document()->findBlock(c.selectionEnd());
      const TextRange paragraph{first.position(), lineOf(last).end() - first.position()};
      const bool editing =
          wasFocused && overlaps(hit->range, paragraph) && !(mods & Qt::ControlModifier);
      if (!editing) {
        if (hit->kind == LinkHit::Kind::link) {
          openLinkTarget(hit->value);
        } else if (m_palette) {
          m_palette->show(PaletteMode::search, QStringLiteral("#") + hit->value);
        }
        event->accept();
        return;
      }
    }
  }
  if (const std::optional<TextRange> header =
          triangleAt(document(), m_layout->hitTest(point, Qt::FuzzyHit))) {
    toggleSection(*header);
    event->accept();
    return;
  }
  QTextEdit::mousePressEvent(event);
  updateFormatPill();
}

void MarkdownTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Each press of a double click on a triangle folds again.
  if (event->button() == Qt::LeftButton) {
    const QPointF point = toDocument(event->position());
    if (const std::optional<TextRange> header =
            triangleAt(document(), m_layout->hitTest(point, Qt::FuzzyHit))) {
      toggleSection(*header);
      event->accept();
      return;
    }
  }
  QTextEdit::mouseDoubleClickEvent(event);
}

// ---- Status edits -------------------------------------------------------------------------------

void MarkdownTextView::toggleDone(TextRange line) {
  const QString all = text();
  if (line.location < 0 || line.end() > all.size()) return;
  QString current = all.mid(line.location, line.length);
  const bool newline = current.endsWith(u'\n');
  if (newline) current.chop(1);
  const std::optional<LineMarkers::Marker> marker = LineMarkers::marker(current);
  const std::optional<MarkerRole> role = marker ? LineMarkers::role(marker->glyph) : std::nullopt;
  const MarkerSet& set = Theme::palette().markerSet;
  QString glyph = set.done;
  if (role == MarkerRole::done) glyph = set.bullet;
  if (role == MarkerRole::resolved) glyph = set.question;
  const QString replaced = LineMarkers::setting(glyph, current) + (newline ? "\n" : "");
  if (replaced == all.mid(line.location, line.length)) return;
  const TextRange selection = selectedRange();
  if (!shouldChangeText(line, replaced)) return;
  SelectionBatch batch(this);
  replaceCharacters(line, replaced);
  qsizetype location = selection.location;
  if (location > line.location)
    location = std::max(line.location, location + replaced.size() - line.length);
  select(TextRange{location, selection.length});
}

void MarkdownTextView::applyStatus(MarkerRole role, TextRange range, StatusCaret caret) {
  const QString all = text();
  if (range.location < 0 || range.end() > all.size()) return;
  const QString original = all.mid(range.location, range.length);
  QString body = original;
  const bool newline = body.endsWith(u'\n');
  if (newline) body.chop(1);
  QStringList lines = body.split(u'\n');
  const bool clear = allHave(role, body);
  const QString glyph = Theme::palette().markerSet[role];
  for (QString& line : lines) {
    if (Text::trimmed(line).isEmpty()) continue;
    line = LineMarkers::setting(clear ? std::nullopt : std::optional<QString>(glyph), line);
  }
  const QString replaced = lines.join(u'\n') + (newline ? "\n" : "");
  if (replaced == original) return;
  if (!shouldChangeText(range, replaced)) return;
  const qsizetype caretFromEnd = range.end() - textCursor().position();
  SelectionBatch batch(this);
  replaceCharacters(range, replaced);
  if (lines.size() >= 2) {
    select(TextRange{range.location, replaced.size()});
  } else if (caret == StatusCaret::keepInLine) {
    // The caret keeps its place in the line's text, measured from the line's end.
    select(TextRange{std::max(range.location, range.location + replaced.size() -
                                                  std::max<qsizetype>(0, caretFromEnd)),
                     0});
  }
}
