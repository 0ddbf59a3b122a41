// The terminal view's drawing: glyphs looked up once per face, rows turned into painted pieces
// and kept as images while they stay the same, the caret on top.
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

#include "platform/TerminalView.h"

namespace {

// Row images made in one paint at most (see paintEvent).
constexpr int kNewRowImagesPerPaint = 4;

QColor rgba(quint32 c) { return QColor::fromRgba(c); }

// The arms of a box-drawing line character from its centre: up, right, down and left, two bits
// each (0 none, 1 light, 2 heavy, 3 double); 0 for characters left to the font (dashed and
// diagonal lines, blocks).
quint8 boxLineArms(char16_t c) {
  // U+2500 to U+254B: a character's four digits (up, right, down, left) and a space.
  static constexpr char kLines[] =
      "0101 0202 1010 2020 0000 0000 0000 0000 "  // ─ ━ │ ┃, dashed
      "0000 0000 0000 0000 0110 0210 0120 0220 "  // dashed, ┌ ┍ ┎ ┏
      "0011 0012 0021 0022 1100 1200 2100 2200 "  // ┐ ┑ ┒ ┓ └ ┕ ┖ ┗
      "1001 1002 2001 2002 1110 1210 2110 1120 "  // ┘ ┙ ┚ ┛ ├ ┝ ┞ ┟
      "2120 2210 1220 2220 1011 1012 2011 1021 "  // ┠ ┡ ┢ ┣ ┤ ┥ ┦ ┧
      "2021 2012 1022 2022 0111 0112 0211 0212 "  // ┨ ┩ ┪ ┫ ┬ ┭ ┮ ┯
      "0121 0122 0221 0222 1101 1102 1201 1202 "  // ┰ ┱ ┲ ┳ ┴ ┵ ┶ ┷
      "2101 2102 2201 2202 1111 1112 1211 1212 "  // ┸ ┹ ┺ ┻ ┼ ┽ ┾ ┿
      "2111 1121 2121 2112 2211 1122 1221 2212 "  // ╀ ╁ ╂ ╃ ╄ ╅ ╆ ╇
      "1222 2122 2221 2222 ";                     // ╈ ╉ ╊ ╋
  // U+2550 to U+257F: double lines (3), rounded corners, diagonals, half lines.
  static constexpr char kEnds[] =
      "0303 3030 0310 0130 0330 0013 0031 0033 "  // ═ ║ ╒ ╓ ╔ ╕ ╖ ╗
      "1300 3100 3300 1003 3001 3003 1310 3130 "  // ╘ ╙ ╚ ╛ ╜ ╝ ╞ ╟
      "3330 1013 3031 3033 0313 0131 0333 1303 "  // ╠ ╡ ╢ ╣ ╤ ╥ ╦ ╧
      "3101 3303 1313 3131 3333 "                 // ╨ ╩ ╪ ╫ ╬
      "0110 0011 1001 1100 0000 0000 0000 "       // ╭ ╮ ╯ ╰, diagonals
      "0001 1000 0100 0010 0002 2000 0200 0020 "  // ╴ ╵ ╶ ╷ ╸ ╹ ╺ ╻
      "0201 1020 0102 2010 ";                     // ╼ ╽ ╾ ╿
  const char* digits = nullptr;
  if (c >= 0x2500 && c <= 0x254B)
    digits = kLines + 5 * (c - 0x2500);
  else if (c >= 0x2550 && c <= 0x257F)
    digits = kEnds + 5 * (c - 0x2550);
  else
    return 0;
  quint8 arms = 0;
  for (int arm = 0; arm < 4; ++arm) arms |= quint8((digits[arm] - '0') << (2 * arm));
  return arms;
}

constexpr int kDouble = 3;

bool roundedCorner(char16_t c) { return c >= 0x256D && c <= 0x2570; }

}  // namespace

void TerminalView::resetGlyphs() {
  m_painted.clear();
  for (int face = 0; face < 4; ++face) {
    m_asciiGlyphs[face].fill(0);
    m_otherGlyphs[face].clear();
  }
  m_cellPositions.clear();
}

