#include <gtest/gtest.h>

#include "platform/TerminalScreen.h"
#include "tests/support/TestSupport.h"

namespace {

// "text|cells:style" per run, so a failure shows the whole line.
QString describe(const TerminalScreen::Line& line) {
  QStringList parts;
  int offset = 0;
  for (const auto& run : line.runs) {
    QString p = line.text.mid(offset, run.chars) + "|" + QString::number(run.cells);
    if (run.single) p += "!";
    if (run.style.fg != TerminalScreen::defaultColor)
      p += QStringLiteral(" fg%1").arg(run.style.fg & 0xFFFFFF, 6, 16, QChar(u'0'));
    if (run.style.bg != TerminalScreen::defaultColor)
      p += QStringLiteral(" bg%1").arg(run.style.bg & 0xFFFFFF, 6, 16, QChar(u'0'));
    if (run.style.flags & TerminalScreen::Style::bold) p += " b";
    parts.append(p);
    offset += run.chars;
  }
  return parts.join(", ");
}

}  // namespace

TEST(TerminalScreen, KeepsTextAndStylesInRuns) {
  TerminalScreen s(4, 20);
  s.feed(
      "ab\x1b[1;38;2;255;0;16mCD\x1b[0m\xe4\xb8\xad"
      "e\x1b[48;5;21m \x1b[0m\r\n");
  EXPECT_EQ(describe(s.line(0)).toStdString(), "ab|2, CD|2 fgff0010 b, 中|2!, e|1,  |1 bg0000ff");
  EXPECT_EQ(s.text({0, 0}, {19, 0}), "abCD中e");
  EXPECT_EQ(s.text({3, 0}, {6, 0}), "D中e");
  EXPECT_EQ(s.cursor(), QPoint(0, 1));
}

TEST(TerminalScreen, LinesLeavingTheTopGoToTheScrollbackUpToItsLimit) {
  TerminalScreen s(2, 10, 3);
  for (int i = 0; i < 6; ++i) s.feed(QByteArray("z") + QByteArray::number(i) + "\r\n");
  // Six lines and the empty cursor line: five left the two-row screen, three are kept.
  EXPECT_EQ(s.scrollbackCount(), 3);
  EXPECT_EQ(s.droppedLines(), 2);
  EXPECT_EQ(s.text({0, 0}, {9, 4}), "z2\nz3\nz4\nz5\n");
  EXPECT_EQ(s.line(0).runs.size(), 1);  // trailing blanks are not stored
}

TEST(TerminalScreen, ControlKeysAndPastesBecomeTheExpectedBytes) {
  TerminalScreen s(4, 20);
  QByteArray out;
  s.onOutput = [&](const QByteArray& b) { out += b; };
  const auto bytes = [&](const std::function<void()>& f) {
    out.clear();
    f();
    return out;
  };
  EXPECT_EQ(bytes([&] { s.sendChar('c', false, false, true); }), "\x03");
  EXPECT_EQ(bytes([&] { s.sendChar('j', false, false, true); }), "\n");
  EXPECT_EQ(bytes([&] { s.sendChar('d', false, true, true); }), "\x1b\x04");
  EXPECT_EQ(bytes([&] { s.sendText("x", true); }), "\x1bx");
  EXPECT_EQ(bytes([&] { s.sendText("ö"); }), "\xc3\xb6");
  EXPECT_EQ(bytes([&] { s.sendKey(TerminalScreen::backspace, false, false, false); }), "\x7f");
  EXPECT_EQ(bytes([&] { s.sendKey(TerminalScreen::enter, false, false, false); }), "\r");
  EXPECT_EQ(bytes([&] { s.sendKey(TerminalScreen::up, false, false, false); }), "\x1b[A");
  // Without mode 2004 a paste is typed as it is, line breaks included, controls dropped.
  EXPECT_EQ(bytes([&] { s.paste("a\x1b[201~\tb\x07\nc\u0085"); }), "a[201~\tb\nc");
  s.feed("\x1b[?2004h");
  EXPECT_EQ(bytes([&] { s.paste("a\nb"); }), "\x1b[200~a\nb\x1b[201~");
}

TEST(TerminalScreen, ReportsBellsTitleAndTheAlternateScreen) {
  TerminalScreen s(4, 20);
  int bells = 0;
  int damages = 0;
  s.onBell = [&] { ++bells; };
  s.onDamage = [&] { ++damages; };
  s.feed("\x07\x1b]2;Titel\x07\x1b[?1049h");
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(s.title(), "Titel");
  EXPECT_TRUE(s.altScreen());
  s.feed("x");
  EXPECT_EQ(damages, 2);  // once per feed
}
