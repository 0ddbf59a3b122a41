#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <vector>

#include <vterm.h>

#include "platform/TerminalSequenceScanner.h"

// The emulated screen of one terminal: our own grid over libvterm's state layer (which parses
// and keeps cursor, modes and pen) plus a scroll-back of lines that left its top. Rows are
// moved, not copied, when the screen scrolls (libvterm's own screen layer copies the whole
// grid for every line), so output streams at the speed of the parser. Scroll-back lines are
// stored compactly as text plus attribute runs (raw cells would cost about 80 MB for 10 000
// lines of a wide terminal). What libvterm 0.1's state layer leaves undone and xterm does
// (concealed text, character sets saved with the cursor, the cursor report under origin mode,
// the cursor after inserted or deleted lines, the 80/132-column switch) is done here, around
// the sequences a scanner finds in the output. Main thread only.
class TerminalScreen {
 public:
  // The look of a run of cells. Colours are 0xAARRGGBB; `defaultColor` stands for the
  // terminal's foreground or background, which follow the theme.
  static constexpr quint32 defaultColor = 0;
  struct Style {
    quint32 fg = defaultColor;
    quint32 bg = defaultColor;
    enum Flag : quint8 {
      bold = 1,
      italic = 2,
      underline = 4,
      strike = 8,
      reverse = 16,
      blink = 32,
      conceal = 64,  // drawn in the background colour; selection and copy still give the text
    };
    quint8 flags = 0;
    bool operator==(const Style&) const = default;
  };
  // Cells of one style. A run is either `cells` narrow cells of one UTF-16 unit each, in
  // order, or one cell of any width and text (a wide or combined character).
  struct Run {
    quint16 cells = 0;
    quint16 chars = 0;    // UTF-16 units of the run in the line's text
    bool single = false;  // one wide or combined cell
    Style style;
    bool operator==(const Run&) const = default;
  };
  struct Line {
    // Double-width lines hold half the columns, each cell drawn two cells wide; double-height
    // lines come in pairs of a top and a bottom half, each also double width.
    enum class Size : quint8 { normal, doubleWidth, doubleTop, doubleBottom };
    QString text;
    QList<Run> runs;
    Size size = Size::normal;
    bool operator==(const Line&) const = default;
  };
  enum class CursorShape { block, underline, bar };
  enum class MouseMode { none, click, drag, move };

  TerminalScreen(int rows, int columns, int scrollbackLimit = 10000);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Bytes the program wrote. Changes are reported through onDamage, once per call.
  void feed(const QByteArray& bytes);
  void resize(int rows, int columns);
  int rows() const { return m_rows; }
  int columns() const { return m_columns; }

  // Input for the program, turned into bytes through onOutput.
  void sendText(const QString& text, bool alt = false);
  enum Key {
    enter,
    tab,
    backtab,
    backspace,
    escape,
    up,
    down,
    left,
    right,
    insert,
    del,
    home,
    end,
    pageUp,
    pageDown,
    function1 /* … F12 = function1 + 11 */
  };
  void sendKey(int key, bool shift, bool alt, bool ctrl);
  // A character with Ctrl and/or Alt held (^C, ESC-prefixed letters).
  void sendChar(char32_t c, bool shift, bool alt, bool ctrl);
  // Pasted text, between the bracketed-paste markers when the program asked for them.
  // Controls other than tab and line feed are dropped first: they could end the bracketed
  // paste early and run what follows as typed commands.
  void paste(const QString& text);
  static QString withoutControls(const QString& text);
  // Mouse reports for programs that asked for them (row and column from 0).
  void mouseMove(int row, int column, bool shift, bool alt, bool ctrl);
  void mouseButton(int button, bool pressed, bool shift, bool alt, bool ctrl);

  // Lines: scroll-back first (oldest at 0), then the screen's rows.
  int scrollbackCount() const { return int(m_scrollback.size()); }
  int lineCount() const { return scrollbackCount() + m_rows; }
  Line line(int index) const;
  // Lines dropped from the scroll-back's top since the start, so that positions counted from
  // the start stay valid while the scroll-back is trimmed.
  qint64 droppedLines() const { return m_dropped; }
  // The text between two positions (line index, column), inclusive of both ends' rows,
  // trailing blanks of each line removed, lines joined by line feeds.
  QString text(QPoint from, QPoint to) const;

  QPoint cursor() const { return m_cursor; }  // x column, y screen row
  bool cursorVisible() const { return m_cursorVisible; }
  CursorShape cursorShape() const { return m_cursorShape; }
  bool altScreen() const { return m_altScreen; }
  MouseMode mouseMode() const { return m_mouseMode; }
  QString title() const { return m_title; }

  // Reported changes. onDamage: something on screen changed; onBell: the program rang.
  std::function<void()> onDamage;
  std::function<void()> onBell;
  std::function<void(const QByteArray&)> onOutput;