quint32 TerminalView::glyphFor(int face, char16_t c) {
  const auto lookUp = [&] {
    const QChar ch(c);
    quint32 glyph = 0;
    int count = 1;
    if (!m_rawFaces[face].isValid() ||
        !m_rawFaces[face].glyphIndexesForChars(&ch, 1, &glyph, &count) || count != 1)
      glyph = 0;
    return glyph;
  };
  if (c < 128) {
    quint32& known = m_asciiGlyphs[face][c];
    if (known == 0) known = lookUp() + 1;
    return known - 1;
  }
  auto it = m_otherGlyphs[face].constFind(c);
  if (it == m_otherGlyphs[face].cend()) it = m_otherGlyphs[face].insert(c, lookUp());
  return *it;
}

TerminalView::PaintedRow& TerminalView::paintedRow(int row, const TerminalScreen::Line& line) {
  if (size_t(row) >= m_painted.size()) m_painted.resize(size_t(row) + 1);
  PaintedRow& painted = m_painted[size_t(row)];
  if (painted.valid && painted.line == line) return painted;
  painted.line = line;
  painted.valid = true;
  painted.shown = false;
  painted.image = QImage();
  painted.pieces.clear();
  painted.pieces.reserve(size_t(line.runs.size()));
  painted.glyphs.clear();
  painted.blinks = false;
  int cell = 0;
  int offset = 0;
  for (const TerminalScreen::Run& run : line.runs) {
    Piece piece;
    piece.cell = cell;
    piece.cells = run.cells;
    piece.style = run.style;
    painted.blinks = painted.blinks || (run.style.flags & TerminalScreen::Style::blink);
    piece.face = ((run.style.flags & TerminalScreen::Style::bold) ? 1 : 0) |
                 ((run.style.flags & TerminalScreen::Style::italic) ? 2 : 0);
    const QStringView text = QStringView(line.text).mid(offset, run.chars);
    for (const QChar c : text) piece.blank = piece.blank && c == u' ';
    if (!piece.blank && !run.single) {
      for (int i = 0; i < int(text.size()); ++i)
        if (boxLineArms(text[i].unicode()) != 0) piece.boxLines.emplace_back(i, text[i].unicode());
      // One UTF-16 unit per cell: each glyph goes to its own cell, without shaping.
      piece.glyphStart = int(painted.glyphs.size());
      piece.hasGlyphs = true;
      for (const QChar c : text) {
        const char16_t shown = boxLineArms(c.unicode()) != 0 ? u' ' : c.unicode();
        const quint32 glyph = glyphFor(piece.face, shown);
        if (glyph == 0) {
          piece.hasGlyphs = false;
          break;
        }
        painted.glyphs.push_back(glyph);
      }
      if (!piece.hasGlyphs) painted.glyphs.resize(size_t(piece.glyphStart));
    }
    if (!piece.blank && !piece.hasGlyphs) {
      piece.text = text.toString();
      for (const auto& [at, c] : piece.boxLines) piece.text[at] = u' ';
    }
    painted.pieces.push_back(std::move(piece));
    cell += run.cells;
    offset += run.chars;
  }
  return painted;
}

