/*
 * Checks the line diff and the side-by-side rows built from it. Small cases compare the steps,
 * rendered as short strings, with hand-written results, while random inputs are compared with a
 * slow table diff kept here as a second opinion. Further tests pin what happens at and just above
 * 4000 lines a side, where the diff stops comparing. The row tests feed on the same steps and
 * check how removed and added lines are paired and numbered.
 */
#include "core/notes/LineDiff.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <vector>

#include "core/text/Text.h"

using LineDiff::Op;
using Row = LineDiff::SideBySideRow;
using Kind = LineDiff::SideBySideRow::Kind;

namespace {

// Writes each step as its sign, its text and a closing bar, so a kept A and a removed B give
// "=A|-B|". An empty line still shows, as a bare sign such as "+|".
QString render(const QList<Op>& ops) {
  QString s;
  for (const Op& op : ops) {
    s += op.kind == Op::Kind::same ? u'=' : op.kind == Op::Kind::removed ? u'-' : u'+';
    s += op.text;
    s += u'|';
  }
  return s;
}

// The plain quadratic table, written out the long way, as the oracle for the bit-parallel
// version: same head and tail trimming, same tie rule.
QList<Op> referenceDiff(const QStringList& a0, const QStringList& b0) {
  QList<Op> head, mid, tail;
  QStringList a = a0, b = b0;
  // The head is trimmed before the tail, so a line that could match at either end counts as head:
  // x against x, x gives "=x|+x|", not "+x|=x|".
  while (!a.isEmpty() && !b.isEmpty() && Text::equalCanonical(a.first(), b.first())) {
    // The old side's text is kept. It matters when two lines are canonically equal but spelled
    // with different code points.
    head.append(Op::same(a.takeFirst()));
    b.removeFirst();
  }
  while (!a.isEmpty() && !b.isEmpty() && Text::equalCanonical(a.last(), b.last())) {
    tail.prepend(Op::same(a.takeLast()));
    b.removeLast();
  }
  const int m = int(a.size()), n = int(b.size());
  // L[x][y] is the length of the longest common subsequence of a from x on and b from y on. The
  // extra row and column stay 0 as the base, and filling from the end has the needed neighbours
  // ready.
  std::vector<std::vector<int>> L(size_t(m + 1), std::vector<int>(size_t(n + 1), 0));
  for (int x = m - 1; x >= 0; --x)
    for (int y = n - 1; y >= 0; --y)
      L[x][y] = Text::equalCanonical(a[x], b[y]) ? L[x + 1][y + 1] + 1
                                                 : std::max(L[x + 1][y], L[x][y + 1]);
  int x = 0, y = 0;
  // For A, B against B, A the first cells differ and both neighbours hold 1. The tie removes A,
  // then B is kept and A added: "-A|=B|+A|".
  while (x < m && y < n) {
    if (Text::equalCanonical(a[x], b[y])) {
      mid.append(Op::same(a[x++]));
      ++y;
    } else if (L[x + 1][y] < L[x][y + 1]) {
      mid.append(Op::added(b[y++]));
    } else {
      mid.append(Op::removed(a[x++]));
    }
  }
  while (x < m) mid.append(Op::removed(a[x++]));
  while (y < n) mid.append(Op::added(b[y++]));
  return head + mid + tail;
}

// The lines are all distinct, so a line can only match the one with the same prefix and number.
QStringList numbered(int count, const QString& prefix = "line ") {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines.append(prefix + QString::number(i));
  return lines;
}

}  // namespace

