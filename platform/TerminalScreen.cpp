/*
 * Keeps a terminal's grid of styled cells and its scroll-back, with libvterm parsing the program's
 * output. feed() scans the bytes for sequences that need extra handling, track() records their
 * effect on state kept here, and libvterm's state callbacks change the cells, cursor and pen.
 * Changed rows lose their cached line, which line() rebuilds when asked; text() reads the same
 * lines. Keys, pastes and mouse events go the other way, out through onOutput. Screen changes
 * during a feed are gathered in m_damaged and reported once at its end.
 */
#include "platform/TerminalScreen.h"

#include <QVarLengthArray>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>

namespace {

// Marks the right half of a wide character, in chars[0] of its cell. It lies above 0x10FFFF, so no
// real code point can equal it.
constexpr char32_t kWideContinuation = 0xFFFFFFFF;

}  // namespace

// The buffers get their size before the state is reset, because the reset already calls back into
// this object and writes to them. Sizes below 1 become 1, so the grid has at least one cell.
TerminalScreen::TerminalScreen(int rows, int columns, int scrollbackLimit)
    : m_rows(std::max(1, rows)), m_columns(std::max(1, columns)), m_limit(scrollbackLimit) {
  m_vt = vterm_new(m_rows, m_columns);
  vterm_set_utf8(m_vt, 1);
  vterm_output_set_callback(m_vt, &TerminalScreen::cbOutput, this);
  for (Buffer& rowsOf : m_buffers) {
    rowsOf.resize(size_t(m_rows));
    for (Row& row : rowsOf) row.cells.resize(size_t(m_columns));
  }
  m_state = vterm_obtain_state(m_vt);
  // libvterm keeps a pointer to this table, not a copy, so the table has to outlive the
  // constructor. One table serves all instances, as the user pointer names the object.
  static const VTermStateCallbacks callbacks = [] {
    VTermStateCallbacks cb{};
    cb.putglyph = &TerminalScreen::cbPutGlyph;
    cb.movecursor = &TerminalScreen::cbMoveCursor;
    cb.scrollrect = &TerminalScreen::cbScrollRect;
    cb.erase = &TerminalScreen::cbErase;
    cb.setpenattr = &TerminalScreen::cbSetPenAttr;
    cb.settermprop = &TerminalScreen::cbTermProp;
    cb.bell = &TerminalScreen::cbBell;
    cb.resize = &TerminalScreen::cbResize;
    cb.setlineinfo = &TerminalScreen::cbSetLineInfo;
    return cb;
  }();
  vterm_state_set_callbacks(m_state, &callbacks, this);
  vterm_state_reset(m_state, 1);
  // What the reset marked as changed is not news; left set, the flag would make the first feed()
  // report a change of its own.
  m_damaged = false;
}

TerminalScreen::~TerminalScreen() { vterm_free(m_vt); }

void TerminalScreen::write(const char* bytes, qsizetype size) {
  if (size > 0) vterm_input_write(m_vt, bytes, size_t(size));
}

void TerminalScreen::feed(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  const char* data = bytes.constData();
  const qsizetype size = bytes.size();
  qsizetype written = 0;
  TerminalSequenceScanner::Sequence seq;
  // Output goes to libvterm in one piece except around the final byte of a sequence that
  // needs more than libvterm does: that byte is written alone, with the fix before and after.
  for (qsizetype at = 0; (at = m_scanner.next(data, size, at, seq)) >= 0; ++at) {
    const int fix = track(seq);
    if (fix == 0) continue;
    // The counter written marks how far the bytes have been passed on. In "ab", ESC, "[6ncd" the
    // final n is byte 5: bytes 0 to 4 go out here, the n goes alone, and "cd" waits for the next
    // sequence or the end.
    write(data + written, at - written);
    // Cleared only after the earlier bytes have been written, since they may have scrolled the
    // screen themselves.
    if (fix & lineEdit) m_scrolled = false;
    if (fix & cursorReport) m_answeringReport = true;  // libvterm's answer is dropped
    write(data + at, 1);
    written = at + 1;
    if (fix & cursorReport) {
      m_answeringReport = false;
      // libvterm counts from the corner of the screen, a report under origin mode from the
      // margins: row index 9 in a region that starts at index 5 is reported as 5. A cursor above
      // or left of the margins is reported as 1.
      VTermPos pos{};
      vterm_state_get_cursorpos(m_state, &pos);
      const int row = pos.row - (m_origin ? m_regionTop : 0);
      const int column = pos.col - (m_origin ? leftMargin() : 0);
      const QByteArray reply = "\x1b[" + QByteArray(seq.leader == '?' ? "?" : "") +
                               QByteArray::number(std::max(0, row) + 1) + ';' +
                               QByteArray::number(std::max(0, column) + 1) + 'R';
      if (onOutput) onOutput(reply);
    }
    // Only when the line edit took place: outside the scrolling region it does nothing.
    if ((fix & lineEdit) && m_scrolled) {
      // Inserting or deleting lines leaves the cursor in the column of the left margin; the G
      // sequence counts columns from 1.
      const QByteArray toMargin = "\x1b[" + QByteArray::number(leftMargin() + 1) + 'G';
      write(toMargin.constData(), toMargin.size());
    }
    if (fix & columnMode) {
      // The width stays the pane's; the rest of the switch is done as a VT100 does it.
      resetRegion();
      // Drops the scrolling region and the side margins, clears the screen and homes the cursor.
      // The margins go first, so that home is the corner of the screen even in origin mode.
      static const char clearAndHome[] = "\x1b[r\x1b[s\x1b[2J\x1b[H";
      write(clearAndHome, qsizetype(sizeof clearAndHome - 1));
    }
    if (fix & restoreSets) {
      // A set never designated reads as US ASCII, which is what libvterm's default shows for
      // the 7-bit bytes that reach it.
      QByteArray sets;
      // ESC with (, ), * or + designates G0, G1, G2 or G3; the byte after it is the set that
      // track() recorded.
      for (int g = 0; g < 4; ++g) sets += QByteArray("\x1b") + "()*+"[g] + m_shifts.designated[g];
      static const char* const left[] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
      // No locking shift brings G0 into the right half, so entries 0 and 1 both select G1.
      static const char* const right[] = {"\x1b~", "\x1b~", "\x1b}", "\x1b|"};
      sets += left[m_shifts.left & 3];
      sets += right[m_shifts.right & 3];
      write(sets.constData(), sets.size());
    }
    // cbSetPenAttr() leaves the conceal bit alone, so it is set here, after the sequence has acted
    // and before the text behind it is written.
    if (fix & (syncPen | restoreSets))
      m_pen.flags =
          m_shifts.conceal ? (m_pen.flags | Style::conceal) : (m_pen.flags & ~Style::conceal);
  }
  // Without a sequence that needed a fix, written is still 0 and the whole chunk goes out here in
  // one call.
  write(data + written, size - written);
  if (m_damaged) {
    m_damaged = false;
    if (onDamage) onDamage();
  }
}