void TerminalView::drawRow(QPainter& p, const PaintedRow& row, qreal y) {
  using Size = TerminalScreen::Line::Size;
  const Size size = row.line.size;
  if (size == Size::normal) {
    drawPieces(p, row, y);
    return;
  }
  // The normal drawing scaled: twice as wide; a double-height half shows the top or the
  // bottom half of glyphs twice as tall, clipped to its row.
  p.save();
  p.setClipRect(QRectF(0, y, m_screen->columns() * m_cellWidth, m_cellHeight),
                p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  p.translate(0, size == Size::doubleBottom ? y - m_cellHeight : y);
  p.scale(2, size == Size::doubleWidth ? 1 : 2);
  drawPieces(p, row, 0);
  p.restore();
}

void TerminalView::drawPieces(QPainter& p, const PaintedRow& row, qreal y) {
  int currentFace = -1;  // the font is set only when a run needs another face
  QColor lastPen;
  for (const Piece& piece : row.pieces) {
    const auto& s = piece.style;
    QColor fg = s.fg == TerminalScreen::defaultColor ? m_colors.foreground : rgba(s.fg);
    QColor bg = s.bg == TerminalScreen::defaultColor ? m_colors.background : rgba(s.bg);
    if (s.flags & TerminalScreen::Style::reverse) std::swap(fg, bg);
    const QRectF box(piece.cell * m_cellWidth, y, piece.cells * m_cellWidth, m_cellHeight);
    if (bg != m_colors.background) p.fillRect(box, bg);
    // Concealed text, and blinking text in its hidden phase, is ink of the background's
    // colour: nothing to draw.
    if ((s.flags & TerminalScreen::Style::conceal) ||
        (m_blinkHidden && (s.flags & TerminalScreen::Style::blink)))
      continue;
    const bool lines = s.flags & (TerminalScreen::Style::underline | TerminalScreen::Style::strike);
    if ((!piece.blank || lines) && fg != lastPen) {
      p.setPen(fg);
      lastPen = fg;
    }
    if (!piece.blank) {
      if (piece.hasGlyphs) {
        if (m_cellPositions.size() < size_t(piece.cells)) {
          const size_t from = m_cellPositions.size();
          m_cellPositions.resize(size_t(piece.cells));
          for (size_t i = from; i < m_cellPositions.size(); ++i)
            m_cellPositions[i] = QPointF(qreal(i) * m_cellWidth, 0);
        }
        m_glyphRun.setRawFont(m_rawFaces[piece.face]);
        m_glyphRun.setRawData(row.glyphs.data() + piece.glyphStart, m_cellPositions.data(),
                              piece.cells);
        // A run of nothing but box lines leaves only spaces to draw.
        if (piece.boxLines.size() < size_t(piece.cells))
          p.drawGlyphRun(QPointF(box.left(), y + m_ascent), m_glyphRun);
      } else {
        if (piece.face != currentFace) {
          p.setFont(m_faces[piece.face]);
          currentFace = piece.face;
        }
        p.drawText(QPointF(box.left(), y + m_ascent), piece.text);
      }
      for (const auto& [at, c] : piece.boxLines)
        drawBoxLine(p, c, QRectF(box.left() + at * m_cellWidth, y, m_cellWidth, m_cellHeight));
    }
    if (lines) {
      if (s.flags & TerminalScreen::Style::underline)
        p.drawLine(QPointF(box.left(), y + m_ascent + 1.5),
                   QPointF(box.right(), y + m_ascent + 1.5));
      if (s.flags & TerminalScreen::Style::strike)
        p.drawLine(QPointF(box.left(), y + m_cellHeight / 2.0),
                   QPointF(box.right(), y + m_cellHeight / 2.0));
    }
  }
}

void TerminalView::drawBoxLine(QPainter& p, char16_t c, const QRectF& cell) const {
  // Worked out in whole device pixels: cells side by side and rows one below the other then
  // meet without a seam at any scale, and the two halves of a double-height line, each drawn
  // scaled and clipped to its own row, cut one shape in the same place.
  const QTransform toDevice = p.deviceTransform();
  const QTransform toCell = toDevice.inverted();
  const QRectF device = toDevice.mapRect(cell);
  constexpr qreal kSlack = 1e-6;  // what mapping there and back may leave of a whole pixel
  const qreal left = std::floor(device.left() + kSlack);
  const qreal right = std::ceil(device.right() - kSlack);
  const qreal top = std::floor(device.top() + kSlack);
  const qreal bottom = std::ceil(device.bottom() - kSlack);
  // Strokes as thick as the font's, in device pixels, heavy ones twice that; a double-width
  // cell has them twice as wide, a double-height one twice as tall.
  const qreal wide = std::max<qreal>(1, qRound(m_lineWidth * std::abs(toDevice.m11())));
  const qreal tall = std::max<qreal>(1, qRound(m_lineWidth * std::abs(toDevice.m22())));
  const qreal centreX = (device.left() + device.right()) / 2;
  const qreal centreY = (device.top() + device.bottom()) / 2;
  // The band of a vertical stroke across the cell, and of a horizontal one.
  const auto column = [&](int weight) {
    const qreal width = wide * weight;
    const qreal from = qRound(centreX - width / 2);
    return std::pair{from, from + width};
  };
  const auto band = [&](int weight) {
    const qreal height = tall * weight;
    const qreal from = qRound(centreY - height / 2);
    return std::pair{from, from + height};
  };
  const QColor ink = p.pen().color();
  const auto fill = [&](qreal x0, qreal y0, qreal x1, qreal y1) {
    if (x1 > x0 && y1 > y0) p.fillRect(toCell.mapRect(QRectF(x0, y0, x1 - x0, y1 - y0)), ink);
  };
  const quint8 arms = boxLineArms(c);
  const int up = arms & 3, rightArm = (arms >> 2) & 3, down = (arms >> 4) & 3,
            leftArm = (arms >> 6) & 3;
  // Single arms reach across the single strokes they meet, so that corners and joins are
  // closed.
  int heaviest = 1;
  for (const int weight : {up, rightArm, down, leftArm})
    if (weight != kDouble) heaviest = std::max(heaviest, weight);
  const auto [crossTop, crossBottom] = band(heaviest);
  const auto [crossLeft, crossRight] = column(heaviest);
  if (roundedCorner(c)) {
    // The straight arms stop short of the centre; a quarter circle joins them.
    const qreal radius = std::floor(std::min(right - left, bottom - top) / 2);
    const qreal toSide = rightArm ? 1 : -1;
    const qreal toEnd = down ? 1 : -1;
    const auto [x0, x1] = column(1);
    const auto [y0, y1] = band(1);
    const qreal midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
    if (down)
      fill(x0, midY + radius, x1, bottom);
    else
      fill(x0, top, x1, midY - radius);
    if (rightArm)
      fill(midX + radius, y0, right, y1);
    else
      fill(left, y0, midX - radius, y1);
    constexpr qreal kCircle = 0.5523;  // control points of a cubic that follows a circle
    QPainterPath arc(QPointF(midX, midY + toEnd * radius));
    arc.cubicTo(QPointF(midX, midY + toEnd * radius * (1 - kCircle)),
                QPointF(midX + toSide * radius * (1 - kCircle), midY),
                QPointF(midX + toSide * radius, midY));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    QPen pen(ink, wide / std::abs(toDevice.m11()));
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawPath(toCell.map(arc));
    p.restore();
    return;
  }
  // A double line is two light strokes a light stroke apart: the first and second columns of
  // a vertical one, the upper and lower bands of a horizontal one.
  const qreal firstX = qRound(centreX - 1.5 * wide);
  const std::pair first{firstX, firstX + wide}, second{firstX + 2 * wide, firstX + 3 * wide};
  const qreal upperY = qRound(centreY - 1.5 * tall);
  const std::pair upper{upperY, upperY + tall}, lower{upperY + 2 * tall, upperY + 3 * tall};
  const bool doubleAcross = leftArm == kDouble || rightArm == kDouble;
  const bool doubleDown = up == kDouble || down == kDouble;
  // Where vertical strokes end at the centre: at the nearer or the farther of two horizontal
  // strokes, or across single ones. A single arm stops at the nearer stroke where the double
  // runs on to both sides, and goes through to the farther one at a corner or a crossing.
  const qreal upNear = doubleAcross ? upper.second : crossBottom;
  const qreal upFar = doubleAcross ? lower.second : crossBottom;
  const qreal downNear = doubleAcross ? lower.first : crossTop;
  const qreal downFar = doubleAcross ? upper.first : crossTop;
  const qreal leftNear = doubleDown ? first.second : crossRight;
  const qreal leftFar = doubleDown ? second.second : crossRight;
  const qreal rightNear = doubleDown ? second.first : crossLeft;
  const qreal rightFar = doubleDown ? first.first : crossLeft;
  const bool across = leftArm && rightArm, along = up && down;
  if (up == kDouble) {
    fill(first.first, top, first.second, leftArm ? upNear : upFar);
    fill(second.first, top, second.second, rightArm ? upNear : upFar);
  } else if (up) {
    const auto [x0, x1] = column(up);
    fill(x0, top, x1, across && !down ? upNear : upFar);
  }
  if (down == kDouble) {
    fill(first.first, leftArm ? downNear : downFar, first.second, bottom);
    fill(second.first, rightArm ? downNear : downFar, second.second, bottom);
  } else if (down) {
    const auto [x0, x1] = column(down);
    fill(x0, across && !up ? downNear : downFar, x1, bottom);
  }
  if (leftArm == kDouble) {
    fill(left, upper.first, up ? leftNear : leftFar, upper.second);
    fill(left, lower.first, down ? leftNear : leftFar, lower.second);
  } else if (leftArm) {
    const auto [y0, y1] = band(leftArm);
    fill(left, y0, along && !rightArm ? leftNear : leftFar, y1);
  }
  if (rightArm == kDouble) {
    fill(up ? rightNear : rightFar, upper.first, right, upper.second);
    fill(down ? rightNear : rightFar, lower.first, right, lower.second);
  } else if (rightArm) {
    const auto [y0, y1] = band(rightArm);
    fill(along && !leftArm ? rightNear : rightFar, y0, right, y1);
  }
}

void TerminalView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect area = event->rect();
  const int firstRow = std::max(0, area.top() / m_cellHeight);
  const int lastRow = std::min(m_screen->rows() - 1, area.bottom() / m_cellHeight);
  const int top = topLine();
  const int dropped = int(m_screen->droppedLines());
  const bool cacheRows = m_colors.background.alpha() == 255;
  const qreal ratio = devicePixelRatioF();
  const int rowWidth = qCeil(m_screen->columns() * m_cellWidth);
  const QSize imageSize(qCeil(rowWidth * ratio), qCeil(m_cellHeight * ratio));
  if (cacheRows) {
    // Row images cover their rows; only the margins right and below need the background.
    p.fillRect(QRect(rowWidth, area.top(), std::max(0, area.right() + 1 - rowWidth), area.height())
                   .intersected(area),
               m_colors.background);
    const int below = m_screen->rows() * m_cellHeight;
    p.fillRect(QRect(area.left(), below, area.width(), std::max(0, area.bottom() + 1 - below))
                   .intersected(area),
               m_colors.background);
  } else {
    p.fillRect(area, m_colors.background);
  }
  // Rows that moved up or down since the last paint (output scrolling, the scroll-back) keep
  // what was drawn for them.
  const qint64 absoluteTop = qint64(dropped) + top;
  const qint64 moved = absoluteTop - m_paintedTop;
  if (moved != 0 && std::abs(moved) < qint64(m_painted.size())) {
    if (moved > 0)
      std::rotate(m_painted.begin(), m_painted.begin() + moved, m_painted.end());
    else
      std::rotate(m_painted.begin(), m_painted.end() + moved, m_painted.end());
  }
  m_paintedTop = absoluteTop;
  std::optional<std::pair<QPoint, QPoint>> sel;
  if (m_selection) {
    QPoint a = m_selection->anchor, b = m_selection->end;
    if (b.y() < a.y() || (b.y() == a.y() && b.x() < a.x())) std::swap(a, b);
    sel = std::pair{a, b};
  }
  const QColor selectionColor = m_colors.selection;
  // Row images take fresh memory, whose first touch can be slow: a screen that has come to
  // rest is cached over a few frames rather than in one long paint.
  int imagesLeft = kNewRowImagesPerPaint;
  if (motionReduced()) m_blinkHidden = false;
  bool blinking = false;

  for (int row = firstRow; row <= lastRow; ++row) {
    const int index = top + row;
    PaintedRow& painted = paintedRow(row, m_screen->line(index));
    const qreal y = row * m_cellHeight;
    blinking = blinking || painted.blinks;
    if (!cacheRows) {
      drawRow(p, painted, y);
    } else if (painted.blinks) {
      p.fillRect(QRect(0, int(y), rowWidth, m_cellHeight), m_colors.background);
      drawRow(p, painted, y);
    } else if (!painted.image.isNull() && painted.image.size() == imageSize &&
               painted.image.devicePixelRatio() == ratio) {
      p.drawImage(QPointF(0, y), painted.image);
    } else if (painted.shown && imagesLeft > 0) {
      --imagesLeft;
      painted.image = QImage(imageSize, QImage::Format_RGB32);
      painted.image.setDevicePixelRatio(ratio);
      painted.image.fill(m_colors.background);
      QPainter rowPainter(&painted.image);
      drawRow(rowPainter, painted, 0);
      rowPainter.end();
      p.drawImage(QPointF(0, y), painted.image);
    } else {
      // A row new to the screen is drawn straight: when output streams, most rows change
      // again before the next paint and an image of theirs would be wasted. So is a row past
      // this paint's share of new images: a later paint makes its image.
      p.fillRect(QRect(0, int(y), rowWidth, m_cellHeight), m_colors.background);
      drawRow(p, painted, y);
      painted.shown = true;
    }
    if (sel) {
      const int absolute = dropped + index;
      if (absolute >= sel->first.y() && absolute <= sel->second.y()) {
        const int from = absolute == sel->first.y() ? sel->first.x() : 0;
        const int to = absolute == sel->second.y() ? sel->second.x() : m_screen->columns() - 1;
        const qreal across = painted.line.size == TerminalScreen::Line::Size::normal ? 1 : 2;
        p.fillRect(QRectF(from * m_cellWidth * across, y, (to - from + 1) * m_cellWidth * across,
                          m_cellHeight)
                       .intersected(QRectF(0, y, rowWidth, m_cellHeight)),
                   selectionColor);
      }
    }
  }
  // A paint of part of the screen cannot tell that no blinking text is left.
  if (blinking || (firstRow == 0 && lastRow == m_screen->rows() - 1)) keepBlinking(blinking);

  // The caret: a filled block while focused, an outline otherwise; only on the live screen.
  if (m_scroll == 0 && m_screen->cursorVisible() && m_pty && m_pty->isRunning()) {
    const QPoint c = m_screen->cursor();
    // Cells of a double-width line are two cells wide.
    const qreal across = c.y() < int(m_painted.size()) && m_painted[size_t(c.y())].line.size !=
                                                              TerminalScreen::Line::Size::normal
                             ? 2
                             : 1;
    QRectF box(c.x() * m_cellWidth * across, c.y() * m_cellHeight, m_cellWidth * across,
               m_cellHeight);
    if (!m_preedit.isEmpty()) {
      p.setFont(m_font);
      const qreal w = QFontMetricsF(m_font).horizontalAdvance(m_preedit);
      const QRectF pre(box.left(), box.top(), w, m_cellHeight);
      p.fillRect(pre, m_colors.background);
      p.setPen(m_colors.foreground);
      p.drawText(QPointF(pre.left(), pre.top() + m_ascent), m_preedit);
      p.drawLine(pre.bottomLeft() - QPointF(0, 1), pre.bottomRight() - QPointF(0, 1));
    } else if (hasFocus()) {
      switch (m_screen->cursorShape()) {
        case TerminalScreen::CursorShape::block: {
          p.fillRect(box, m_colors.caret);
          const QString ch = m_screen->text({c.x(), topLine() + c.y()}, {c.x(), topLine() + c.y()});
          if (!ch.isEmpty()) {
            p.setFont(m_font);
            p.setPen(m_colors.background);
            p.drawText(QPointF(box.left(), box.top() + m_ascent), ch);
          }
          break;
        }
        case TerminalScreen::CursorShape::underline:
          p.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2), m_colors.caret);
          break;
        case TerminalScreen::CursorShape::bar:
          p.fillRect(QRectF(box.left(), box.top(), 2, box.height()), m_colors.caret);
          break;
      }
    } else {
      p.setPen(m_colors.caret);
      p.setBrush(Qt::NoBrush);
      p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
  }
}
