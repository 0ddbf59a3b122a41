#include <gtest/gtest.h>

#include "core/index/FuzzyMatch.h"
#include "core/text/Text.h"
#include "core/text/TextFold.h"

TEST(FuzzyMatch, WorkedScores) {
  struct Case {
    QString query, text;
    std::optional<int> score;
  } cases[] = {
      {"ab", "abc", 83},
      {"ABC", "abc", 101},
      {"ac", "abc", 34},
      {"nb", "new board", 46},
      {"pa", "Privat Arbeit", 30},
      {"x", "", std::nullopt},
      {"", "x", 0},
      {"  \t", "anything", 0},
      // The first fitting position is taken even when a later one would score more: the
      // "t" right after the "o" wins over the "t" after the hyphen (which would give 32).
      {"ot", "dot-tool", 27},
      // Gaps cost at most 10; texts longer than the query lose a quarter of the excess.
      {"ab", "a--------------------b", 25 + (10 + 15 - 10) - 5},
      {"abcd", "abc", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FuzzyMatch::score(c.query, c.text), c.score)
        << c.query.toStdString() << " / " << c.text.toStdString();
    // A text prepared once scores as the text itself.
    EXPECT_EQ(FuzzyMatch::Query(c.query).score(FuzzyMatch::Prepared(c.text)), c.score)
        << c.query.toStdString() << " / " << c.text.toStdString();
  }
}

TEST(FuzzyMatch, CaseDiacriticsAndCompositionNeverDecide) {
  const QString composed = QString::fromUtf8("Übersicht Änderungen");
  const QString decomposed = Text::nfd(composed);
  const auto plain = FuzzyMatch::score(u"ua", u"ubersicht anderungen");
  ASSERT_TRUE(plain);
  EXPECT_EQ(FuzzyMatch::score(QString::fromUtf8("ÜÄ"), composed), plain);
  EXPECT_EQ(FuzzyMatch::score(u"ua", decomposed), plain);
  EXPECT_EQ(FuzzyMatch::score(Text::nfd(QString::fromUtf8("ü")), composed),
            FuzzyMatch::score(u"u", u"ubersicht anderungen"));
  // A character made of several code points counts once: the flag is one character.
  const QString flag = QString::fromUtf8("🇩🇪");
  EXPECT_EQ(FuzzyMatch::score(flag + u'x', flag + u'x'), 25 + 18 + 40);
  EXPECT_EQ(FuzzyMatch::score(u"x", flag + flag + flag + flag + flag + u'x'), 10 - 1);
  const FuzzyMatch::Prepared prepared(QStringLiteral("  ") + Text::nfd(composed) + flag + u'x');
  EXPECT_EQ(FuzzyMatch::Query(QString::fromUtf8("ÜÄ")).score(prepared),
            FuzzyMatch::score(QString::fromUtf8("ÜÄ"), composed + flag + u'x'));
  EXPECT_EQ(FuzzyMatch::Query(flag + u'x').score(prepared),
            FuzzyMatch::score(flag + u'x', composed + flag + u'x'));
}

TEST(FuzzyMatch, RankKeepsInputOrderAmongEqualsAndDropsMisses) {
  struct Item {
    int id;
    QString title;
  };
  const QList<Item> items = {{1, "Kanban"}, {2, "Karte"}, {3, "Zebra"},
                             {4, "Karte"},  {5, ""},      {6, "ka"}};
  auto ids = [](const QList<Item>& list) {
    QList<int> out;
    for (const auto& i : list) out.append(i.id);
    return out;
  };
  auto title = [](const Item& i) { return i.title; };
  EXPECT_EQ(ids(FuzzyMatch::rank(items, u"ka", title)), QList<int>({2, 4, 6, 1}));
  EXPECT_EQ(ids(FuzzyMatch::rank(items, u" \t", title)), QList<int>({1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(FuzzyMatch::rank(items, u"kanbanzebra", title).isEmpty());
}

TEST(TextFold, AgreesWithTheFullFoldAndMapsOffsetsBack) {
  const QString samples[] = {
      QString::fromUtf8("Straße ÄÖÜ éèê ǅ İstanbul ﬃ Ωμέγα"),
      QString::fromUtf8("→ ✓ Müller"),
      QString::fromUtf8("plain ascii Text"),
  };
  for (const QString& s : samples) EXPECT_EQ(TextFold::fold(s), Text::fold(s)) << s.toStdString();
  // Every character of the basic plane on its own, as the table holds it.
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (QChar::isSurrogate(c)) continue;
    const QString one = QChar(char16_t(c));
    ASSERT_EQ(TextFold::fold(one), Text::fold(one)) << std::hex << uint(c);
  }
  QList<qsizetype> origins;
  const QString source = QString::fromUtf8("Aße\nX");
  const QString folded = TextFold::fold(source, &origins);
  EXPECT_EQ(folded, QString("asse\nx"));
  EXPECT_EQ(origins, QList<qsizetype>({0, 1, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(TextFold::isSimple(folded));
  // Line starts come with the fold, also where ASCII runs and other characters alternate.
  const QString text = QString::fromUtf8("Ärger\nabcdefgh\nijklmnop\nÜ\n\nstraße\nx");
  QList<qsizetype> starts;
  EXPECT_EQ(TextFold::foldLines(text, &starts), TextFold::fold(text));
  EXPECT_EQ(starts, QList<qsizetype>({0, 6, 15, 24, 26, 27, 35}));
  EXPECT_FALSE(TextFold::isSimple(u"a\r"));
  EXPECT_FALSE(TextFold::isSimple(QString::fromUtf8("x\u200dy")));
}