 private:
  // One cell of the grid. `chars[0]` is 0 for a cell never written or erased (unlike a written
  // blank), `wideContinuation` for the right half of a wide character.
  struct Cell {
    char32_t chars[VTERM_MAX_CHARS_PER_CELL] = {};
    Style style;
    quint8 width = 1;
    bool protect = false;
  };
  // A screen row with its line form, worked out when first asked for after a change.
  struct Row {
    std::vector<Cell> cells;
    mutable Line line;
    mutable bool fresh = false;
    // False only while no cell holds a wide character: most rows, whose cells are then written
    // without looking at their neighbours.
    bool wide = false;
    Line::Size size = Line::Size::normal;
  };
  // Rows in screen order through an index, so that scrolling moves indices, not rows.
  class Buffer {
   public:
    Row& operator[](size_t row) { return m_rows[size_t(m_order[row])]; }
    const Row& operator[](size_t row) const { return m_rows[size_t(m_order[row])]; }
    size_t size() const { return m_rows.size(); }
    // In storage order: for work on every row.
    std::vector<Row>::iterator begin() { return m_rows.begin(); }
    std::vector<Row>::iterator end() { return m_rows.end(); }
    void resize(size_t rows);  // new rows have no cells yet
    void rotate(int first, int middle, int last);

   private:
    std::vector<Row> m_rows;
    std::vector<int> m_order;
  };

  static int cbPutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user);
  static int cbMoveCursor(VTermPos, VTermPos, int, void*);
  static int cbScrollRect(VTermRect rect, int downward, int rightward, void* user);
  static int cbMoveRect(VTermRect dest, VTermRect src, void* user);
  static int cbErase(VTermRect rect, int selective, void* user);
  static int cbSetPenAttr(VTermAttr attr, VTermValue* value, void* user);
  static int cbTermProp(VTermProp, VTermValue*, void*);
  static int cbBell(void*);
  static int cbResize(int rows, int columns, VTermPos* delta, void* user);
  static int cbSetLineInfo(int row, const VTermLineInfo* info, const VTermLineInfo*, void* user);
  static void cbOutput(const char*, size_t, void*);
  static VTermModifier modifiers(bool shift, bool alt, bool ctrl);

  // What the screen does around a sequence's final byte (see feed).
  enum Fix : quint8 {
    syncPen = 1,       // the concealed flag changed: give it to the pen after
    restoreSets = 2,   // the character sets were restored or reset: give them to libvterm after
    cursorReport = 4,  // answer the report ourselves, relative to the origin
    lineEdit = 8,      // inserted or deleted lines move the cursor to the left margin
    columnMode = 16,   // the 80/132-column switch clears, resets the region and homes
  };
  int track(const TerminalSequenceScanner::Sequence& seq);
  void write(const char* bytes, qsizetype size);
  void setRegion(const TerminalSequenceScanner::Sequence& seq);
  void setSideMargins(const TerminalSequenceScanner::Sequence& seq);
  void resetRegion() { m_regionTop = 0, m_regionBottom = -1, m_regionLeft = 0; }
  // The column of the left margin where it applies (side margins on), else 0.
  int leftMargin() const { return m_sideMargins ? m_regionLeft : 0; }

  Buffer& buffer() { return m_buffers[m_altScreen ? 1 : 0]; }
  const Buffer& buffer() const { return m_buffers[m_altScreen ? 1 : 0]; }
  Cell blank() const;
  void clearCell(Row& row, int column, const Cell& blank);
  void scrollRows(int top, int bottom, int downward);
  void pushToScrollback(Row& row);
  Line lineOf(const Row& row) const;  // kept with the row until it changes
  Line makeLine(const Row& row) const;
  quint32 colorOf(VTermColor color) const;

  VTerm* m_vt = nullptr;
  VTermState* m_state = nullptr;
  int m_rows;
  int m_columns;
  int m_limit;
  Buffer m_buffers[2];  // the main screen and the alternate one
  Style m_pen;
  bool m_penProtect = false;
  bool m_reverse = false;  // the whole screen shown in reverse video
  std::deque<Line> m_scrollback;
  qint64 m_dropped = 0;
  QPoint m_cursor;
  bool m_cursorVisible = true;
  CursorShape m_cursorShape = CursorShape::block;
  bool m_altScreen = false;
  MouseMode m_mouseMode = MouseMode::none;
  QString m_title;
  bool m_damaged = false;

  // Followed alongside libvterm, whose state layer keeps these to itself or not at all.
  struct Shifts {
    char designated[4] = {'B', 'B', 'B', 'B'};  // G0–G3 by their final byte
    quint8 left = 0;                            // the set invoked into GL
    quint8 right = 1;                           // … and into GR
    bool conceal = false;
  };
  TerminalSequenceScanner m_scanner;
  Shifts m_shifts;
  Shifts m_savedShifts;  // with the cursor (DECSC, modes 1048 and 1049)
  bool m_origin = false;
  int m_regionTop = 0;
  int m_regionBottom = -1;  // one past the region's last row; -1 for the screen's bottom
  int m_regionLeft = 0;     // set whether or not side margins are on, as libvterm keeps it
  bool m_sideMargins = false;
  bool m_scrolled = false;
  bool m_answeringReport = false;
};
