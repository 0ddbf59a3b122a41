/*
 * Holds the callback scanner WikiLinkScan::forEachLink to the results of WikiLinks::links. Both
 * helpers turn their links into the same kind of strings, so one list comparison covers count,
 * order, ranges and targets. The last test checks that the callback can end the scan.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/notes/WikiLinkScan.h"
#include "core/notes/WikiLinks.h"

namespace {

QStringList scanned(const QString& line) {
  QStringList out;
  WikiLinkScan::forEachLink(line, [&](TextRange range, QStringView target) {
    // For "x [[A]]" this gives "2+5:A". The target is joined on after arg() has run, so a percent
    // sign in it is not taken for a place marker.
    out.append(QStringLiteral("%1+%2:").arg(range.location).arg(range.length) + target.toString());
    return true;
  });
  return out;
}

QStringList parsed(const QString& line) {
  QStringList out;
  for (const WikiLinks::Link& link : WikiLinks::links(line))
    out.append(QStringLiteral("%1+%2:").arg(link.range.location).arg(link.range.length) +
               link.target);
  return out;
}

}  // namespace

// The hand-made scan stands in for the link expression: the same links, ranges and
// targets, for the cases that trip a hand-made parser and for random lines of the
// characters that matter.
TEST(WikiLinkScan, FindsWhatTheLinkParserFinds) {
  const QStringList lines{
      "[[A]]",
      "x [[A]] und [[B|b]] und [[C#Kopf|c]] und [[D#Kopf]]",
      "![[Bild]] [[A]]",
      "![[[A]]",
      "[[[A]]",
      "[[a [[b]]",
      "[[A|]]",
      "[[A|]] [[B]]",
      "[[|x]] [[#Kopf]] [[ ]] [[\t]]",
      "[[ A \u3000]]",
      "[[A#x|y|z]]",
      "[[A#x#y]]",
      "[[A]",
      "[[A]]]]",
      "[[𝄞]] [[設定|設]]",
  };
  for (const QString& line : lines) EXPECT_EQ(scanned(line), parsed(line)) << line.toStdString();

  // Brackets are four of the twelve characters, which makes links likely even in lines of at most
  // 15. The fixed seed repeats the same lines on each run.
  const QString alphabet = QStringLiteral("[[]]|#!a b\t\u3000");
  std::mt19937 rng(11);
  for (int round = 0; round < 20000; ++round) {
    QString line;
    const int length = int(rng() % 16);
    for (int i = 0; i < length; ++i) line += alphabet[int(rng() % alphabet.size())];
    ASSERT_EQ(scanned(line), parsed(line)) << line.toStdString();
  }
}

TEST(WikiLinkScan, StopsWhenAsked) {
  int calls = 0;
  WikiLinkScan::forEachLink(u"[[A]] [[B]] [[C]]", [&](TextRange, QStringView) {
    ++calls;
    // The second call returns false, as 2 < 2 fails, so [[C]] must not be reported.
    return calls < 2;
  });
  EXPECT_EQ(calls, 2);
}
