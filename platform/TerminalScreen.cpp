#include "platform/TerminalScreen.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr uint32_t kWideContinuation = 0xFFFFFFFF;

VTermScreenCallbacks callbacksFor() {
  VTermScreenCallbacks cb{};
  return cb;
}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns, int scrollbackLimit)
    : m_rows(std::max(1, rows)), m_columns(std::max(1, columns)), m_limit(scrollbackLimit) {
  m_vt = vterm_new(m_rows, m_columns);
  vterm_set_utf8(m_vt, 1);
  vterm_output_set_callback(m_vt, &TerminalScreen::cbOutput, this);
  m_screen = vterm_obtain_screen(m_vt);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb = callbacksFor();
    cb.damage = &TerminalScreen::cbDamage;
    cb.movecursor = &TerminalScreen::cbMoveCursor;
    cb.settermprop = &TerminalScreen::cbTermProp;
    cb.bell = &TerminalScreen::cbBell;
    cb.sb_pushline = &TerminalScreen::cbPushLine;
    return cb;
  }();
  vterm_screen_set_callbacks(m_screen, &callbacks, this);
  vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
  vterm_screen_enable_altscreen(m_screen, 1);
  vterm_screen_reset(m_screen, 1);
}

TerminalScreen::~TerminalScreen() { vterm_free(m_vt); }

void TerminalScreen::feed(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  vterm_input_write(m_vt, bytes.constData(), size_t(bytes.size()));
  vterm_screen_flush_damage(m_screen);
  if (m_damaged) {
    m_damaged = false;
    if (onDamage) onDamage();
  }
}

void TerminalScreen::resize(int rows, int columns) {
  rows = std::max(1, rows);
  columns = std::max(1, columns);
  if (rows == m_rows && columns == m_columns) return;
  m_rows = rows;
  m_columns = columns;
  vterm_set_size(m_vt, rows, columns);
  vterm_screen_flush_damage(m_screen);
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

void TerminalScreen::sendText(const QString& text, bool alt) {
  for (const char32_t c : text.toUcs4())
    vterm_keyboard_unichar(m_vt, c, alt ? VTERM_MOD_ALT : VTERM_MOD_NONE);
}

void TerminalScreen::sendChar(char32_t c, bool shift, bool alt, bool ctrl) {
  // The classic control characters (^C, ^D, ^J, ^[ …) as every shell expects them; libvterm
  // would send some of them as CSI u sequences that few programs read.
  if (ctrl) {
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
      if (key >= function1 && key < function1 + 12)
        k = VTermKey(VTERM_KEY_FUNCTION(key - function1 + 1));
  }
  if (k != VTERM_KEY_NONE) vterm_keyboard_key(m_vt, k, modifiers(shift, alt, ctrl));
}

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

void TerminalScreen::paste(const QString& text) {
  vterm_keyboard_start_paste(m_vt);
  if (onOutput) onOutput(withoutControls(text).toUtf8());
  vterm_keyboard_end_paste(m_vt);
}

void TerminalScreen::mouseMove(int row, int column, bool shift, bool alt, bool ctrl) {
  vterm_mouse_move(m_vt, row, column, modifiers(shift, alt, ctrl));
}

void TerminalScreen::mouseButton(int button, bool pressed, bool shift, bool alt, bool ctrl) {
  vterm_mouse_button(m_vt, button, pressed, modifiers(shift, alt, ctrl));
}

TerminalScreen::Style TerminalScreen::styleOf(const VTermScreenCell& cell) const {
  Style s;
  const auto rgb = [this](VTermColor c) {
    vterm_screen_convert_color_to_rgb(m_screen, &c);
    return 0xFF000000u | (quint32(c.rgb.red) << 16) | (quint32(c.rgb.green) << 8) | c.rgb.blue;
  };
  if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) s.fg = rgb(cell.fg);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) s.bg = rgb(cell.bg);
  if (cell.attrs.bold) s.flags |= Style::bold;
  if (cell.attrs.italic) s.flags |= Style::italic;
  if (cell.attrs.underline) s.flags |= Style::underline;
  if (cell.attrs.strike) s.flags |= Style::strike;
  if (cell.attrs.reverse) s.flags |= Style::reverse;
  return s;
}

TerminalScreen::Line TerminalScreen::fromCells(const VTermScreenCell* cells, int count) const {
  Line line;
  // Trailing blank cells of the default look are not stored.
  while (count > 0 && (cells[count - 1].chars[0] == 0 || cells[count - 1].chars[0] == ' ') &&
         VTERM_COLOR_IS_DEFAULT_BG(&cells[count - 1].bg) && !cells[count - 1].attrs.reverse)
    --count;
  line.text.reserve(count);
  for (int x = 0; x < count; ++x) {
    const VTermScreenCell& cell = cells[x];
    if (cell.chars[0] == kWideContinuation) continue;
    const Style style = styleOf(cell);
    const int before = int(line.text.size());
    if (cell.chars[0] == 0) {
      line.text.append(u' ');
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
        line.text.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&cell.chars[i]), 1));
    }
    const int chars = int(line.text.size()) - before;
    const int width = std::max(1, int(cell.width));
    if (chars == 1 && width == 1) {
      if (!line.runs.isEmpty() && !line.runs.back().single && line.runs.back().style == style &&
          line.runs.back().cells < 0xFFFF) {
        ++line.runs.back().cells;
        ++line.runs.back().chars;
      } else {
        line.runs.append({1, 1, false, style});
      }
    } else {
      line.runs.append({quint16(width), quint16(chars), true, style});
    }
  }
  return line;
}

TerminalScreen::Line TerminalScreen::line(int index) const {
  if (index < 0) return {};
  if (index < scrollbackCount()) return m_scrollback[size_t(index)];
  const int row = index - scrollbackCount();
  if (row >= m_rows) return {};
  std::vector<VTermScreenCell> cells(static_cast<size_t>(m_columns));
  for (int x = 0; x < m_columns; ++x) vterm_screen_get_cell(m_screen, {row, x}, &cells[size_t(x)]);
  return fromCells(cells.data(), m_columns);
}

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
        if (cell + run.cells - 1 >= first && cell <= last) out += l.text.mid(offset, run.chars);
      } else {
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

int TerminalScreen::cbDamage(VTermRect, void* user) {
  static_cast<TerminalScreen*>(user)->m_damaged = true;
  return 1;
}

int TerminalScreen::cbMoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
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
      self->m_altScreen = value->boolean;
      break;
    case VTERM_PROP_TITLE:
      self->m_title = QString::fromUtf8(value->string);
      break;
    case VTERM_PROP_CURSORSHAPE:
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

int TerminalScreen::cbBell(void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  if (self->onBell) self->onBell();
  return 1;
}

int TerminalScreen::cbPushLine(int cols, const VTermScreenCell* cells, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  if (self->m_limit <= 0) return 1;
  self->m_scrollback.push_back(self->fromCells(cells, cols));
  while (int(self->m_scrollback.size()) > self->m_limit) {
    self->m_scrollback.pop_front();
    ++self->m_dropped;
  }
  self->m_damaged = true;
  return 1;
}

void TerminalScreen::cbOutput(const char* bytes, size_t length, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  if (self->onOutput) self->onOutput(QByteArray(bytes, qsizetype(length)));
}
