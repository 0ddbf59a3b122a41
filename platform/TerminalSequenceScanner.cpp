/*
 * Walks output bytes through a state machine and stops at each byte that completes an escape
 * sequence, a CSI or a shift control. The state, the half-built sequence and the open-parameter
 * flag outlive a call, so a sequence split between two writes is completed by the second. Writes
 * must therefore arrive in order, and after a hit the scan has to resume one past the returned
 * index, or that byte would be read twice.
 */
#include "platform/TerminalSequenceScanner.h"

namespace {

constexpr char kEsc = 0x1b;
constexpr char kShiftOut = 0x0e;
constexpr char kShiftIn = 0x0f;
constexpr int kMaxArgs = 16;  // as many as libvterm keeps

bool cancels(char c) { return c == 0x18 || c == 0x1a; }  // CAN, SUB

}  // namespace

void TerminalSequenceScanner::startEscape() {
  m_state = State::escape;
  m_building = Sequence{};
  m_building.kind = Sequence::escape;
}

// Built apart from the pending sequence, whose state stays untouched: ESC [ 3 SO 1 m yields the SO
// first, then a CSI with parameter 31.
TerminalSequenceScanner::Sequence TerminalSequenceScanner::shiftControl(char c) {
  Sequence control;
  control.final = c;
  return control;
}

const TerminalSequenceScanner::Sequence& TerminalSequenceScanner::finish(char final) {
  m_state = State::ground;
  m_building.final = final;
  return m_building;
}

// Both lists grow together, so an index into one is valid in the other.
void TerminalSequenceScanner::appendArg(long value) {
  if (m_building.args.size() >= kMaxArgs) return;
  m_building.args.append(value);
  m_building.more.append(false);
}

qsizetype TerminalSequenceScanner::next(const char* data, qsizetype size, qsizetype from,
                                        Sequence& out) {
  for (qsizetype i = from; i < size; ++i) {
    const char c = data[i];
    if (m_state == State::escape || m_state == State::csi) {
      // These controls act alike inside an escape and a control sequence.
      if (cancels(c)) {
        m_state = State::ground;
        continue;
      }
      if (c == kEsc) {
        startEscape();
        continue;
      }
      if (c == kShiftOut || c == kShiftIn) {
        // Executed in the middle of a sequence, as libvterm does.
        out = shiftControl(c);
        return i;
      }
    }
    switch (m_state) {
      // `c` is stale once this loop has moved `i`, hence the reads of `data[i]` below.
      case State::ground:
        // Text is most of the output: skip it in a tight loop.
        while (i < size && data[i] != kEsc && data[i] != kShiftOut && data[i] != kShiftIn) ++i;
        if (i == size) return -1;
        if (data[i] == kEsc) {
          startEscape();
          break;
        }
        out = shiftControl(data[i]);
        return i;
      case State::escape:
        if (c >= 0x20 && c <= 0x2f) {
          if (!m_building.intermediate) m_building.intermediate = c;
        } else if (c >= 0x30 && c <= 0x7e) {
          if (!m_building.intermediate && c == '[') {
            m_state = State::csi;
            m_building = Sequence{};
            m_building.kind = Sequence::csi;
            m_argStarted = false;
          } else if (!m_building.intermediate &&
                     (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')) {
            m_state = State::string;
          } else {
            out = finish(c);
            return i;
          }
        }
        break;
      case State::csi:
        if (c >= '0' && c <= '9') {
          if (!m_argStarted) {
            appendArg(0);
            m_argStarted = true;
          }
          long& value = m_building.args.back();
          // The bound stops growth at nine digits, at most 999999999, which fits a 32-bit long.
          if (value < 100000000) value = value * 10 + (c - '0');
        } else if (c == ';' || c == ':') {
          // An empty place still counts: "5;;7" gives 5, missing, 7, and a bare CSI m gives one
          // missing parameter.
          if (!m_argStarted) appendArg(missing);
          if (!m_building.more.isEmpty()) m_building.more.back() = c == ':';
          m_argStarted = false;
        } else if (c >= 0x3c && c <= 0x3f) {
          // A marker counts only ahead of the first parameter; later ones are ignored.
          if (m_building.args.isEmpty() && !m_argStarted && !m_building.leader)
            m_building.leader = c;
        } else if (c >= 0x20 && c <= 0x2f) {
          if (!m_building.intermediate) m_building.intermediate = c;
        } else if (c >= 0x40 && c <= 0x7e) {
          if (!m_argStarted) appendArg(missing);
          out = finish(c);
          return i;
        }
        break;
      case State::string:
        if (c == 0x07 || cancels(c))
          m_state = State::ground;
        else if (c == kEsc)
          m_state = State::stringEscape;
        break;
      case State::stringEscape:
        if (c == '\\') {
          m_state = State::ground;
        } else {
          // Any other escape ends the string and starts a sequence of its own.
          startEscape();
          // Steps back so the loop reads this byte again in the escape state: after an unfinished
          // string, ESC [ still opens a CSI. At index 0 this passes through -1, which the signed
          // type allows.
          --i;
        }
        break;
    }
  }
  return -1;
}