// Updates the state kept beside libvterm's for one sequence and returns the fixes feed() has to
// apply around its final byte, as bits that can be combined; 0 lets the sequence pass with the
// bytes around it. It runs before libvterm gets the final byte, so libvterm's own state does not
// show the sequence's effect yet.
int TerminalScreen::track(const TerminalSequenceScanner::Sequence& seq) {
  using Seq = TerminalSequenceScanner::Sequence;
  switch (seq.kind) {
    case Seq::control:
      m_shifts.left = seq.final == 0x0e ? 1 : 0;  // SO, SI
      return 0;
    case Seq::escape:
      if (seq.intermediate) {
        // The sets libvterm knows: others leave the designation as it was.
        const int g = seq.intermediate - '(';
        // The codes of ( ) * + are consecutive: ESC ) 0 gives g = 1 and stores '0' for G1. Another
        // intermediate falls outside 0 to 3 and changes nothing.
        if (g >= 0 && g < 4 && (seq.final == '0' || seq.final == 'A' || seq.final == 'B'))
          m_shifts.designated[g] = seq.final;
        return 0;
      }
      switch (seq.final) {
        case '7':  // DECSC
          // The whole record is saved, conceal included, which is why a restore makes feed() set
          // the pen's conceal bit as well as the sets.
          m_savedShifts = m_shifts;
          return 0;
        case '8':  // DECRC
          m_shifts = m_savedShifts;
          return restoreSets;
        case 'c':  // RIS
          m_shifts = m_savedShifts = Shifts{};
          m_origin = m_sideMargins = false;
          resetRegion();
          return restoreSets;
        case 'n':  // LS2, LS3: G2 or G3 into the left half
        case 'o':
          m_shifts.left = seq.final == 'n' ? 2 : 3;
          return 0;
        case '~':  // LS1R, LS2R, LS3R: G1, G2 or G3 into the right half
        case '}':
        case '|':
          m_shifts.right = seq.final == '~' ? 1 : seq.final == '}' ? 2 : 3;
          return 0;
        default:
          return 0;
      }
    case Seq::csi:
      break;
  }
  if (seq.leader == 0 && seq.intermediate == 0) {
    switch (seq.final) {
      case 'm': {
        // Read the way libvterm reads SGR, so that "38;5;8" is a colour, not
        // concealing.
        bool conceal = m_shifts.conceal;
        const int n = int(seq.args.size());
        for (int i = 0; i < n;) {
          const long a = seq.args[i];
          if (a == TerminalSequenceScanner::missing || a == 0 || a == 28) {
            conceal = false;
          } else if (a == 8) {
            conceal = true;
          } else if (a == 38 || a == 48) {
            // Here left counts the values after the palette number. For 38;5;8 it is 1 and used is
            // 1, so i lands on the 8 and the loop below steps past it; 38;2 takes up to three
            // values. A cut-off colour uses what there is.
            const int left = n - i - 2;
            const long palette = i + 1 < n ? seq.args[i + 1] : TerminalSequenceScanner::missing;
            int used = 0;
            if (palette == 2)
              used = left < 3 ? std::max(0, left) : 3;
            else if (palette == 5)
              used = left > 0 ? 1 : 0;
            i += 1 + used;
          }
          bool more;
          // Steps over the argument together with the sub-arguments joined to it, so that the 3 of
          // 4:3 is not read as a code of its own.
          do {
            more = i < n && seq.more[i];
            ++i;
          } while (more);
        }
        // Only a change of concealment splits the output; ordinary colour changes pass through
        // whole.
        if (conceal == m_shifts.conceal) return 0;
        m_shifts.conceal = conceal;
        return syncPen;
      }
      case 'r':
        setRegion(seq);
        return 0;
      case 's':
        setSideMargins(seq);
        return 0;
      case 'n':
        return seq.arg(0, 0) == 6 ? cursorReport : 0;
      case 'L':
      case 'M':
        return lineEdit;
      default:
        return 0;
    }
  }
  if (seq.leader == '?' && seq.intermediate == 0) {
    if (seq.final == 'n') return seq.arg(0, 0) == 6 ? cursorReport : 0;
    if (seq.final != 'h' && seq.final != 'l') return 0;
    const bool set = seq.final == 'h';
    int fix = 0;
    // One sequence can carry several modes, so the fixes add up: ?3;1049l returns columnMode and
    // restoreSets together.
    for (const long mode : seq.args) {
      if (mode == 6) {
        m_origin = set;
      } else if (mode == 69) {
        m_sideMargins = set;
      } else if (mode == 3) {
        fix |= columnMode;
      } else if (mode == 1048 || mode == 1049) {
        if (set) {
          m_savedShifts = m_shifts;
        } else {
          m_shifts = m_savedShifts;
          fix |= restoreSets;
        }
      }
    }
    return fix;
  }
  if (seq.leader == 0 && seq.intermediate == '!' && seq.final == 'p') {  // DECSTR
    m_shifts = Shifts{};
    m_origin = m_sideMargins = false;
    resetRegion();
    return restoreSets;
  }
  return 0;
}

