#pragma once

#include <QVarLengthArray>
#include <QtGlobal>

// Follows a program's output far enough to find where each escape sequence,
// control sequence (CSI) and shift control ends, across writes, and what it
// says. The screen uses it to act on the few sequences libvterm's state layer
// leaves undone, just before or after libvterm sees their final byte. Strings
// (OSC, DCS, APC, PM, SOS) are skipped whole; text is not looked at.
class TerminalSequenceScanner {
 public:
  static constexpr long missing = -1;
  struct Sequence {
    enum Kind : quint8 { control, escape, csi };
    Kind kind = control;
    char leader = 0;                 // a CSI's private marker: '?', '>', '<' or '='
    char intermediate = 0;           // the first intermediate byte ('(' of ESC ( 0, '!' of CSI ! p)
    char final = 0;                  // the final byte, or the shift control itself (SO, SI)
    QVarLengthArray<long, 16> args;  // a CSI's parameters, `missing` where left out
    QVarLengthArray<bool, 16> more;  // the parameter is followed by ':' (a sub-parameter)
    // The parameter at `i`, or `fallback` when it is missing or absent.
    long arg(int i, long fallback) const {
      return i < args.size() && args[i] != missing ? args[i] : fallback;
    }
  };

  // Scans from `from` and returns the index of the final byte of the next
  // sequence that ends in the data, filled into `out`; -1 when none ends before
  // the data's end (the scan then continues with the next call's data).
  qsizetype next(const char* data, qsizetype size, qsizetype from, Sequence& out);

 private:
  enum class State : quint8 { ground, escape, csi, string, stringEscape };

  void startEscape();
  // SO or SI, run wherever it comes, even inside a sequence.
  static Sequence shiftControl(char c);
  // The sequence being built, ended by its final byte.
  const Sequence& finish(char final);
  // A new parameter, while fewer than libvterm keeps are there.
  void appendArg(long value);
  State m_state = State::ground;
  Sequence m_building;
  bool m_argStarted = false;
};
