#include "core/notes/InlineStyle.h"

#include <gtest/gtest.h>

namespace {

// Cases are written with the selection marked: «selected» or ‸ for a caret.
struct Marked {
  QString text;
  TextRange selection;
};

Marked unmark(const QString& marked) {
  QString text = marked;
  const qsizetype caret = text.indexOf(u'‸');
  if (caret >= 0) {
    text.remove(caret, 1);
    return {text, {caret, 0}};
  }
  const qsizetype open = text.indexOf(u'«');
  text.remove(open, 1);
  const qsizetype close = text.indexOf(u'»');
  text.remove(close, 1);
  return {text, {open, close - open}};
}

QString mark(const QString& text, TextRange selection) {
  QString result = text;
  if (selection.length == 0) return result.insert(selection.location, u'‸');
  result.insert(selection.end(), u'»');
  return result.insert(selection.location, u'«');
}

// The marked text after toggling, or "nothing".
QString toggled(InlineStyle style, const QString& marked, bool wrapWord) {
  const Marked input = unmark(marked);
  const std::optional<TextEdit> edit =
      InlineStyle::toggle(style, input.text, input.selection, wrapWord);
  if (!edit) return QStringLiteral("nothing");
  return mark(edit->applied(input.text), edit->selection);
}

struct Case {
  InlineStyle style;
  const char16_t* before;
  const char16_t* after;
  bool wrapWord = true;
};

void expectCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const QString before = QString::fromUtf16(c.before);
    EXPECT_EQ(toggled(c.style, before, c.wrapWord), QString::fromUtf16(c.after))
        << c.style.toRaw().toStdString() << ": " << before.toStdString()
        << " wrapWord=" << c.wrapWord;
  }
}

TEST(InlineStyleTest, CaretRules) {
  expectCases({
      // An empty pair around the caret is taken out.
      {InlineStyle::bold, u"a **‸** b", u"a ‸ b"},
      {InlineStyle::highlight, u"==‸==", u"‸"},
      // Inside a span, at either end of its text: the caret leaves it, text unchanged.
      {InlineStyle::bold, u"a **wo‸rd** b", u"a **word**‸ b"},
      {InlineStyle::bold, u"a **word‸** b", u"a **word**‸ b"},
      {InlineStyle::bold, u"a **‸word** b", u"a **word**‸ b"},
      {InlineStyle::strikethrough, u"~~x‸~~ y", u"~~x~~‸ y"},
      // Only through the bold-italic pattern does bold see a span in "***x***".
      {InlineStyle::bold, u"***x‸***", u"***x***‸"},
      // Italic sees no span inside "**bold**", so it adds its own pair.
      {InlineStyle::italic, u"**bo‸ld**", u"**bo*‸*ld**", false},
      // A word at the caret is wrapped, the caret keeps its place in it.
      {InlineStyle::bold, u"a wo‸rd b", u"a **wo‸rd** b"},
      {InlineStyle::bold, u"a word‸ b", u"a **word‸** b"},
      {InlineStyle::italic, u"Grüße‸", u"*Grüße‸*"},
      {InlineStyle::bold, u"x 2024‸", u"x **2024‸**"},
      {InlineStyle::bold, u"a wo‸rd b", u"a wo**‸**rd b", false},
      {InlineStyle::bold, u"a ‸ b", u"a **‸** b"},
      {InlineStyle::bold, u"‸", u"**‸**"},
      {InlineStyle::highlight, u"(‸)", u"(==‸==)"},
  });
}

TEST(InlineStyleTest, SelectionRules) {
  expectCases({
      {InlineStyle::bold, u"a «word» b", u"a **«word»** b"},
      {InlineStyle::bold, u"a **«word»** b", u"a «word» b"},
      {InlineStyle::bold, u"a «**word**» b", u"a «word» b"},
      // Blanks stay outside the marks.
      {InlineStyle::bold, u"« a »", u" **«a»** "},
      // One pair of marks per line.
      {InlineStyle::bold, u"«a\nb»", u"**«a**\n**b»**"},
      {InlineStyle::italic, u"x «a\n\nb» y", u"x *«a*\n\n*b»* y"},
      {InlineStyle::bold, u"«a\r\nb»", u"**«a**\r\n**b»**"},
      // Taking one style off "***x***" leaves the other.
      {InlineStyle::italic, u"***«x»***", u"**«x»**"},
      {InlineStyle::bold, u"***«x»***", u"*«x»*"},
      {InlineStyle::bold, u"«***x***»", u"«*x*»"},
      {InlineStyle::italic, u"«***x***»", u"«**x**»"},
      // "==a=b==" holds no highlight span: a second pair goes in.
      {InlineStyle::highlight, u"==«a=b»==", u"====«a=b»===="},
      // A mixed selection adds the style where it is missing only.
      {InlineStyle::bold, u"«**a**\nb»", u"«**a**\n**b»**"},
      {InlineStyle::bold, u"«a\n**b**»", u"**«a**\n**b**»"},
      // Both styled: removed from both. Marks inside the selection belong to its pieces.
      {InlineStyle::strikethrough, u"«~~a~~\n~~b~~»", u"«a\nb»"},
      {InlineStyle::strikethrough, u"~~«a~~\n~~b»~~", u"~~~~«a~~~~\n~~~~b»~~~~"},
      // A selection ending just after a line feed touches that line only.
      {InlineStyle::bold, u"«a\n»b", u"**«a»**\nb"},
      // Nothing to do.
      {InlineStyle::bold, u"a« \t»b", u"nothing"},
      {InlineStyle::bold, u"«\n\n»", u"nothing"},
  });
}

