#include "platform/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QtMath>
#include <algorithm>

namespace {

// Programs draw a full screen in several writes; one repaint per display frame is enough.
constexpr int kFrameMs = 16;
// xterm's blink: shown for two thirds of a second, hidden for one third.
constexpr int kBlinkShownMs = 667;
constexpr int kBlinkHiddenMs = 333;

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
  m_blink.setSingleShot(true);
  connect(&m_blink, &QTimer::timeout, this, &TerminalView::blinkTick);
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
  m_lineWidth = std::max<qreal>(1, metrics.lineWidth());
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
  // The cells of a double-sized line are drawn two cells wide.
  const bool doubled =
      m_screen->line(topLine() + cell.y()).size != TerminalScreen::Line::Size::normal;
  return {doubled ? cell.x() / 2 : cell.x(), int(m_screen->droppedLines()) + topLine() + cell.y()};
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

void TerminalView::blinkTick() {
  // A hidden view paints nothing, so it would never stop the timer: stop it here; showing the
  // view paints and starts it again.
  if (!isVisible()) {
    m_blinkHidden = false;
    return;
  }
  m_blinkHidden = !m_blinkHidden;
  m_blink.start(m_blinkHidden ? kBlinkHiddenMs : kBlinkShownMs);
  update();
}

void TerminalView::setMotionReduced(bool reduced) {
  if (reduced == m_motionReduced) return;
  m_motionReduced = reduced;
  if (reduced) {
    m_blink.stop();
    m_blinkHidden = false;
  }
  // The next paint shows hidden text again, or starts the blink when it is on screen.
  update();
}

void TerminalView::keepBlinking(bool blinkingTextShown) {
  if (blinkingTextShown && !motionReduced()) {
    if (!m_blink.isActive()) m_blink.start(m_blinkHidden ? kBlinkHiddenMs : kBlinkShownMs);
    return;
  }
  m_blink.stop();
  m_blinkHidden = false;
}
