#include "core/notes/WikiLinks.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <atomic>
#include <random>
#include <thread>

#include "core/text/Patterns.h"
#include "core/text/Text.h"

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

// The tags as the rule states them in patterns, to hold the scanner to: the "#" and name
// expression, less the matches inside links, link destinations and after a backslash.
QList<WikiLinks::Tag> tagsByPatterns(const QString& input) {
  static const QRegularExpression tag(
      QStringLiteral(R"((?<![\p{L}\p{N}_/#&])#([\p{L}\p{N}_][\p{L}\p{N}_\-/]*))"));
  static const QRegularExpression notTag(
      QStringLiteral(R"(\[\[[^\]\n]*\]\]|\]\((?:<[^>\n]*>|[^)\n]*)\))"));
  const QString text = Patterns::matchable(input);
  QList<TextRange> spans;
  for (auto it = notTag.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    spans.append({m.capturedStart(), m.capturedLength()});
  }
  QList<WikiLinks::Tag> result;
  for (auto it = tag.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    QString name = m.captured(1);
    while (name.endsWith(u'/') || name.endsWith(u'-')) name.chop(1);
    const QString lowered = Text::lower(name);
    if (lowered.startsWith(u"page/") || lowered.startsWith(u"cu/") || lowered == u"page" ||
        lowered == u"cu")
      continue;
    bool numeric = true;
    for (const char32_t c : name.toUcs4()) numeric = numeric && Text::isNumber(c);
    if (numeric) continue;
    const qsizetype start = m.capturedStart(), end = m.capturedEnd();
    if (start > 0 && text.at(start - 1) == u'\\') continue;
    if (std::any_of(spans.begin(), spans.end(),
                    [&](TextRange r) { return start < r.end() && r.location < end; }))
      continue;
    result.append({{start, 1 + name.size()}, name});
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

// The names the UTF-8 scanner finds in the text's UTF-8 form, and those `tags` finds in the
// text that form stands for (a lone surrogate is written as U+FFFD).
std::pair<QStringList, QStringList> namesBothWays(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  std::vector<QByteArrayView> views;
  WikiLinks::tagNames(utf8, views);
  QStringList scanned, expected;
  for (const QByteArrayView name : views) scanned.append(QString::fromUtf8(name));
  for (const WikiLinks::Tag& tag : WikiLinks::tags(QString::fromUtf8(utf8))) expected.append(tag.name);
  return {scanned, expected};
}

// The tag scanner gives what the patterns of the rule give: on tricky lines, on random
// lines made of the characters that matter, and for every character before, as and after
// a name's first one.
TEST(WikiLinksTest, TagScannerAgreesWithThePatterns) {
  const QStringList tricky = {
      QStringLiteral("#a#b ##c #d##e #f&#g &#38; a&b #&x"),
      QStringLiteral("\\#a \\\\#b x\\ #c"),
      QStringLiteral("#-a #/a #a/-/ #a--b// #__ #_ #0x #1 #١٢x"),
      QStringLiteral("[[a#b]]#c [[a\n#d]] [[#e]]] [[[#f]] ]] #g"),
      QStringLiteral("](#a) ](<#b>) ](<#c>x) #d) ](<#e\n#f>) ](#g\n#h) ]( #i"),
      QStringLiteral("](<#a>)#b ](#c)#d [[x]]#e [x](y)#f"),
      QStringLiteral("](<a>x #t) ](<a>)#u ](<a\n#v>) [[a\n#w]] ]]#x"),
      QStringLiteral(u"\U0001D400#a \U0001F600#b \xD800#c #\xDC00q \xDC00#e #x\xD800y"),
      QStringLiteral(u"#\U00010400x #x\U00010400 #\u3005 #\u00AA #\u2160 #\u00B2 #\u0660"),
      QStringLiteral(u"שלום#a ،#ב 「#タグ」 。#日本 #\u0301x a\u0301#y #x\u0301y"),
      QStringLiteral("#Page #CU/x #pages #cux #page/ #cu- #page-x"),
      QStringLiteral(u"#\u00c7u/x #Pag\u00e9/x #p\u00e4ge #\u0130page #c\u00fc #\u212au/"),
      QStringLiteral("#"),
      QStringLiteral("a#"),
      QStringLiteral("#a"),
  };
  for (const QString& text : tricky) {
    EXPECT_EQ(describe(WikiLinks::tags(text)), describe(tagsByPatterns(text))) << qPrintable(text);
    const auto [scanned, expected] = namesBothWays(text);
    EXPECT_EQ(scanned, expected) << qPrintable(text);
  }

  const char16_t alphabet[] = {
      u'#',      u'#',      u'#',      u'a',      u'Z',      u'5',   u'_',   u'-',
      u'/',      u'&',      u'\\',     u'[',      u']',      u'(',   u')',   u'<',
      u'>',      u'|',      u' ',      u'\n',     u'\t',     u'!',   u'.',   u'\u00E9',
      u'\u05D0', u'\u65E5', u'\u0660', u'\u0301', u'\u00A0', 0xD835, 0xDC00, u'\uFFFD'};
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    QString text;
    const int length = int(rng() % 24);
    for (int i = 0; i < length; ++i) text.append(QChar(alphabet[rng() % std::size(alphabet)]));
    ASSERT_EQ(describe(WikiLinks::tags(text)), describe(tagsByPatterns(text)))
        << qPrintable(text.toHtmlEscaped());
    const auto [scanned, expected] = namesBothWays(text);
    ASSERT_EQ(scanned, expected) << qPrintable(text.toHtmlEscaped());
  }

  // Every code point in each place where the classes decide, one line per code point, in
  // blocks of 4096 code points: the planes that hold letters and numbers (4 to 13 are
  // unassigned, 15 and 16 private) and a block of each of the others.
  for (char32_t block = 0; block <= 0x10FFFF; block += 0x1000) {
    const char32_t plane = block >> 16;
    if (plane >= 4 && plane != 14 && (block & 0xFFFF) != 0) continue;
    QString text;
    for (char32_t c = std::max(block, char32_t(1)); c < block + 0x1000; ++c) {
      if (QChar::isSurrogate(c) || c == u'\n') continue;
      const QString ch = QString::fromUcs4(&c, 1);
      text +=
          ch + QStringLiteral("#x #") + ch + QStringLiteral("y #y") + ch + QStringLiteral("z\n");
    }
    const QList<WikiLinks::Tag> scanned = WikiLinks::tags(text);
    const QList<WikiLinks::Tag> matched = tagsByPatterns(text);
    const auto [fromBytes, fromText] = namesBothWays(text);
    EXPECT_EQ(fromBytes, fromText) << "UTF-8, code points from " << std::hex << uint(block);
    if (scanned != matched) {
      ADD_FAILURE() << "code points from " << std::hex << uint(block) << ":\n"
                    << qPrintable(describe(scanned).join(u' ')) << "\nbut the patterns give\n"
                    << qPrintable(describe(matched).join(u' '));
    }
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