void TerminalScreen::setRegion(const TerminalSequenceScanner::Sequence& seq) {
  // As libvterm's state layer sets it.
  int top = std::clamp(int(seq.arg(0, 1)) - 1, 0, m_rows);
  // The top is a 0-based row, the bottom is one past the last row, and -1 stands for the end of
  // the screen whatever its height. On 24 rows 5;20 gives 4 and 20, while 1;24 gives 0 and -1, so
  // that a full region stays full after a resize.
  int bottom = seq.args.size() < 2 || seq.args[1] == TerminalSequenceScanner::missing
                   ? -1
                   : int(std::max<long>(seq.args[1], -1));
  if (top == 0 && bottom == m_rows)
    bottom = -1;
  else
    bottom = std::min(bottom, m_rows);
  // An empty or inverted region falls back to the whole screen: 20;5 gives 19 and 5, which becomes
  // 0 and -1.
  if ((bottom < 0 ? m_rows : bottom) <= top) top = 0, bottom = -1;
  m_regionTop = top;
  m_regionBottom = bottom;
}

// Only the left margin is kept, as cursor reports and line edits need no other. With 10;5 left is
// 9 and right is 5, so the margin goes back to 0; a missing right is -1 and leaves left in force.
void TerminalScreen::setSideMargins(const TerminalSequenceScanner::Sequence& seq) {
  // As libvterm's state layer sets them: always, though they act only with side margins on.
  const int left = std::clamp(int(seq.arg(0, 1)) - 1, 0, m_columns);
  const long right = std::min<long>(seq.arg(1, -1), m_columns);  // one past the last column
  // Margins the wrong way round are dropped.
  m_regionLeft = right >= 0 && right <= left ? 0 : left;
}

void TerminalScreen::resize(int rows, int columns) {
  rows = std::max(1, rows);
  columns = std::max(1, columns);
  if (rows == m_rows && columns == m_columns) return;
  // The state calls back into cbResize, which reshapes the grid.
  vterm_set_size(m_vt, rows, columns);
  // The change is reported right here, so the flag set by cbResize() is cleared, or the next
  // feed() would report it again.
  m_damaged = false;
  if (onDamage) onDamage();
}

VTermModifier TerminalScreen::modifiers(bool shift, bool alt, bool ctrl) {
  int mod = VTERM_MOD_NONE;
  if (shift) mod |= VTERM_MOD_SHIFT;
  if (alt) mod |= VTERM_MOD_ALT;
  if (ctrl) mod |= VTERM_MOD_CTRL;
  return VTermModifier(mod);
}

// toUcs4() joins surrogate pairs, so a character above 0xFFFF reaches libvterm as one code point.
void TerminalScreen::sendText(const QString& text, bool alt) {
  for (const char32_t c : text.toUcs4())
    vterm_keyboard_unichar(m_vt, c, alt ? VTERM_MOD_ALT : VTERM_MOD_NONE);
}

void TerminalScreen::sendChar(char32_t c, bool shift, bool alt, bool ctrl) {
  // The classic control characters (^C, ^D, ^J, ^[ …) as every shell expects them; libvterm
  // would send some of them as CSI u sequences that few programs read.
  if (ctrl) {
    // Both cases of a letter give the same byte: C and c become 'c' - 'a' + 1 = 3, whatever shift
    // says.
    char32_t lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    int byte = -1;
    if (lower >= 'a' && lower <= 'z')
      byte = int(lower - 'a' + 1);
    else if (c == '@' || c == ' ' || c == '2')
      byte = 0;
    else if (c == '[' || c == '3')
      byte = 0x1b;
    else if (c == '\\' || c == '4')
      byte = 0x1c;
    else if (c == ']' || c == '5')
      byte = 0x1d;
    else if (c == '^' || c == '6')
      byte = 0x1e;
    else if (c == '_' || c == '-' || c == '7')
      byte = 0x1f;
    else if (c == '?' || c == '8')
      byte = 0x7f;
    // Byte 0 is a real result (Ctrl+Space), so -1 marks characters without a control code, such as
    // 1; those go on to libvterm with their modifiers. Alt puts an ESC in front of the byte.
    if (byte >= 0) {
      QByteArray out;
      if (alt) out.append('\x1b');
      out.append(char(byte));
      if (onOutput) onOutput(out);
      return;
    }
  }
  vterm_keyboard_unichar(m_vt, c, modifiers(shift, alt, ctrl));
}

