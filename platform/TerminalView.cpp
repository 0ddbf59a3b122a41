#include "platform/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>

namespace {

// Programs draw a full screen in several writes; one repaint per display frame is enough.
constexpr int kFrameMs = 16;
// Row images made in one paint at most (see paintEvent).
constexpr int kNewRowImagesPerPaint = 4;

QColor rgba(quint32 c) { return QColor::fromRgba(c); }

}  // namespace

TerminalView::TerminalView(const QFont& font, int scrollback, QWidget* parent)
    : QWidget(parent), m_screen(std::make_unique<TerminalScreen>(24, 80, scrollback)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setCursor(Qt::IBeamCursor);
  m_frame.setSingleShot(true);
  m_frame.setInterval(kFrameMs);
  connect(&m_frame, &QTimer::timeout, this, [this] { update(); });
  m_screen->onDamage = [this] { onDamage(); };
  m_screen->onBell = [this] { bellRang(); };
  m_screen->onOutput = [this](const QByteArray& bytes) {
    if (m_pty) m_pty->write(bytes);
  };
  setTerminalFont(font);
}

TerminalView::~TerminalView() {
  // The screen's callbacks point at this view; the process object reaps on its own.
  m_screen->onDamage = nullptr;
  m_screen->onBell = nullptr;
  m_screen->onOutput = nullptr;
  if (m_pty) disconnect(m_pty, nullptr, this, nullptr);
}

bool TerminalView::startProcess(const QString& program, const QStringList& args,
                                const std::optional<QStringList>& environment,
                                const QString& folder) {
  if (m_pty) return false;
  m_pty = new PtyProcess(this);
  connect(m_pty, &PtyProcess::received, this, [this](const QByteArray& bytes) {
    m_screen->feed(bytes);
    bytesReceived(bytes);
  });
  connect(m_pty, &PtyProcess::finished, this, [this](int code) {
    update();
    processExited(code);
  });
  return m_pty->start({program, args, environment, folder, m_screen->columns(), m_screen->rows()});
}

void TerminalView::send(const QByteArray& bytes) {
  if (m_pty) m_pty->write(bytes);
}

void TerminalView::sendText(const QString& text) { m_screen->sendText(text); }

void TerminalView::paste(const QString& text) {
  m_screen->paste(text);
  typed();
}

void TerminalView::terminate(std::chrono::milliseconds grace) {
  if (m_pty) m_pty->end(grace);
}

void TerminalView::terminateAndWait(std::chrono::milliseconds grace) {
  if (m_pty) m_pty->endAndWait(grace);
}

QStringList TerminalView::foregroundCommandLine() const {
  return m_pty ? m_pty->foregroundCommandLine() : QStringList{};
}

void TerminalView::bytesReceived(const QByteArray&) {}
void TerminalView::bellRang() {}
void TerminalView::processExited(int) {}

void TerminalView::setTerminalFont(const QFont& font) {
  m_font = font;
  m_font.setKerning(false);
  m_font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::PreferAntialias));
  m_bold = m_font;
  m_bold.setBold(true);
  for (int face = 0; face < 4; ++face) {
    m_faces[face] = (face & 1) ? m_bold : m_font;
    m_faces[face].setItalic(face & 2);
    m_rawFaces[face] = QRawFont::fromFont(m_faces[face]);
  }
  resetGlyphs();
  const QFontMetricsF metrics(m_font);
  m_cellWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
  m_cellHeight = std::max(1, qCeil(metrics.lineSpacing()));
  m_ascent = qRound(metrics.ascent());
  updateGeometryOfScreen();
  updateGeometry();
  update();
}

void TerminalView::setColors(const Colors& colors) {
  m_colors = colors;
  m_painted.clear();
  update();
}

QSize TerminalView::cellSize() const { return QSize(qCeil(m_cellWidth), m_cellHeight); }

QSize TerminalView::sizeHint() const { return QSize(qCeil(m_cellWidth * 80), m_cellHeight * 24); }

void TerminalView::updateGeometryOfScreen() {
  // Sizes a view passes through while hidden or being laid out would push the screen's
  // lines into the scroll-back: only a shown view of at least one cell counts.
  if (!isVisible() || width() < m_cellWidth || height() < m_cellHeight) return;
  const int columns = std::max(2, int(width() / m_cellWidth));
  const int rows = std::max(1, height() / m_cellHeight);
  if (columns == m_screen->columns() && rows == m_screen->rows()) return;
  m_screen->resize(rows, columns);
  if (m_pty) m_pty->resize(columns, rows);
  m_scroll = std::clamp(m_scroll, 0, m_screen->scrollbackCount());
}

