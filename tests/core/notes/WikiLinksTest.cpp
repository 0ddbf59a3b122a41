#include "core/notes/WikiLinks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A compact form of a link: "target|alias@location+length", alias part left out without one.
QStringList describe(const QList<WikiLinks::Link>& links) {
  QStringList result;
  for (const WikiLinks::Link& link : links) {
    QString d = link.target;
    if (link.alias) d += u'|' + *link.alias;
    d += QStringLiteral("@%1+%2").arg(link.range.location).arg(link.range.length);
    result << d;
  }
  return result;
}

QStringList describe(const QList<WikiLinks::Tag>& tags) {
  QStringList result;
  for (const WikiLinks::Tag& tag : tags) {
    result
        << QStringLiteral("%1@%2+%3").arg(tag.name).arg(tag.range.location).arg(tag.range.length);
  }
  return result;
}

TEST(WikiLinksTest, FindsLinks) {
  struct Case {
    QString text;
    QStringList links;
  };
  const Case cases[] = {
      {QStringLiteral("see [[Plan]] and [[Budget Review|budget]]"),
       {"Plan@4+8", "Budget Review|budget@17+24"}},
      {QStringLiteral("![[image.png]] is an embed"), {}},
      {QStringLiteral("!x [[a]]"), {"a@3+5"}},
      {QStringLiteral("[[Note#Heading]]"), {"Note@0+16"}},
      {QStringLiteral("[[Note#Heading|shown]]"), {"Note|shown@0+22"}},
      // An alias may hold "|" and "#".
      {QStringLiteral("[[a|b|c#d]]"), {"a|b|c#d@0+11"}},
      {QStringLiteral("[[  spaced  ]]"), {"spaced@0+14"}},
      {QStringLiteral("[[   ]] [[#only heading]]"), {}},
      {QStringLiteral("[[a]b]]"), {}},
      {QStringLiteral("[[a\nb]]"), {}},
      {QStringLiteral("[[[x]]"), {"[x@0+6"}},
      {QStringLiteral("😀 [[Ünïcode]]"), {"Ünïcode@3+11"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(WikiLinks::links(c.text)), c.links) << c.text.toStdString();
  }
}

TEST(WikiLinksTest, LinkRangesAsWritten) {
  const QList<WikiLinks::Link> found = WikiLinks::links(QStringLiteral("x [[ Plan |   ]] y"));
  ASSERT_EQ(found.size(), 1);
  const WikiLinks::Link& link = found[0];
  EXPECT_EQ(link.target, QStringLiteral("Plan"));
  EXPECT_EQ(link.targetRange, (TextRange{4, 6}));
  // An alias of blanks is no alias, but its range stays.
  EXPECT_FALSE(link.alias);
  EXPECT_EQ(link.aliasRange, (TextRange{11, 3}));
  EXPECT_EQ(link.label(), QStringLiteral("Plan"));
  EXPECT_EQ(link.range, (TextRange{2, 14}));

  const WikiLinks::Link aliased = WikiLinks::links(QStringLiteral("[[a| b ]]")).value(0);
  EXPECT_EQ(aliased.alias, std::optional<QString>(QStringLiteral("b")));
  EXPECT_EQ(aliased.aliasRange, (TextRange{4, 3}));
  EXPECT_EQ(aliased.label(), QStringLiteral("b"));
}

TEST(WikiLinksTest, FindsTags) {
  struct Case {
    QString text;
    QStringList tags;
  };
  const Case cases[] = {
      {QStringLiteral("#start a #mid, (#paren) ,#comma"),
       {"start@0+6", "mid@9+4", "paren@16+6", "comma@25+6"}},
      // Not after a letter, number, "_", "/", "#" or "&"; a blank after "#" is a heading.
      {QStringLiteral("a#b 1#c _#d /#e ##f &#38; # g"), {}},
      // Trailing "/" and "-" are cut, one by one; the range covers the cut name only.
      {QStringLiteral("#area/"), {"area@0+5"}},
      {QStringLiteral("#a-b-/-- x"), {"a-b@0+4"}},
      {QStringLiteral("#a/b/c"), {"a/b/c@0+6"}},
      // System names and bare numbers are no tags.
      {QStringLiteral("#page #Page/Home #cu #cu/y #2024 #١٢"), {}},
      {QStringLiteral("#cute #pages2 #_x #v2"), {"cute@0+5", "pages2@6+7", "_x@14+3", "v2@18+3"}},
      {QStringLiteral("#Über #日本語"), {"Über@0+5", "日本語@6+4"}},
      // A letter outside the basic plane still keeps the "#" from starting a tag.
      {QStringLiteral("𝐀#no 😀#yes"), {"yes@8+4"}},
      // Inside links (their heading part too) there are no tags.
      {QStringLiteral("[[Note#section]] [[x|#alias]] [[ #t ]] #real"), {"real@39+5"}},
      // Heading links and embeds of any target, link destinations and an escaped "#" hold
      // none either; a "#" in plain parentheses or right after a span is a tag.
      {QStringLiteral(R"([[#Setup]] ![[Bild (1)#Teil]] ![[#Setup]] [x](#install) )"
                      R"([x](<#in stall>) [x](#a 'b') \#hash (#tag) #real)"),
       {"tag@93+4", "real@99+5"}},
      {QStringLiteral(R"([x](#a) #b [[y]]#c ](#d \#e)"), {"b@8+2", "c@16+2", "d@21+2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(WikiLinks::tags(c.text)), c.tags) << c.text.toStdString();
  }
}

TEST(WikiLinksTest, DisplayTextShowsLabels) {
  struct Case {
    QString text;
    QString shown;
  };
  const Case cases[] = {
      {QStringLiteral("no links here"), QStringLiteral("no links here")},
      {QStringLiteral("a [[One]] b [[Two|2]] c"), QStringLiteral("a One b 2 c")},
      {QStringLiteral("[[Note#Heading]]"), QStringLiteral("Note")},
      {QStringLiteral("[[ x |  ]] ![[img.png]]"), QStringLiteral("x ![[img.png]]")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WikiLinks::displayText(c.text), c.shown) << c.text.toStdString();
  }
}

TEST(WikiLinksTest, KeyFoldsCaseAndDiacritics) {
  const QString base = WikiLinks::key(QStringLiteral("Uber Muller"));
  for (const QString& same :
       {QStringLiteral("über müller"), QStringLiteral("  ÜBER MÜLLER\t"),
        QStringLiteral("u\u0308ber Mu\u0308ller"), QStringLiteral("uBeR mUlLeR")}) {
    EXPECT_EQ(WikiLinks::key(same), base) << same.toStdString();
  }
  EXPECT_NE(WikiLinks::key(QStringLiteral("ubermuller")), base);  // inner blanks count
  EXPECT_NE(WikiLinks::key(QStringLiteral("uber\nmuller")), base);
  // The dotted capital I folds the same under any locale.
  EXPECT_EQ(WikiLinks::key(QStringLiteral("İstanbul")), WikiLinks::key(QStringLiteral("istanbul")));
}

TEST(WikiLinksTest, SameResultsFromManyThreads) {
  const QString text = QStringLiteral("[[A|a]] #one [[B#h]] #two/ x#no #2024 ").repeated(50);
  const QList<WikiLinks::Tag> expectedTags = WikiLinks::tags(text);
  const QList<WikiLinks::Link> expectedLinks = WikiLinks::links(text);
  ASSERT_EQ(expectedTags.size(), 100);
  ASSERT_EQ(expectedLinks.size(), 100);
  std::atomic<int> mismatches = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        if (WikiLinks::tags(text) != expectedTags || WikiLinks::links(text) != expectedLinks) {
          ++mismatches;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