void TerminalScreen::sendKey(int key, bool shift, bool alt, bool ctrl) {
  VTermKey k = VTERM_KEY_NONE;
  switch (key) {
    case enter:
      k = VTERM_KEY_ENTER;
      break;
    case tab:
      k = VTERM_KEY_TAB;
      break;
    case backtab:
      // libvterm has no separate key for this one; it is Tab with shift held, even if the caller
      // did not pass shift.
      k = VTERM_KEY_TAB;
      shift = true;
      break;
    case backspace:
      k = VTERM_KEY_BACKSPACE;
      break;
    case escape:
      k = VTERM_KEY_ESCAPE;
      break;
    case up:
      k = VTERM_KEY_UP;
      break;
    case down:
      k = VTERM_KEY_DOWN;
      break;
    case left:
      k = VTERM_KEY_LEFT;
      break;
    case right:
      k = VTERM_KEY_RIGHT;
      break;
    case insert:
      k = VTERM_KEY_INS;
      break;
    case del:
      k = VTERM_KEY_DEL;
      break;
    case home:
      k = VTERM_KEY_HOME;
      break;
    case end:
      k = VTERM_KEY_END;
      break;
    case pageUp:
      k = VTERM_KEY_PAGEUP;
      break;
    case pageDown:
      k = VTERM_KEY_PAGEDOWN;
      break;
    default:
      // Twelve keys are accepted: function1 + 11 becomes function key 12. A value outside the
      // range leaves VTERM_KEY_NONE, and nothing is sent.
      if (key >= function1 && key < function1 + 12)
        k = VTermKey(VTERM_KEY_FUNCTION(key - function1 + 1));
  }
  if (k != VTERM_KEY_NONE) vterm_keyboard_key(m_vt, k, modifiers(shift, alt, ctrl));
}

// Drops the C0 controls, DEL and the C1 controls except tab and line feed. Carriage returns go
// too, so a CR LF pair comes out as a single line feed. Testing single UTF-16 units is enough,
// because surrogates lie far above these ranges.
QString TerminalScreen::withoutControls(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool control = u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f);
    if (!control || u == u'\t' || u == u'\n') out.append(c);
  }
  return out;
}

// libvterm sends the start and end markers through cbOutput(), and only when the program has
// turned bracketed paste on. The text between them goes to onOutput directly, so the three calls
// must keep this order. With ESC filtered out, the text cannot contain the end marker itself.
void TerminalScreen::paste(const QString& text) {
  vterm_keyboard_start_paste(m_vt);
  if (onOutput) onOutput(withoutControls(text).toUtf8());
  vterm_keyboard_end_paste(m_vt);
}

void TerminalScreen::mouseMove(int row, int column, bool shift, bool alt, bool ctrl) {
  vterm_mouse_move(m_vt, row, column, modifiers(shift, alt, ctrl));
}

// libvterm reports a button at the position it was last given, so mouseMove() has to come before
// this call.
void TerminalScreen::mouseButton(int button, bool pressed, bool shift, bool alt, bool ctrl) {
  vterm_mouse_button(m_vt, button, pressed, modifiers(shift, alt, ctrl));
}

// ---- The grid ------------------------------------------------------------------------

void TerminalScreen::Buffer::resize(size_t rows) {
  // Rows are moved out in display order, after which m_order can start again at 0, 1, 2. Rows past
  // the new count are lost; added ones are default rows, whose cells the caller still has to size.
  std::vector<Row> ordered;
  ordered.reserve(rows);
  for (size_t r = 0; r < std::min(rows, size()); ++r) ordered.push_back(std::move((*this)[r]));
  ordered.resize(rows);
  m_rows = std::move(ordered);
  m_order.resize(rows);
  std::iota(m_order.begin(), m_order.end(), 0);
}

// Only the index table turns, so scrolling whole rows moves no cells. rotate(0, 1, 24) shows the
// old row 1 at the top and the old row 0 at 23.
void TerminalScreen::Buffer::rotate(int first, int middle, int last) {
  std::rotate(m_order.begin() + first, m_order.begin() + middle, m_order.begin() + last);
}

TerminalScreen::Cell TerminalScreen::blank() const {
  // Erased cells take the pen's background only, as in xterm.
  Cell cell;
  cell.style.bg = m_pen.bg;
  return cell;
}

void TerminalScreen::clearCell(Row& row, int column, const Cell& blank) {
  Cell& cell = row.cells[size_t(column)];
  // Overwriting one half of a wide character blanks the other half.
  if (cell.chars[0] == kWideContinuation && column > 0) row.cells[size_t(column - 1)].chars[0] = 0;
  if (column + 1 < m_columns && row.cells[size_t(column + 1)].chars[0] == kWideContinuation)
    row.cells[size_t(column + 1)].chars[0] = 0;
  cell = blank;
}

// The conversion rewrites the colour in place, hence the parameter by value. The result is
// 0xAARRGGBB with full alpha: pure red is 0xFFFF0000.
quint32 TerminalScreen::colorOf(VTermColor color) const {
  vterm_state_convert_color_to_rgb(m_state, &color);
  return 0xFF000000u | (quint32(color.rgb.red) << 16) | (quint32(color.rgb.green) << 8) |
         color.rgb.blue;
}

