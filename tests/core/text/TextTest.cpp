/*
 * Checks the string helpers in Text: trimming, splitting into lines, canonical comparison, case
 * mapping and folding, grapheme counts, character classes and the order of names. The tests call
 * free functions on literals and share no state. Just the name order test sets a locale, since the
 * place of letters such as Ä depends on it.
 */
#include <gtest/gtest.h>

#include "core/text/Text.h"
#include "tests/support/TestSupport.h"

using namespace Text;

TEST(Text, TrimKeepsLineBreaksAndTakesUnicodeSpaces) {
  // trimmed treats line breaks as content, U+2028 and U+2029 included. So "\n a \r" keeps even its
  // inner spaces: the outermost characters are breaks and trimming stops at them.
  struct Case {
    QString in, trimmed, withBreaks;
  } cases[] = {
      {"  a b\t", "a b", "a b"},
      {QString::fromUtf8("\u00a0\u2003x\u3000"), "x", "x"},
      {"\n a \r", "\n a \r", "a"},
      {QString::fromUtf8("\u2028x\u2029"), QString::fromUtf8("\u2028x\u2029"), "x"},
      {"\t", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimmed(c.in), c.trimmed) << c.in.toStdString();
    EXPECT_EQ(trimmedWithLineBreaks(c.in), c.withBreaks) << c.in.toStdString();
  }
  EXPECT_TRUE(isBlankLine(QString::fromUtf8(" \t\u00a0")));
  EXPECT_FALSE(isBlankLine(u"\r"));
}

TEST(Text, SplitAtLineFeedsKeepsCarriageReturnsAndJoinsBack) {
  const QString text = "a\r\nb\n\nc\r";
  const QStringList lines = splitLines(text);
  // Lines are cut at LF alone, so a CR stays at the end of its line and joining restores the exact
  // text. Three line feeds give four lines; likewise empty text is one empty line, and a final LF
  // leaves an empty last line.
  EXPECT_EQ(lines, QStringList({"a\r", "b", "", "c\r"}));
  EXPECT_EQ(joinLines(lines), text);
  EXPECT_EQ(splitLines(""), QStringList({""}));
  EXPECT_EQ(splitLines("x\n"), QStringList({"x", ""}));
}

TEST(Text, CanonicalEquivalence) {
  const QString composed = QString::fromUtf8("\u00e9t\u00e9");
  const QString decomposed = QString::fromUtf8("e\u0301te\u0301");
  // The composed form has three units and the decomposed one five, so a plain comparison would
  // call them different.
  EXPECT_TRUE(equalCanonical(composed, decomposed));
  EXPECT_FALSE(equalCanonical(composed, "ete"));
  EXPECT_TRUE(hasPrefixCanonical(decomposed, QString::fromUtf8("\u00e9")));
  EXPECT_TRUE(hasSuffixCanonical(composed, QString::fromUtf8("te\u0301")));
}

TEST(Text, FullCaseMappingAndLocaleFreeFold) {
  // Upper case can be longer than its source: ß becomes SS, six units become seven.
  EXPECT_EQ(upper(QString::fromUtf8("straße")), "STRASSE");
  EXPECT_EQ(lower(QString::fromUtf8("ÄÖÜ")), QString::fromUtf8("äöü"));
  struct Case {
    const char* a;
    const char* b;
  } same[] = {{"Müller", "muller"},
              {"ÉCOLE", "ecole"},
              {"Straße", "strasse"},
              {"İstanbul", "istanbul"},
              {"Ångström", "angstrom"}};
  // Folding ignores case and diacritics and treats ß as ss. Only the two folds are compared, so
  // the folded form itself is not pinned.
  for (const auto& c : same)
    EXPECT_EQ(fold(QString::fromUtf8(c.a)), fold(QString::fromUtf8(c.b))) << c.a;
  EXPECT_NE(fold("abc"), fold("abd"));
}

TEST(Text, GraphemesCountUserPerceivedCharacters) {
  EXPECT_EQ(graphemeCount(QString::fromUtf8("e\u0301")), 1);
  EXPECT_EQ(graphemeCount(QString::fromUtf8("👍🏽x")), 2);
  EXPECT_EQ(graphemeCount(QString::fromUtf8("🇩🇪")), 1);
  EXPECT_EQ(graphemeCount(QString()), 0);
  EXPECT_EQ(graphemeCount(u"| a |"), 5);
  EXPECT_EQ(graphemeCount(u"a\r\nb\n\r"), 5);  // CR LF is one, LF CR two
  const QString s = QString::fromUtf8("👍🏽ab");
  // The thumb and its skin tone are two surrogate pairs but one grapheme, so the second grapheme
  // starts at unit 4. A count beyond the end gives the size of the text.
  EXPECT_EQ(graphemeOffset(s, 1), 4);
  EXPECT_EQ(graphemeOffset(s, 9), s.size());
}

TEST(Text, CharacterClasses) {
  EXPECT_TRUE(isLetter(U'ß'));
  EXPECT_TRUE(isNumber(U'٣'));
  EXPECT_TRUE(isControlOrFormat(U'\u200b') || isControlOrFormat(U'\u200e'));
  EXPECT_TRUE(isControlOrFormat(U'\x07'));
  EXPECT_FALSE(isControlOrFormat(U'a'));
}

TEST(Text, NameOrderComparesDigitRunsByValue) {
  testing_support::ScopedLocale locale("de_DE");
  QStringList names = {"Seite 10", "seite 2", "Äpfel", "Zebra", "apfel"};
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return compareNames(a, b) < 0; });
  // Digit runs compare as numbers, so 2 comes before 10 although the character 1 sorts before 2.
  // German order keeps Äpfel beside apfel instead of after Zebra.
  EXPECT_EQ(names, QStringList({"apfel", "Äpfel", "seite 2", "Seite 10", "Zebra"}));
  // With false as third argument digits compare as characters, and 1 comes before 9.
  EXPECT_LT(compareNames("x10", "x9", false), 0);
  EXPECT_EQ(compareCaseInsensitive("abc", "ABC"), 0);
}