TEST(InlineStyleTest, SelectionPastTheTextGivesNothing) {
  const QString text = QStringLiteral("abc");
  EXPECT_FALSE(InlineStyle::toggle(InlineStyle::bold, text, {1, 3}, true));
  EXPECT_FALSE(InlineStyle::toggle(InlineStyle::bold, text, {4, 0}, true));
  EXPECT_FALSE(InlineStyle::toggle(InlineStyle::bold, text, {-1, 1}, true));
  EXPECT_TRUE(InlineStyle::toggle(InlineStyle::bold, text, {3, 0}, true));
}

TEST(InlineStyleTest, ToggleTwiceRestoresTextAndSelection) {
  const char16_t* texts[] = {
      u"a «word» b", u"«two words»", u"«Müller» & Söhne", u"pre«fix»", u"«😀 emoji»",
  };
  for (const InlineStyle style : InlineStyle::allCases()) {
    for (const char16_t* raw : texts) {
      const Marked input = unmark(QString::fromUtf16(raw));
      const auto on = InlineStyle::toggle(style, input.text, input.selection, true);
      ASSERT_TRUE(on);
      const QString styledText = on->applied(input.text);
      ASSERT_NE(styledText, input.text);
      const auto off = InlineStyle::toggle(style, styledText, on->selection, true);
      ASSERT_TRUE(off);
      EXPECT_EQ(mark(off->applied(styledText), off->selection), mark(input.text, input.selection))
          << style.toRaw().toStdString() << ": " << QString::fromUtf16(raw).toStdString();
    }
  }
}

TEST(InlineStyleTest, PatternsFindSpansWithinOneLine) {
  struct PatternCase {
    InlineStyle style;
    QString text;
    QStringList inner;
  };
  const PatternCase cases[] = {
      {InlineStyle::bold, QStringLiteral("**a** and **b c**"), {"a", "b c"}},
      {InlineStyle::bold, QStringLiteral("***x***"), {}},
      {InlineStyle::italic, QStringLiteral("**bold** *it*"), {"it"}},
      {InlineStyle::italic, QStringLiteral("a * b * c"), {" b "}},
      {InlineStyle::highlight, QStringLiteral("==a=b=="), {}},
      {InlineStyle::highlight, QStringLiteral("a ==ok== b"), {"ok"}},
      {InlineStyle::strikethrough, QStringLiteral("~~a\nb~~"), {}},
  };
  for (const PatternCase& c : cases) {
    QStringList found;
    auto it = c.style.regex().globalMatch(c.text);
    while (it.hasNext()) found << it.next().captured(1);
    EXPECT_EQ(found, c.inner) << c.text.toStdString();
  }
  EXPECT_EQ(InlineStyle::boldItalicRegex().match(QStringLiteral("a ***x y*** b")).captured(1),
            QStringLiteral("x y"));
}

TEST(InlineStyleTest, RawValuesRoundTrip) {
  EXPECT_EQ(InlineStyle::allCases().size(), 4);
  for (const InlineStyle style : InlineStyle::allCases()) {
    EXPECT_EQ(InlineStyle::fromRaw(style.toRaw()), std::optional<InlineStyle>(style));
  }
  EXPECT_EQ(InlineStyle(InlineStyle::strikethrough).toRaw(), QStringLiteral("strikethrough"));
  EXPECT_EQ(InlineStyle(InlineStyle::highlight).marker(), QStringLiteral("=="));
  EXPECT_FALSE(InlineStyle::fromRaw(QStringLiteral("Bold")));
}

}  // namespace