// Scrolls whole rows from top up to, but not including, bottom. A positive count moves the text
// up, a negative one down, and a count beyond the height just clears the region. On 24 rows with
// downward = 2, old rows 2 to 23 end up at 0 to 21, and 22 and 23 are blanked.
void TerminalScreen::scrollRows(int top, int bottom, int downward) {
  Buffer& rowsOf = buffer();
  top = std::clamp(top, 0, m_rows);
  bottom = std::clamp(bottom, top, m_rows);
  const int n = std::min(std::abs(downward), bottom - top);
  if (n == 0) return;
  const Cell empty = blank();
  int firstNew;
  if (downward > 0) {
    // Rows leaving the top of the main screen go to the scroll-back, also when only a region
    // from the top scrolls (a status line below stays).
    if (top == 0 && !m_altScreen)
      for (int r = 0; r < n; ++r) pushToScrollback(rowsOf[size_t(r)]);
    // The push has to come before the rotation, while the leaving rows are still at 0 to n - 1;
    // they are stored top row first.
    rowsOf.rotate(top, top + n, bottom);
    firstNew = bottom - n;
  } else {
    rowsOf.rotate(top, bottom - n, bottom);
    firstNew = top;
  }
  for (int r = firstNew; r < firstNew + n; ++r) {
    Row& row = rowsOf[size_t(r)];
    // These rows are reused and still hold the cells and marks of the text that scrolled away, so
    // the marks are reset with the cells.
    std::fill(row.cells.begin(), row.cells.end(), empty);
    row.fresh = false;
    row.wide = false;
    row.size = Line::Size::normal;
  }
}

void TerminalScreen::pushToScrollback(Row& row) {
  if (m_limit <= 0) return;
  // The row is about to be reused: its line is not kept with it.
  m_scrollback.push_back(row.fresh ? row.line : makeLine(row));
  // m_dropped counts the lines lost at the front, which is how far the indexes of the remaining
  // lines have shifted down.
  while (int(m_scrollback.size()) > m_limit) {
    m_scrollback.pop_front();
    ++m_dropped;
  }
}

// Builds the line on first use after a change. The cache is written through a const row, so code
// that changes a row's cells, its size or the screen-wide reverse has to clear fresh, or the old
// line is returned.
TerminalScreen::Line TerminalScreen::lineOf(const Row& row) const {
  if (!row.fresh) {
    row.line = makeLine(row);
    row.fresh = true;
  }
  return row.line;
}

// Turns a row into text and runs of one look. A run covers plain cells of one UTF-16 unit each or,
// with single set, one character that cannot be split: "ab" and a wide character below 0x10000
// give a run of 2 cells and 2 chars, then a single run of 2 cells and 1 char.
TerminalScreen::Line TerminalScreen::makeLine(const Row& row) const {
  const std::vector<Cell>& cells = row.cells;
  const auto styleOf = [this](const Cell& cell) {
    Style s = cell.style;
    // The screen-wide reverse flips the cell's own flag, so a cell that is itself reversed looks
    // normal again.
    if (m_reverse) s.flags ^= Style::reverse;
    return s;
  };
  Line line;
  int count = int(cells.size());
  // Trailing blank cells of the default look are not stored.
  while (count > 0) {
    const Cell& last = cells[size_t(count - 1)];
    if ((last.chars[0] != 0 && last.chars[0] != U' ') || last.style.bg != defaultColor ||
        (styleOf(last).flags & Style::reverse))
      break;
    --count;
  }
  // The text is gathered in a local buffer and copied once: appending cell by cell to a
  // QString costs more than the rest of the conversion.
  QVarLengthArray<char16_t, 512> text;
  text.reserve(count);
  const Cell* styled = nullptr;
  Style style;
  Run run;  // the run being gathered
  for (int x = 0; x < count; ++x) {
    const Cell& cell = cells[size_t(x)];
    // The raw styles of the cells are compared, so styleOf() runs only where the look changes.
    if (!styled || !(styled->style == cell.style)) {
      style = styleOf(cell);
      styled = &cell;
    }
    const bool wide = cell.chars[0] != kWideContinuation && x + 1 < int(cells.size()) &&
                      cells[size_t(x + 1)].chars[0] == kWideContinuation;
    const qsizetype before = text.size();
    const char32_t first = cell.chars[0];
    if (first == 0 || first == kWideContinuation) {
      text.append(u' ');  // never written, or the orphaned half of a wide character
    } else if (first < 0x10000 && (VTERM_MAX_CHARS_PER_CELL < 2 || cell.chars[1] == 0)) {
      text.append(char16_t(first));
    } else {
      // A cell's characters end at a 0 or at the end of the array. One above 0xFFFF takes two
      // units, which makes the cell a single run.
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
        const char32_t c = cell.chars[i];
        if (c < 0x10000) {
          text.append(char16_t(c));
        } else if (c <= 0x10FFFF) {
          text.append(QChar::highSurrogate(c));
          text.append(QChar::lowSurrogate(c));
        } else {
          text.append(char16_t(QChar::ReplacementCharacter));
        }
      }
    }
    const int chars = int(text.size() - before);
    // The run already counts both cells of the wide character, so its right half is passed over.
    if (wide) ++x;
    // A quint16 holds at most 0xFFFF, so a longer stretch starts another run. The run from before
    // the loop has 0 cells; it is replaced, never extended.
    if (chars == 1 && !wide && !run.single && run.style == style && run.cells < 0xFFFF &&
        run.cells > 0) {
      ++run.cells;
      ++run.chars;
    } else {
      if (run.cells > 0) line.runs.append(run);
      run = {quint16(wide ? 2 : 1), quint16(chars), chars != 1 || wide, style};
    }
    if (run.single) continue;
    // The plain narrow cells of the same look that follow join the run without the checks
    // above (most of a line).
    while (x + 1 < count && run.cells < 0xFFFF) {
      const Cell& next = cells[size_t(x + 1)];
      const char32_t c = next.chars[0];
      // The first test covers characters that need two units as well as the wide marker. The last
      // one leaves the left half of a wide character to the outer loop.
      if (c >= 0x10000 || !(next.style == styled->style) ||
          (VTERM_MAX_CHARS_PER_CELL > 1 && c != 0 && next.chars[1] != 0) ||
          (x + 2 < int(cells.size()) && cells[size_t(x + 2)].chars[0] == kWideContinuation))
        break;
      text.append(c == 0 ? u' ' : char16_t(c));
      ++run.cells;
      ++run.chars;
      ++x;
    }
  }
  if (run.cells > 0) line.runs.append(run);
  line.text = QString(reinterpret_cast<const QChar*>(text.constData()), text.size());
  line.size = row.size;
  return line;
}

