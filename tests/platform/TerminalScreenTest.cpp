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

// Screen contents after a sequence of writes: rows, scroll-back, cursor.
TEST(TerminalScreen, EditsScrollRegionsAndScreensKeepTheRightCells) {
  struct Case {
    const char* name;
    QByteArray input;
    QString screen;  // all lines, scroll-back first
    int scrollback = 0;
  };
  const Case cases[] = {
      {"insert and delete characters", "abcdef\r\x1b[2C\x1b[2@XY\x1b[4G\x1b[1P", "abXcdef\n\n", 0},
      {"erase to the end of the line", "abcdef\x1b[3D\x1b[K", "abc\n\n", 0},
      // A status line below a scrolling region stays; the lines from the top still go back.
      {"region from the top", "\x1b[3;1Hstatus\x1b[1;2r\x1b[1;1H1\r\n2\r\n3\r\n4",
       "1\n2\n3\n4\nstatus", 2},
      // A region lower down scrolls without feeding the scroll-back.
      {"region below the top", "top\x1b[2;3r\x1b[2;1Ha\r\nb\r\nc", "top\nb\nc", 0},
      {"insert and delete lines", "1\r\n2\r\n3\x1b[2;1H\x1b[L", "1\n\n2", 0},
      {"reverse index at the top", "1\r\n2\x1b[1;1H\x1bM", "\n1\n2", 0},
      // The alternate screen starts empty, keeps nothing, and gives the main screen back.
      {"alternate screen", "main\x1b[?1049hfull\r\n\r\n\r\nscreen\x1b[?1049l", "main\n\n", 0},
      // Overwriting half of a wide character blanks the other half.
      {"wide character overwritten", "\xe4\xb8\xad\xe6\x96\x87\x1b[2Gx", " x文\n\n", 0},
      // Also after a line inserted between side margins moved it into another row.
      {"wide character moved down", "\xe4\xb8\xad\x1b[?69h\x1b[1;5s\x1b[1;1H\x1b[L\x1b[2;2Hx",
       "\n x\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalScreen s(3, 10);
    s.feed(c.input);
    EXPECT_EQ(s.scrollbackCount(), c.scrollback);
    EXPECT_EQ(s.text({0, 0}, {9, s.lineCount() - 1}), c.screen);
  }
}

TEST(TerminalScreen, ErasingFillsWithTheBackgroundOnly) {
  TerminalScreen s(2, 6);
  s.feed("\x1b[1;4;41m\x1b[2K");
  const auto line = s.line(0);
  ASSERT_EQ(line.runs.size(), 1);
  EXPECT_EQ(line.runs[0].cells, 6);
  EXPECT_NE(line.runs[0].style.bg, TerminalScreen::defaultColor);
  EXPECT_EQ(line.runs[0].style.flags, 0);
}

TEST(TerminalScreen, ShrinkingPushesTheTopIntoTheScrollbackAndKeepsTheCursorsLine) {
  TerminalScreen s(4, 10);
  s.feed("1\r\n2\r\n3\r\n4");
  s.resize(2, 8);
  EXPECT_EQ(s.scrollbackCount(), 2);
  EXPECT_EQ(s.text({0, 0}, {9, 3}), "1\n2\n3\n4");
  EXPECT_EQ(s.cursor(), QPoint(1, 1));
  s.feed("x");
  EXPECT_EQ(s.text({0, 3}, {9, 3}), "4x");
  // Growing adds empty rows below; nothing comes back from the scroll-back.
  s.resize(4, 8);
  EXPECT_EQ(s.scrollbackCount(), 2);
  EXPECT_EQ(s.text({0, 2}, {9, 5}), "3\n4x\n\n");
}

namespace {

// A screen row as text, with "[8:…]" around concealed and "[5:…]" around blinking runs and
// "2w ", "2t " or "2b " before a double-width line or the top or bottom half of a double-height
// one.
QString describeRow(const TerminalScreen::Line& line) {
  using Style = TerminalScreen::Style;
  using Size = TerminalScreen::Line::Size;
  QString out = line.size == Size::doubleWidth    ? "2w "
                : line.size == Size::doubleTop    ? "2t "
                : line.size == Size::doubleBottom ? "2b "
                                                  : "";
  int offset = 0;
  for (const auto& run : line.runs) {
    const QString text = line.text.mid(offset, run.chars);
    offset += run.chars;
    QString marks;
    if (run.style.flags & Style::conceal) marks += "8";
    if (run.style.flags & Style::blink) marks += "5";
    out += marks.isEmpty() ? text : "[" + marks + ":" + text + "]";
  }
  while (out.endsWith(u' ')) out.chop(1);
  return out;
}

}  // namespace

// Where libvterm's state layer alone behaves otherwise, the screen does what xterm does: the
// rows, the cursor and what went back to the program after each sequence.
TEST(TerminalScreen, BehavesAsXtermWhereLibvtermDoesNot) {
  struct Case {
    const char* name;
    QByteArray input;
    QString rows;
    QPoint cursor;
    QByteArray reply = {};
  };
  const Case cases[] = {
      {"concealed until SGR 28", "\x1b[8mab\x1b[28mc", "[8:ab]c\n\n\n", {3, 0}},
      {"colour 8 and 8;8;8 conceal nothing",
       "\x1b[38;5;8ma\x1b[48;2;8;8;8mb\x1b[38:5:8mc",
       "abc\n\n\n",
       {3, 0}},
      {"a reset ends concealing", "\x1b[8ma\x1b[mb\x1b[8;0mc", "[8:a]bc\n\n\n", {3, 0}},
      {"blinking until SGR 25", "\x1b[5mab\x1b[25mc", "[5:ab]c\n\n\n", {3, 0}},
      {"DECRC restores the line-drawing set",
       "\x1b(0\x1b\x37\x1b(Bq\x1b\x38qq",
       "\u2500\u2500\n\n\n",
       {2, 0}},
      {"DECRC restores the shift into GL",
       "\x1b)0\x0e\x1b\x37\x0fq\x1b\x38q",
       "\u2500\n\n\n",
       {1, 0}},
      {"CAN cancels a sequence", "\x1b[8\x18" "mab", "mab\n\n\n", {3, 0}},
      {"ESC inside a sequence starts another", "\x1b[5\x1b[8mab", "[8:ab]\n\n\n", {2, 0}},
      {"a shift inside a sequence acts at once",
       "\x1b)0\x1b[\x0em\x1b\x37\x0f\x1b\x38q",
       "\u2500\n\n\n",
       {1, 0}},
      {"DECRC restores concealing", "\x1b[8m\x1b\x37\x1b[0m\x1b\x38x", "[8:x]\n\n\n", {1, 0}},
      {"mode 1049 saves the sets with the cursor",
       "\x1b(0\x1b[?1049h\x1b(B\x1b[?1049lq",
       "\u2500\n\n\n",
       {1, 0}},
      {"a hard reset forgets the sets", "\x1b(0\x1b\x37\x1b\x63\x1b\x38q", "q\n\n\n", {1, 0}},
      {"cursor report relative to the region under origin mode",
       "\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n",
       "\n\n\n",
       {2, 2},
       "\x1b[2;3R"},
      {"cursor report from the top without origin mode",
       "\x1b[2;4r\x1b[3;3H\x1b[6n",
       "\n\n\n",
       {2, 2},
       "\x1b[3;3R"},
      {"cursor report relative to the side margins under origin mode",
       "\x1b[?69h\x1b[2;4r\x1b[3;8s\x1b[?6h\x1b[2;3H\x1b[6n",
       "\n\n\n",
       {4, 2},
       "\x1b[2;3R"},
      {"DEC cursor report under origin mode",
       "\x1b[2;4r\x1b[?6h\x1b[1;5H\x1b[?6n",
       "\n\n\n",
       {4, 1},
       "\x1b[?1;5R"},
      {"insert line moves to the left margin", "ab\r\ncd\x1b[1;5H\x1b[L", "\nab\ncd\n", {0, 0}},
      {"delete line moves to the left margin", "ab\r\ncd\x1b[1;5H\x1b[M", "cd\n\n\n", {0, 0}},
      {"delete line moves to the left side margin",
       "ab\x1b[?69h\x1b[2;6s\x1b[1;4H\x1b[M",
       "a\n\n\n",
       {1, 0}},
      {"insert line outside the region leaves the cursor",
       "\x1b[1;2r\x1b[4;5H\x1b[L",
       "\n\n\n",
       {4, 3}},
      // After the switch the whole screen scrolls again: the region is reset.
      {"DECCOLM clears, resets the region and homes",
       "ab\x1b[2;3r\x1b[2;5H\x1b[?3hx\x1b[4;1Hy\n",
       "\n\ny\n",
       {1, 3}},
      {"DECCOLM resets the side margins",
       "\x1b[?69h\x1b[3;6s\x1b[?3habcdefgh\x1b[1;1H\x1b[L",
       "\nabcdefgh\n\n",
       {0, 0}},
      {"DECCOLM reset alike", "ab\r\ncd\x1b[?3l", "\n\n\n", {0, 0}},
      {"double-width line", "\x1b#6ab", "2w ab\n\n\n", {2, 0}},
      {"double-height halves", "\x1b#3ab\r\n\x1b#4ab", "2t ab\n2b ab\n\n", {2, 1}},
      {"single-width again", "\x1b#6\x1b#5a", "a\n\n\n", {1, 0}},
      // The line scrolled in below a double-width one holds a full row.
      {"rows scrolled in are normal", "\x1b[4;1H\x1b#6a\r\nbcdefghi", "\n\n2w a\nbcdefghi", {8, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalScreen s(4, 12);
    QByteArray reply;
    s.onOutput = [&](const QByteArray& bytes) { reply += bytes; };
    s.feed(c.input);
    QStringList rows;
    for (int r = 0; r < s.rows(); ++r) rows.append(describeRow(s.line(s.scrollbackCount() + r)));
    EXPECT_EQ(rows.join(u'\n'), c.rows);
    EXPECT_EQ(s.cursor(), c.cursor);
    EXPECT_EQ(reply, c.reply);
    EXPECT_EQ(s.columns(), 12);
  }
}

// Sequences split anywhere between writes are seen all the same.
TEST(TerminalScreen, SequencesSplitBetweenWritesStillCount) {
  const QByteArray input =
      "\x1b[8mab\x1b]0;t\x1b\\\x1b(0\x1b\x37\x1b(B\x1b\x38q\x1b[2;4r\x1b[?6h\x1b[6n";
  for (int cut = 1; cut < input.size(); ++cut) {
    SCOPED_TRACE(cut);
    TerminalScreen s(4, 12);
    QByteArray reply;
    s.onOutput = [&](const QByteArray& bytes) { reply += bytes; };
    s.feed(input.left(cut));
    s.feed(input.mid(cut));
    EXPECT_EQ(describeRow(s.line(0)), "[8:ab\u2500]");
    EXPECT_EQ(reply, "\x1b[1;1R");
  }
}