void TerminalView::resizeEvent(QResizeEvent*) { updateGeometryOfScreen(); }

void TerminalView::showEvent(QShowEvent*) { updateGeometryOfScreen(); }

void TerminalView::onDamage() {
  // Keep the lines the user scrolled back to in place while output arrives.
  const qint64 total = m_screen->droppedLines() + m_screen->scrollbackCount();
  if (m_scroll > 0)
    m_scroll = std::min(m_scroll + int(total - m_lastTotal), m_screen->scrollbackCount());
  m_lastTotal = total;
  if (!m_frame.isActive()) m_frame.start();
}

int TerminalView::topLine() const { return m_screen->scrollbackCount() - m_scroll; }

void TerminalView::scrollBy(int lines) {
  const int next = std::clamp(m_scroll + lines, 0, m_screen->scrollbackCount());
  if (next == m_scroll) return;
  m_scroll = next;
  update();
}

QPoint TerminalView::cellAt(QPointF pos) const {
  const int column = std::clamp(int(pos.x() / m_cellWidth), 0, m_screen->columns() - 1);
  const int row = std::clamp(int(pos.y() / m_cellHeight), 0, m_screen->rows() - 1);
  return {column, row};
}

QPoint TerminalView::absoluteAt(QPointF pos) const {
  const QPoint cell = cellAt(pos);
  return {cell.x(), int(m_screen->droppedLines()) + topLine() + cell.y()};
}

QString TerminalView::selectedText() const {
  if (!m_selection) return {};
  const int dropped = int(m_screen->droppedLines());
  return m_screen->text(m_selection->anchor - QPoint(0, dropped),
                        m_selection->end - QPoint(0, dropped));
}

void TerminalView::copy() {
  if (m_selection) QApplication::clipboard()->setText(selectedText());
}

void TerminalView::pasteClipboard() { paste(QApplication::clipboard()->text()); }

void TerminalView::typed() {
  if (m_scroll != 0) {
    m_scroll = 0;
    update();
  }
}

// ---- Painting -------------------------------------------------------------------------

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
  int cell = 0;
  int offset = 0;
  for (const TerminalScreen::Run& run : line.runs) {
    Piece piece;
    piece.cell = cell;
    piece.cells = run.cells;
    piece.style = run.style;
    piece.face = ((run.style.flags & TerminalScreen::Style::bold) ? 1 : 0) |
                 ((run.style.flags & TerminalScreen::Style::italic) ? 2 : 0);
    const QStringView text = QStringView(line.text).mid(offset, run.chars);
    for (const QChar c : text) piece.blank = piece.blank && c == u' ';
    if (!piece.blank && !run.single) {
      // One UTF-16 unit per cell: each glyph goes to its own cell, without shaping.
      piece.glyphStart = int(painted.glyphs.size());
      piece.hasGlyphs = true;
      for (const QChar c : text) {
        const quint32 glyph = glyphFor(piece.face, c.unicode());
        if (glyph == 0) {
          piece.hasGlyphs = false;
          break;
        }
        painted.glyphs.push_back(glyph);
      }
      if (!piece.hasGlyphs) painted.glyphs.resize(size_t(piece.glyphStart));
    }
    if (!piece.blank && !piece.hasGlyphs) piece.text = text.toString();
    painted.pieces.push_back(std::move(piece));
    cell += run.cells;
    offset += run.chars;
  }
  return painted;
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
        p.drawGlyphRun(QPointF(box.left(), y + m_ascent), m_glyphRun);
      } else {
        if (piece.face != currentFace) {
          p.setFont(m_faces[piece.face]);
          currentFace = piece.face;
        }
        p.drawText(QPointF(box.left(), y + m_ascent), piece.text);
      }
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

  for (int row = firstRow; row <= lastRow; ++row) {
    const int index = top + row;
    PaintedRow& painted = paintedRow(row, m_screen->line(index));
    const qreal y = row * m_cellHeight;
    if (!cacheRows) {
      drawPieces(p, painted, y);
    } else if (!painted.image.isNull() && painted.image.size() == imageSize &&
               painted.image.devicePixelRatio() == ratio) {
      p.drawImage(QPointF(0, y), painted.image);
    } else if (painted.shown && imagesLeft > 0) {
      --imagesLeft;
      painted.image = QImage(imageSize, QImage::Format_RGB32);
      painted.image.setDevicePixelRatio(ratio);
      painted.image.fill(m_colors.background);
      QPainter rowPainter(&painted.image);
      drawPieces(rowPainter, painted, 0);
      rowPainter.end();
      p.drawImage(QPointF(0, y), painted.image);
    } else {
      // A row new to the screen is drawn straight: when output streams, most rows change
      // again before the next paint and an image of theirs would be wasted. So is a row past
      // this paint's share of new images: a later paint makes its image.
      p.fillRect(QRect(0, int(y), rowWidth, m_cellHeight), m_colors.background);
      drawPieces(p, painted, y);
      painted.shown = true;
    }
    if (sel) {
      const int absolute = dropped + index;
      if (absolute >= sel->first.y() && absolute <= sel->second.y()) {
        const int from = absolute == sel->first.y() ? sel->first.x() : 0;
        const int to = absolute == sel->second.y() ? sel->second.x() : m_screen->columns() - 1;
        p.fillRect(QRectF(from * m_cellWidth, y, (to - from + 1) * m_cellWidth, m_cellHeight),
                   selectionColor);
      }
    }
  }

  // The caret: a filled block while focused, an outline otherwise; only on the live screen.
  if (m_scroll == 0 && m_screen->cursorVisible() && m_pty && m_pty->isRunning()) {
    const QPoint c = m_screen->cursor();
    QRectF box(c.x() * m_cellWidth, c.y() * m_cellHeight, m_cellWidth, m_cellHeight);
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

// ---- Keyboard ------------------------------------------------------------------------

namespace {

bool isCopyOrPaste(const QKeyEvent* e) {
  const auto mods = e->modifiers() &
                    (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  return mods == (Qt::ControlModifier | Qt::ShiftModifier) &&
         (e->key() == Qt::Key_C || e->key() == Qt::Key_V);
}

}  // namespace

bool TerminalView::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* e = static_cast<QKeyEvent*>(event);
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Ctrl+Shift combinations stay the window's (the drawer toggle, search, …) apart from
    // copy and paste; every other key belongs to the program.
    if (!(ctrl && shift) || isCopyOrPaste(e)) {
      e->accept();
      return true;
    }
    return QWidget::event(event);
  }
  return QWidget::event(event);
}