// One index runs through the scroll-back and on into the screen: with 100 stored lines, 103 is
// screen row 3. Outside that range the result is an empty line.
TerminalScreen::Line TerminalScreen::line(int index) const {
  if (index < 0) return {};
  if (index < scrollbackCount()) return m_scrollback[size_t(index)];
  const int row = index - scrollbackCount();
  if (row >= m_rows) return {};
  return lineOf(buffer()[size_t(row)]);
}

// Both ends are cells that belong to the selection, x being the column and y an index as for
// line(); they may come in either order. Rows between the first and the last are taken in full,
// and spaces at the end of each row are cut.
QString TerminalScreen::text(QPoint from, QPoint to) const {
  if (to.y() < from.y() || (to.y() == from.y() && to.x() < from.x())) std::swap(from, to);
  QStringList lines;
  for (int y = std::max(0, from.y()); y <= std::min(lineCount() - 1, to.y()); ++y) {
    const Line l = line(y);
    const int first = y == from.y() ? from.x() : 0;
    const int last = y == to.y() ? to.x() : INT_MAX;
    QString out;
    int cell = 0;
    int offset = 0;
    for (const Run& run : l.runs) {
      if (run.single) {
        // Taken whole if one of its cells is selected: a wide character at columns 4 and 5 is
        // included when the selection starts at 5.
        if (cell + run.cells - 1 >= first && cell <= last) out += l.text.mid(offset, run.chars);
      } else {
        // Each cell here is one unit of text, so distances in cells are distances in the text: of
        // a run starting at cell 10, the selection 12 to 14 takes 3 characters from offset + 2.
        const int a = std::max(first, cell);
        const int b = std::min(last, cell + run.cells - 1);
        if (a <= b) out += l.text.mid(offset + (a - cell), b - a + 1);
      }
      cell += run.cells;
      offset += run.chars;
    }
    while (out.endsWith(u' ')) out.chop(1);
    lines.append(out);
  }
  return lines.join(u'\n');
}

// ---- State callbacks -------------------------------------------------------------------

int TerminalScreen::cbPutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  if (pos.row < 0 || pos.row >= self->m_rows || pos.col < 0 || pos.col >= self->m_columns) return 0;
  Row& row = self->buffer()[size_t(pos.row)];
  self->m_damaged = true;
  row.fresh = false;
  // Most glyphs are one plain character over a narrow cell, in a row without wide ones.
  if (info->width == 1 && info->chars[1] == 0 && !row.wide) {
    Cell& cell = row.cells[size_t(pos.col)];
    cell.chars[0] = info->chars[0];
    cell.chars[1] = 0;
    cell.style = self->m_pen;
    cell.protect = info->protected_cell;
    return 1;
  }
  if (info->width == 1 && info->chars[1] == 0) {
    Cell& cell = row.cells[size_t(pos.col)];
    // The row may hold wide characters, but neither this cell nor the next is a right half, so no
    // pair is cut and the short way still applies.
    if (cell.chars[0] != kWideContinuation &&
        (pos.col + 1 >= self->m_columns ||
         row.cells[size_t(pos.col + 1)].chars[0] != kWideContinuation)) {
      cell.chars[0] = info->chars[0];
      cell.chars[1] = 0;
      cell.style = self->m_pen;
      cell.protect = info->protected_cell;
      return 1;
    }
  }
  const int width = std::clamp(info->width, 1, 2);
  // The mark stays when the character is erased or overwritten, until the row is blanked as a
  // whole, so it means that the row may hold a wide character. Only an unset mark lets a write
  // skip the look at its neighbours.
  if (width > 1) row.wide = true;
  // With a wide character at columns 3 and 4, a narrow glyph at 4 blanks column 3, and a wide
  // glyph at 2 and 3 blanks column 4.
  for (int c = pos.col; c < std::min(pos.col + width, self->m_columns); ++c) {
    Cell& cell = row.cells[size_t(c)];
    // A half of another wide character being overwritten takes its other half along.
    if (cell.chars[0] == kWideContinuation && c == pos.col && c > 0)
      row.cells[size_t(c - 1)].chars[0] = 0;
    if (c + 1 < self->m_columns && row.cells[size_t(c + 1)].chars[0] == kWideContinuation &&
        c + 1 >= pos.col + width)
      row.cells[size_t(c + 1)].chars[0] = 0;
  }
  Cell& cell = row.cells[size_t(pos.col)];
  int i = 0;
  // The closing 0 is written only if there is room for it, so a full cell has none and readers
  // must stop at the array's size too.
  for (; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i]; ++i) cell.chars[i] = info->chars[i];
  if (i < VTERM_MAX_CHARS_PER_CELL) cell.chars[i] = 0;
  if (i == 0) cell.chars[0] = U' ';
  cell.style = self->m_pen;
  cell.protect = info->protected_cell;
  // A wide glyph in the last column has no cell for its right half; the bound keeps the marker
  // inside the row.
  for (int c = pos.col + 1; c < std::min(pos.col + width, self->m_columns); ++c) {
    Cell& half = row.cells[size_t(c)];
    half.chars[0] = kWideContinuation;
    half.style = self->m_pen;
    half.protect = info->protected_cell;
  }
  row.fresh = false;
  self->m_damaged = true;
  return 1;
}

