#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QTimer>
#include <QWidget>

class QPainter;
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/PtyProcess.h"
#include "platform/TerminalScreen.h"

// A terminal emulator widget: a program in a pseudo-terminal, its screen drawn in one font
// and four colours, scroll-back, selection, clipboard (Ctrl+Shift+C/V, the middle button),
// input methods and 24-bit colour. It never sounds or flashes itself; subclasses hear of
// output, bells and the exit through the three hooks. Blinking text blinks at xterm's rate on
// one timer, which runs only while such text is on screen and motion is not reduced.
// Its drawing lives in TerminalViewDrawing.cpp, its input handling in TerminalViewInput.cpp.
//
// Keys: while it has focus it claims every key with Ctrl (^C, ^D, ^J reach the program), and
// leaves the window its Ctrl+Shift shortcuts apart from copy and paste. Alt sends an ESC
// prefix; AltGr types what the keyboard layout gives.
class TerminalView : public QWidget {
  Q_OBJECT
 public:
  struct Colors {
    QColor foreground = Qt::white;
    QColor background = Qt::black;
    QColor caret = Qt::white;
    QColor selection = QColor(255, 255, 255, 77);
  };

  explicit TerminalView(const QFont& font, int scrollback = 10000, QWidget* parent = nullptr);
  ~TerminalView() override;

  // Starts the program in a pseudo-terminal of the view's size. False when none could be
  // made (a program that cannot be executed still starts and exits 127).
  bool startProcess(const QString& program, const QStringList& args,
                    const std::optional<QStringList>& environment, const QString& folder);
  bool isRunning() const { return m_pty && m_pty->isRunning(); }
  qint64 processId() const { return m_pty ? m_pty->pid() : -1; }
  // Shows bytes as if the program had written them (demo screens, benchmarks).
  void display(const QByteArray& bytes) { m_screen->feed(bytes); }
  // Types text into the program as if entered from the keyboard.
  void send(const QByteArray& bytes);
  void sendText(const QString& text);
  // Pastes text: controls other than tab and line feed dropped, bracketed when the program
  // asked for it.
  void paste(const QString& text);
  // Ends the program (hang-up, then SIGKILL after the grace); the exit hook still follows.
  void terminate(std::chrono::milliseconds grace = PtyProcess::defaultGrace);
  // The same, waiting for the program: for quitting.
  void terminateAndWait(std::chrono::milliseconds grace = PtyProcess::quitGrace);
  QStringList foregroundCommandLine() const;

  void setTerminalFont(const QFont& font);
  QFont terminalFont() const { return m_font; }
  void setColors(const Colors& colors);
  const Colors& colors() const { return m_colors; }

  const TerminalScreen& screen() const { return *m_screen; }
  QSize cellSize() const;
  // Lines scrolled back from the bottom (0: the live screen).
  int scrollOffset() const { return m_scroll; }
  void scrollBy(int lines);
  QString selectedText() const;
  bool hasSelection() const { return m_selection.has_value(); }
  // Reduced motion keeps blinking text shown and the blink timer stopped. The owner passes
  // the user's wish; off until then.
  void setMotionReduced(bool reduced);
  bool motionReduced() const { return m_motionReduced; }
  // The blink timer runs (blinking text is shown and motion is not reduced).
  bool isBlinking() const { return m_blink.isActive(); }
  void copy();
  void pasteClipboard();

  QSize sizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  // The hooks. Each runs on the main thread after the view's own handling.
  virtual void bytesReceived(const QByteArray& bytes);
  virtual void bellRang();
  // The exit status, or -1 when the program ended through a signal.
  virtual void processExited(int code);

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  struct Selection {
    QPoint anchor;  // x column, y line counted from the start (dropped lines included)
    QPoint end;
  };
  void onDamage();
  void updateGeometryOfScreen();
  QPoint cellAt(QPointF pos) const;      // screen row and column under a point
  QPoint absoluteAt(QPointF pos) const;  // column and absolute line under a point
  int topLine() const;                   // line index shown in the first row
  bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
  void typed();

  // A row's runs made ready to paint: glyphs looked up once and kept while the row's line
  // stays the same.
  struct Piece {
    int cell = 0;  // first column
    int cells = 0;
    TerminalScreen::Style style;
    int face = 0;            // index into m_faces
    bool blank = true;       // nothing but spaces
    bool hasGlyphs = false;  // one glyph per cell from `glyphStart` in the row's glyphs; else
                             // `text` is drawn as text (wide or combined characters,
                             // characters the font lacks)
    int glyphStart = 0;
    QString text;
    // Box-drawing line characters, drawn as lines rather than glyphs (a glyph ends short of
    // the cell's edges, which left gaps between rows): the cell within the run and the
    // character. The glyphs or text show a space there.
    std::vector<std::pair<int, char16_t>> boxLines;
  };
  struct PaintedRow {
    TerminalScreen::Line line;
    std::vector<Piece> pieces;
    std::vector<quint32> glyphs;
    // The row drawn once, copied on later paints (focus changes, selection, expose and
    // scrolling repaint whole screens of unchanged rows). Only on an opaque background, and
    // only for a row shown a second time: rows that change every frame are drawn straight.
    QImage image;
    bool shown = false;
    bool valid = false;
    bool blinks = false;  // holds blinking text: drawn afresh in each phase, never kept
  };
  PaintedRow& paintedRow(int row, const TerminalScreen::Line& line);
  // A row at its line's size (double width and height scale the normal drawing).
  void drawRow(QPainter& p, const PaintedRow& row, qreal y);
  void drawPieces(QPainter& p, const PaintedRow& row, qreal y);
  // A box-drawing line character over a cell's box, its lines from edge to edge.
  void drawBoxLine(QPainter& p, char16_t c, const QRectF& cell) const;
  void blinkTick();
  // After a paint: the blink runs on while blinking text is shown and motion is allowed.
  void keepBlinking(bool blinkingTextShown);
  // The glyph of one character in a face; 0 where the font has none.
  quint32 glyphFor(int face, char16_t c);
  void resetGlyphs();

  QFont m_font;
  QFont m_bold;
  QFont m_faces[4];  // regular, bold, italic, bold italic
  QRawFont m_rawFaces[4];
  // Glyph indexes by character and face, so that no row asks the font again; ASCII in a
  // table (0: not looked up yet, else the glyph + 1), the rest in a hash.
  std::array<quint32, 128> m_asciiGlyphs[4];
  QHash<char16_t, quint32> m_otherGlyphs[4];
  std::vector<QPointF> m_cellPositions;  // i * cell width: the glyph positions of a run
  QGlyphRun m_glyphRun;                  // reused for every run drawn
  std::vector<PaintedRow> m_painted;     // by screen row
  qint64 m_paintedTop = 0;  // the line shown in their first row, counted from the start
  qreal m_cellWidth = 8;
  int m_cellHeight = 16;
  int m_ascent = 12;
  qreal m_lineWidth = 1;  // the font's stroke: a light box line's thickness
  Colors m_colors;
  std::unique_ptr<TerminalScreen> m_screen;
  PtyProcess* m_pty = nullptr;
  QTimer m_frame;
  QTimer m_blink;
  bool m_blinkHidden = false;  // the blink's hidden phase
  bool m_motionReduced = false;
  int m_scroll = 0;
  qint64 m_lastTotal = 0;
  std::optional<Selection> m_selection;
  bool m_selecting = false;
  QPoint m_pressAt;
  QString m_preedit;
};
