/*
 * Checks that a lone UTF-16 surrogate in a note does not stop its syntax from being found. The
 * first test pins Patterns::matchable, which swaps each unpaired surrogate for U+FFFD. That is one
 * unit for one unit, so offsets found in the result also hold in the original text. The second
 * puts a stray surrogate beside links, tags, embeds, placeholders, callouts and bold text and runs
 * their parsers.
 */
#include "core/text/Patterns.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/notes/Embeds.h"
#include "core/notes/InlineStyle.h"
#include "core/notes/MarkdownBlocks.h"
#include "core/text/PlainText.h"
#include "core/notes/Templates.h"
#include "core/notes/WikiLinks.h"

namespace {

// A high surrogate, which is valid only with a low one right after it.
const QChar kLone(0xD800);

}  // namespace

TEST(Patterns, ReplacesOnlyUnpairedSurrogates) {
  const QString pair = QStringLiteral("😀");
  // Before the pair, the lone high surrogate is followed by another high one, so it stays unpaired
  // while the pair holds. At the end the halves stand in reverse order, low then high, so both are
  // replaced.
  const QString text = kLone + pair + u'x' + pair.at(1) + pair.at(0);
  EXPECT_EQ(Patterns::matchable(text), QChar::ReplacementCharacter + pair + u'x' +
                                           QChar::ReplacementCharacter +
                                           QChar::ReplacementCharacter);
  EXPECT_EQ(Patterns::matchable(pair + QStringLiteral("ok")), pair + QStringLiteral("ok"));
}

// One stray surrogate anywhere in a note must not hide the rest of its syntax.
TEST(Patterns, AStraySurrogateHidesNothingElse) {
  const QString bad = QString(kLone);
  struct Case {
    const char* what;
    std::function<QString()> result;
    QString expected;
  };
  const QDateTime day(QDate(2025, 3, 1), QTime(9, 5));
  const Case cases[] = {
      {"links", [&] { return WikiLinks::links(bad + QStringLiteral(" [[Plan]]")).value(0).target; },
       QStringLiteral("Plan")},
      {"link range",
       [&] {
         // The stray surrogate is unit 0 and the space unit 1, so the link starts at 2.
         return QString::number(
             WikiLinks::links(bad + QStringLiteral(" [[Plan]]")).value(0).range.location);
       },
       QStringLiteral("2")},
      {"tags", [&] { return WikiLinks::tags(bad + QStringLiteral(" #idee")).value(0).name; },
       QStringLiteral("idee")},
      {"embeds", [&] { return Embeds::names(bad + QStringLiteral(" ![[a.png]]")).join(u','); },
       QStringLiteral("a.png")},
      {"display text",
       [&] { return MainBoard::displayText(QStringLiteral("**a** ") + bad).left(2); },
       QStringLiteral("a ")},
      {"placeholders",
       [&] { return Templates::expand(bad + QStringLiteral("{{date}}"), {}, day).mid(1); },
       QStringLiteral("2025-03-01")},
      {"callout head",
       [&] {
         return MarkdownBlocks::calloutHeader(QStringLiteral("> [!tip] ") + bad).value().type;
       },
       QStringLiteral("tip")},
      {"inline style",
       [&] {
         const QString text = QStringLiteral("**ab** ") + bad;
         // The caret stands between a and b. Switching bold off there moves it behind the closing
         // marks: **ab** is six units long, hence 6. A missing edit gives an empty string and
         // fails the comparison.
         const auto edit = InlineStyle::toggle(InlineStyle::bold, text, {3, 0}, true);
         return edit ? QString::number(edit->selection.location) : QString();
       },
       QStringLiteral("6")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result(), c.expected) << c.what;
}