void TerminalView::keyPressEvent(QKeyEvent* e) {
  const auto mods = e->modifiers();
  const bool ctrl = mods & Qt::ControlModifier;
  const bool shift = mods & Qt::ShiftModifier;
  const bool alt = mods & Qt::AltModifier;
  if (isCopyOrPaste(e)) {
    e->key() == Qt::Key_C ? copy() : pasteClipboard();
    return;
  }
  if (shift && !ctrl && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
    scrollBy((e->key() == Qt::Key_PageUp ? 1 : -1) * std::max(1, m_screen->rows() - 1));
    return;
  }
  if (shift && !ctrl && e->key() == Qt::Key_Insert) {
    pasteClipboard();
    return;
  }
  using S = TerminalScreen;
  int key = -1;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = S::enter;
      break;
    case Qt::Key_Tab:
      key = S::tab;
      break;
    case Qt::Key_Backtab:
      key = S::backtab;
      break;
    case Qt::Key_Backspace:
      key = S::backspace;
      break;
    case Qt::Key_Escape:
      key = S::escape;
      break;
    case Qt::Key_Up:
      key = S::up;
      break;
    case Qt::Key_Down:
      key = S::down;
      break;
    case Qt::Key_Left:
      key = S::left;
      break;
    case Qt::Key_Right:
      key = S::right;
      break;
    case Qt::Key_Insert:
      key = S::insert;
      break;
    case Qt::Key_Delete:
      key = S::del;
      break;
    case Qt::Key_Home:
      key = S::home;
      break;
    case Qt::Key_End:
      key = S::end;
      break;
    case Qt::Key_PageUp:
      key = S::pageUp;
      break;
    case Qt::Key_PageDown:
      key = S::pageDown;
      break;
    default:
      if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12)
        key = S::function1 + (e->key() - Qt::Key_F1);
  }
  if (key >= 0) {
    m_screen->sendKey(key, shift, alt, ctrl);
    typed();
    return;
  }
  if (ctrl) {
    // The key code names the unshifted key whatever the layout's text says (Ctrl hides it).
    char32_t c = 0;
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
      c = char32_t('a' + (k - Qt::Key_A));
    else if (k >= 0x20 && k < 0x7f)
      c = char32_t(k);
    if (c) {
      m_screen->sendChar(c, shift, alt, true);
      typed();
      return;
    }
  }
  const QString text = e->text();
  if (!text.isEmpty() && !(text.size() == 1 && text.at(0).unicode() < 0x20)) {
    m_screen->sendText(text, alt && !ctrl);
    typed();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TerminalView::inputMethodEvent(QInputMethodEvent* e) {
  if (!e->commitString().isEmpty()) {
    m_screen->sendText(e->commitString());
    typed();
  }
  m_preedit = e->preeditString();
  update();
  e->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
  const QPoint c = m_screen->cursor();
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImFont:
      return m_font;
    case Qt::ImCursorRectangle:
      return QRectF(c.x() * m_cellWidth, c.y() * m_cellHeight, m_cellWidth, m_cellHeight).toRect();
    case Qt::ImHints:
      return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void TerminalView::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void TerminalView::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

// ---- Mouse ---------------------------------------------------------------------------

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const {
  // Shift leaves selection to the user even when the program reads the mouse.
  return m_screen->mouseMode() != TerminalScreen::MouseMode::none &&
         !(modifiers & Qt::ShiftModifier) && m_scroll == 0;
}

void TerminalView::wheelEvent(QWheelEvent* e) {
  const int notches = e->angleDelta().y() / 40;  // three lines per 120
  if (notches == 0) return;
  if (reportsMouse(e->modifiers())) {
    const QPoint cell = cellAt(e->position());
    m_screen->mouseMove(cell.y(), cell.x(), false, false, false);
    for (int i = 0; i < std::abs(notches) / 3 + 1; ++i) {
      m_screen->mouseButton(notches > 0 ? 4 : 5, true, false, false, false);
    }
    return;
  }
  if (m_screen->altScreen()) {
    // Full-screen programs without mouse reports scroll with the arrow keys.
    for (int i = 0; i < std::abs(notches); ++i)
      m_screen->sendKey(notches > 0 ? TerminalScreen::up : TerminalScreen::down, false, false,
                        false);
    return;
  }
  scrollBy(notches);
}

void TerminalView::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (reportsMouse(e->modifiers())) {
    const QPoint cell = cellAt(e->position());
    const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::MiddleButton ? 2 : 3;
    m_screen->mouseMove(cell.y(), cell.x(), false, false, false);
    m_screen->mouseButton(button, true, false, false, false);
    return;
  }
  if (e->button() == Qt::LeftButton) {
    // A click without a drag selects nothing; the drag makes the selection.
    m_selection.reset();
    m_selecting = true;
    m_pressAt = absoluteAt(e->position());
    update();
  } else if (e->button() == Qt::MiddleButton) {
    if (QApplication::clipboard()->supportsSelection())
      paste(QApplication::clipboard()->text(QClipboard::Selection));
  }
}

void TerminalView::mouseMoveEvent(QMouseEvent* e) {
  if (reportsMouse(e->modifiers())) {
    if (m_screen->mouseMode() == TerminalScreen::MouseMode::move ||
        (e->buttons() && m_screen->mouseMode() == TerminalScreen::MouseMode::drag)) {
      const QPoint cell = cellAt(e->position());
      m_screen->mouseMove(cell.y(), cell.x(), false, false, false);
    }
    return;
  }
  if (!m_selecting || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint at = absoluteAt(e->position());
  if (!m_selection) m_selection = Selection{m_pressAt, at};
  m_selection->end = at;
  update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* e) {
  if (reportsMouse(e->modifiers())) {
    const QPoint cell = cellAt(e->position());
    const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::MiddleButton ? 2 : 3;
    m_screen->mouseMove(cell.y(), cell.x(), false, false, false);
    m_screen->mouseButton(button, false, false, false, false);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  m_selecting = false;
  if (m_selection && QApplication::clipboard()->supportsSelection())
    QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (reportsMouse(e->modifiers()) || e->button() != Qt::LeftButton) return;
  // A word: the run of non-blank characters around the clicked cell.
  const QPoint at = absoluteAt(e->position());
  const int dropped = int(m_screen->droppedLines());
  const QString text =
      m_screen->text({0, at.y() - dropped}, {m_screen->columns() - 1, at.y() - dropped});
  if (at.x() >= text.size() || text.at(at.x()).isSpace()) return;
  int from = at.x(), to = at.x();
  while (from > 0 && !text.at(from - 1).isSpace()) --from;
  while (to + 1 < text.size() && !text.at(to + 1).isSpace()) ++to;
  m_selection = Selection{{from, at.y()}, {to, at.y()}};
  m_selecting = false;
  if (QApplication::clipboard()->supportsSelection())
    QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
  update();
}

void TerminalView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(QStringLiteral("Kopieren"), this, &TerminalView::copy);
  copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  copyAction->setEnabled(m_selection.has_value());
  QAction* pasteAction =
      menu.addAction(QStringLiteral("Einfügen"), this, &TerminalView::pasteClipboard);
  pasteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  pasteAction->setEnabled(isRunning() && !QApplication::clipboard()->text().isEmpty());
  menu.exec(e->globalPos());
}