int TerminalScreen::cbScrollRect(VTermRect rect, int downward, int rightward, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  self->m_damaged = true;
  // Tells feed() that the line insertion or deletion it is writing took effect.
  self->m_scrolled = true;
  // Whole rows can be turned through the index table. The result 1 tells libvterm that the scroll
  // is done; otherwise it would fall back to its own moving and erasing.
  if (rightward == 0 && rect.start_col <= 0 && rect.end_col >= self->m_columns) {
    self->scrollRows(rect.start_row, rect.end_row, downward);
    // libvterm moves the line sizes along but leaves the rows scrolled in with the size of
    // the rows that were there: they come in as normal lines, as in xterm.
    const int top = std::max(0, rect.start_row), bottom = std::min(self->m_rows, rect.end_row);
    const int n = std::min(std::abs(downward), bottom - top);
    const int first = downward > 0 ? bottom - n : top;
    for (int r = first; r < first + n; ++r) {
      auto* info = const_cast<VTermLineInfo*>(vterm_state_get_lineinfo(self->m_state, r));
      if (info) info->doublewidth = 0, info->doubleheight = 0;
    }
    return 1;
  }
  // Part of rows (inserted and deleted characters, a left and right margin): move the cells.
  const int top = std::max(0, rect.start_row), bottom = std::min(self->m_rows, rect.end_row);
  const int left = std::max(0, rect.start_col), right = std::min(self->m_columns, rect.end_col);
  if (top >= bottom || left >= right) return 1;
  Buffer& rowsOf = self->buffer();
  const int width = right - left;
  // Cells move between the rows: a wide character in one may end up in any of them.
  bool wide = false;
  for (int r = top; r < bottom; ++r) wide = wide || rowsOf[size_t(r)].wide;
  // Source and target overlap, so the area is copied first. Each cell then takes the one at (r +
  // downward, c + rightward): deleting one character at column 5 gives rightward = 1, so 5 takes
  // the cell of 6 and the last column becomes blank.
  std::vector<Cell> before(size_t((bottom - top) * width));
  for (int r = top; r < bottom; ++r)
    std::copy_n(rowsOf[size_t(r)].cells.begin() + left, width, before.begin() + (r - top) * width);
  const Cell empty = self->blank();
  for (int r = top; r < bottom; ++r) {
    Row& row = rowsOf[size_t(r)];
    const int from = r + downward;
    for (int c = left; c < right; ++c) {
      const int fromColumn = c + rightward;
      row.cells[size_t(c)] =
          from >= top && from < bottom && fromColumn >= left && fromColumn < right
              ? before[size_t((from - top) * width + (fromColumn - left))]
              : empty;
    }
    row.fresh = false;
    row.wide = wide;
  }
  return 1;
}

int TerminalScreen::cbErase(VTermRect rect, int selective, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  const Cell empty = self->blank();
  Buffer& rowsOf = self->buffer();
  for (int r = std::max(0, rect.start_row); r < std::min(self->m_rows, rect.end_row); ++r) {
    Row& row = rowsOf[size_t(r)];
    for (int c = std::max(0, rect.start_col); c < std::min(self->m_columns, rect.end_col); ++c) {
      // A selective erase passes over cells written as protected; a plain one clears them too.
      if (selective && row.cells[size_t(c)].protect) continue;
      self->clearCell(row, c, empty);
    }
    row.fresh = false;
  }
  self->m_damaged = true;
  return 1;
}

int TerminalScreen::cbSetPenAttr(VTermAttr attr, VTermValue* value, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  Style& pen = self->m_pen;
  // Changes one bit and keeps the others, among them the conceal bit that feed() manages.
  const auto flag = [&](quint8 f, bool on) { pen.flags = on ? (pen.flags | f) : (pen.flags & ~f); };
  switch (attr) {
    case VTERM_ATTR_BOLD:
      flag(Style::bold, value->boolean);
      break;
    case VTERM_ATTR_UNDERLINE:
      // libvterm gives the kind of underline as a number; the different kinds are kept as one
      // flag.
      flag(Style::underline, value->number != 0);
      break;
    case VTERM_ATTR_ITALIC:
      flag(Style::italic, value->boolean);
      break;
    case VTERM_ATTR_REVERSE:
      flag(Style::reverse, value->boolean);
      break;
    case VTERM_ATTR_STRIKE:
      flag(Style::strike, value->boolean);
      break;
    case VTERM_ATTR_BLINK:
      flag(Style::blink, value->boolean);
      break;
    case VTERM_ATTR_FOREGROUND:
      // Default colours stay a marker instead of becoming a fixed RGB value; for the background,
      // makeLine() needs it to recognise blank cells at the end of a row.
      pen.fg =
          VTERM_COLOR_IS_DEFAULT_FG(&value->color) ? defaultColor : self->colorOf(value->color);
      break;
    case VTERM_ATTR_BACKGROUND:
      pen.bg =
          VTERM_COLOR_IS_DEFAULT_BG(&value->color) ? defaultColor : self->colorOf(value->color);
      break;
    default:
      break;
  }
  return 1;
}