TEST(LineDiff, StepsOfSmallCases) {
  struct Case {
    QString oldText, newText, expected;
  };
  // An empty text counts as one empty line, hence the "-|" when "" becomes "x". A final line feed
  // likewise adds an empty last line.
  const Case cases[] = {
      {"A\nB\nC", "A\nB\nC", "=A|=B|=C|"},
      {"", "x", "-|+x|"},
      {"A\nB", "A\nB\n", "=A|=B|+|"},
      {"A\nB", "B\nA", "-A|=B|+A|"},
      {"A\nB\nC", "A\nX\nY\nC", "=A|-B|+X|+Y|=C|"},
      {"A\nB\nC\nD", "A\nC\nD\nE", "=A|-B|=C|=D|+E|"},
      {"a\r\nb", "a\nb", "-a\r|+a|=b|"},
      // Precomposed "é" against "e" + combining acute: one line, kept.
      {QString::fromUtf8("caf\u00e9\nx"), QString::fromUtf8("cafe\u0301\ny"),
       QString::fromUtf8("=caf\u00e9|-x|+y|")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render(LineDiff::diff(c.oldText, c.newText)), c.expected)
        << c.oldText.toStdString() << " -> " << c.newText.toStdString();
}

TEST(LineDiff, AgreesWithThePlainTableOnRandomEdits) {
  // The fixed seed makes a failing round repeatable.
  QRandomGenerator rng(20250301);
  for (int round = 0; round < 400; ++round) {
    // A small alphabet makes many equal lines and many ties; long sides cross word borders.
    const int alphabet = 2 + int(rng.bounded(6));
    const int maxLen = round % 4 == 0 ? 200 : 24;
    auto randomLines = [&] {
      QStringList lines;
      // The upper bound of bounded() is exclusive, so lengths run from 0 to maxLen and empty lists
      // occur too.
      const int len = int(rng.bounded(maxLen + 1));
      for (int i = 0; i < len; ++i) lines.append(QString(QChar(u'a' + rng.bounded(alphabet))));
      return lines;
    };
    const QStringList a = randomLines(), b = randomLines();
    ASSERT_EQ(render(LineDiff::diff(a, b)), render(referenceDiff(a, b)))
        << a.join(',').toStdString() << " / " << b.join(',').toStdString();
  }
}

TEST(LineDiff, CapsLongSidesWithoutComparing) {
  QStringList oldLines = numbered(4001);
  QStringList newLines = oldLines;
  newLines[2000] = "changed";

  const QList<Op> ops = LineDiff::diff(oldLines, newLines);
  ASSERT_EQ(ops.size(), 8002);
  EXPECT_EQ(ops[0], Op::removed("line 0"));
  EXPECT_EQ(ops[4000], Op::removed("line 4000"));
  EXPECT_EQ(ops[4001], Op::added("line 0"));
  EXPECT_EQ(ops[6001], Op::added("changed"));

  const QList<Row> rows = LineDiff::sideBySide(ops);
  ASSERT_EQ(rows.size(), 4001);
  // Rows pair by position without looking at the text, so even equal lines come out as changed
  // here.
  EXPECT_EQ(rows[0], (Row{"line 0", "line 0", 1, 1, Kind::changed}));
  EXPECT_EQ(rows[4000], (Row{"line 4000", "line 4000", 4001, 4001, Kind::changed}));

  // The empty string is one empty line, so the count is 4001 removals plus 1 addition.
  const QList<Op> againstEmpty = LineDiff::diff(oldLines.join('\n'), QString());
  ASSERT_EQ(againstEmpty.size(), 4002);
  EXPECT_EQ(againstEmpty.last(), Op::added(""));
}

TEST(LineDiff, DiffsSidesOfExactlyTheCap) {
  QStringList oldLines = numbered(4000);
  QStringList newLines = oldLines;
  newLines[10] = "changed";
  newLines.removeAt(3000);

  const QList<Op> ops = LineDiff::diff(oldLines, newLines);
  ASSERT_EQ(ops.size(), 4001);
  EXPECT_EQ(ops[10], Op::removed("line 10"));
  EXPECT_EQ(ops[11], Op::added("changed"));
  EXPECT_EQ(ops[3001], Op::removed("line 3000"));
}

TEST(LineDiff, DisjointMiddleOfFullSize) {
  // Nothing in common: every cell of the table is a tie, so removals come first.
  const QStringList a = numbered(4000, "a"), b = numbered(4000, "b");
  const QList<Op> ops = LineDiff::diff(a, b);
  ASSERT_EQ(ops.size(), 8000);
  EXPECT_EQ(ops[3999], Op::removed("a3999"));
  EXPECT_EQ(ops[4000], Op::added("b0"));
}

TEST(LineDiff, RowsNumberAndPairTheLines) {
  // A row holds the old text, new text, old number, new number and kind. Numbers start at 1 and
  // count each side separately; a missing side has neither text nor number.
  EXPECT_EQ(LineDiff::sideBySide("A\nB", "B\nA"),
            (QList<Row>{{"A", std::nullopt, 1, std::nullopt, Kind::removed},
                        {"B", "B", 2, 1, Kind::same},
                        {std::nullopt, "A", std::nullopt, 2, Kind::added}}));
  EXPECT_EQ(LineDiff::sideBySide("", "x"), (QList<Row>{{"", "x", 1, 1, Kind::changed}}));
  EXPECT_EQ(LineDiff::sideBySide("A\nB\nC", "A\nX\nY\nC"),
            (QList<Row>{{"A", "A", 1, 1, Kind::same},
                        {"B", "X", 2, 2, Kind::changed},
                        {std::nullopt, "Y", std::nullopt, 3, Kind::added},
                        {"C", "C", 3, 4, Kind::same}}));
  // Pairing is by position within a run, whatever order the steps came in.
  const QList<Op> interleaved = {Op::added("n1"), Op::removed("o1"), Op::removed("o2"),
                                 Op::added("n2"), Op::removed("o3"), Op::same("k")};
  EXPECT_EQ(LineDiff::sideBySide(interleaved),
            (QList<Row>{{"o1", "n1", 1, 1, Kind::changed},
                        {"o2", "n2", 2, 2, Kind::changed},
                        {"o3", std::nullopt, 3, std::nullopt, Kind::removed},
                        {"k", "k", 4, 3, Kind::same}}));
}