int TerminalScreen::cbResize(int rows, int columns, VTermPos* delta, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  // Fewer rows: lines below the cursor that hold text push the top lines into the
  // scroll-back rather than being cut off.
  if (!self->m_altScreen && rows < self->m_rows) {
    // Going from 24 to 20 rows with the cursor in row 21 and nothing below it, the search stops at
    // 21 and up is 2. With rows 20 to 23 empty and the cursor above them, last ends at 19, up is 0
    // and nothing scrolls.
    VTermPos cursor{};
    vterm_state_get_cursorpos(self->m_state, &cursor);
    int last = self->m_rows - 1;
    for (; last >= rows; --last) {
      const Row& row = self->m_buffers[0][size_t(last)];
      const bool empty = std::all_of(row.cells.begin(), row.cells.end(),
                                     [](const Cell& c) { return c.chars[0] == 0; });
      if (!empty || cursor.row == last) break;
    }
    const int up = last + 1 - rows;
    if (up > 0) {
      // This needs the old m_rows and the uncut buffers, as the rows to be saved are still at the
      // bottom. The change to delta moves libvterm's cursor up with the text.
      self->scrollRows(0, self->m_rows, up);
      delta->row -= up;
    }
  }
  for (Buffer& rowsOf : self->m_buffers) {
    // Both buffers are reshaped, since the hidden one can be shown later without another resize.
    rowsOf.resize(size_t(rows));
    for (Row& row : rowsOf) {
      row.cells.resize(size_t(columns));
      row.fresh = false;
    }
  }
  self->m_rows = rows;
  self->m_columns = columns;
  if (self->m_regionBottom > rows) self->m_regionBottom = rows;
  self->m_damaged = true;
  return 1;
}

int TerminalScreen::cbMoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  // QPoint takes x first, so the column comes before the row.
  self->m_cursor = QPoint(pos.col, pos.row);
  self->m_cursorVisible = visible;
  self->m_damaged = true;
  return 1;
}

int TerminalScreen::cbTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->m_cursorVisible = value->boolean;
      break;
    case VTERM_PROP_ALTSCREEN:
      // Only a real switch gets here: a repeated request to enter the alternate screen leaves its
      // contents. The cells are cleared to the default look, not to the pen's background as
      // blank() would do.
      if (bool(value->boolean) != self->m_altScreen) {
        self->m_altScreen = value->boolean;
        // The alternate screen starts empty each time.
        if (self->m_altScreen)
          for (Row& row : self->m_buffers[1]) {
            std::fill(row.cells.begin(), row.cells.end(), Cell{});
            row.fresh = false;
            row.wide = false;
            row.size = Line::Size::normal;
          }
      }
      break;
    case VTERM_PROP_REVERSE:
      // makeLine() works the reverse into the line, so the cached lines of both buffers are out of
      // date. Lines already in the scroll-back keep the look they were stored with.
      self->m_reverse = value->boolean;
      for (Buffer& rowsOf : self->m_buffers)
        for (Row& row : rowsOf) row.fresh = false;
      break;
    case VTERM_PROP_TITLE:
      self->m_title = QString::fromUtf8(value->string);
      break;
    case VTERM_PROP_CURSORSHAPE:
      // Any shape other than the underline and the left bar is shown as a block.
      self->m_cursorShape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE
                                ? CursorShape::underline
                            : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::bar
                                                                               : CursorShape::block;
      break;
    case VTERM_PROP_MOUSE:
      self->m_mouseMode = value->number == VTERM_PROP_MOUSE_CLICK  ? MouseMode::click
                          : value->number == VTERM_PROP_MOUSE_DRAG ? MouseMode::drag
                          : value->number == VTERM_PROP_MOUSE_MOVE ? MouseMode::move
                                                                   : MouseMode::none;
      break;
    default:
      break;
  }
  self->m_damaged = true;
  return 1;
}

// Rings at once, in the middle of feed(), and once per bell, whereas damage is reported once at
// the end. The handler therefore must not destroy the screen.
int TerminalScreen::cbBell(void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  if (self->onBell) self->onBell();
  return 1;
}

int TerminalScreen::cbSetLineInfo(int row, const VTermLineInfo* info, const VTermLineInfo*,
                                  void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  if (row < 0 || row >= self->m_rows) return 1;
  Row& r = self->buffer()[size_t(row)];
  // Double height is tested first, because such lines are double width as well and would otherwise
  // lose their top or bottom half mark.
  r.size = info->doubleheight == 1   ? Line::Size::doubleTop
           : info->doubleheight == 2 ? Line::Size::doubleBottom
           : info->doublewidth       ? Line::Size::doubleWidth
                                     : Line::Size::normal;
  r.fresh = false;
  self->m_damaged = true;
  return 1;
}

void TerminalScreen::cbOutput(const char* bytes, size_t length, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  // Set while feed() writes the last byte of a cursor report request; feed() sends its own answer
  // right after.
  if (self->m_answeringReport) return;
  // The bytes belong to libvterm, so the receiver gets a copy it may keep after the call.
  if (self->onOutput) self->onOutput(QByteArray(bytes, qsizetype(length)));
}
