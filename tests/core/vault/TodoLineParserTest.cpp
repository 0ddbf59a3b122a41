#include <gtest/gtest.h>

#include "core/vault/TodoLineParser.h"
#include "tests/support/TestSupport.h"

using testing_support::local;

namespace {

// Parsed dates are local midnight, so expected values are built the same way.
QDateTime day(int y, int m, int d) { return local(y, m, d, 0, 0); }

}  // namespace

// After the checkbox there must be a space or the end of the line, where a carriage return counts
// as the end. A tab does not qualify.
TEST(TodoLineParser, RecognisesTodoLines) {
  struct Case {
    const char* line;
    bool todo;
  } cases[] = {
      {"- [ ] buy milk", true},
      {"- [x] done", true},
      {"- [X] done", true},
      {"- [ ]", true},
      {"  \t- [ ] indented", true},
      {"- [ ]  ", true},
      {"- [ ]\r", true},
      {"- [x]y", false},
      {"* [ ] star", false},
      {"[ ] bare", false},
      {"- [y] other", false},
      {"- [ ]\tx", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TodoLineParser::isTodoLine(QString::fromUtf8(c.line)), c.todo) << c.line;
}

TEST(TodoLineParser, ParsesCheckboxFlameAndText) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  // Indent, capital X and extra spaces are there to show what is tidied: the raw line keeps them,
  // while the text and the serialised form do not.
  const QString line = QStringLiteral("  - [X]   🔥   call Anna  ");
  const auto todo = TodoLineParser::parse(line);
  ASSERT_TRUE(todo);
  EXPECT_TRUE(todo->done);
  EXPECT_TRUE(todo->isBurning);
  EXPECT_EQ(todo->text, "call Anna");
  EXPECT_EQ(todo->rawLine, line);
  EXPECT_EQ(todo->sourceFile, "/dev/null");
  // The id contains the raw line, so it changes with any edit. The surface key holds only slug and
  // text, and the slug is empty here because parsing does not set one.
  EXPECT_EQ(todo->id(), "/dev/null|" + line);
  EXPECT_EQ(todo->surfaceKey(), "|call Anna");
  EXPECT_EQ(TodoLineParser::serialize(*todo), "- [x] 🔥 call Anna");

  // A flame that is not first after the checkbox is ordinary text.
  EXPECT_EQ(TodoLineParser::parse("- [ ] a 🔥")->text, "a 🔥");
  const auto twice = TodoLineParser::parse("- [ ] 🔥🔥 a");
  // Only the first flame is the flag, so the second stays in the text.
  EXPECT_TRUE(twice->isBurning);
  EXPECT_EQ(twice->text, "🔥 a");
  // A flame with a variation selector is another character, not the flag.
  const auto selector = TodoLineParser::parse("- [ ] 🔥\uFE0F a");
  EXPECT_FALSE(selector->isBurning);
  EXPECT_EQ(selector->text, "🔥\uFE0F a");
  // parse itself needs no space after the checkbox.
  EXPECT_EQ(TodoLineParser::parse("- [x]y")->text, "y");
  EXPECT_FALSE(TodoLineParser::parse("* [ ] no"));
}

TEST(TodoLineParser, ReadsDatedTokensAnywhere) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  struct Case {
    const char* line;
    const char* text;
    std::optional<QDateTime> created, snoozed, completed;
  } cases[] = {
      {"- [x] pay ➕ 2024-01-02 ⏳ 2024-01-05 ✅ 2024-01-09", "pay", day(2024, 1, 2), day(2024, 1, 5),
       day(2024, 1, 9)},
      {"- [ ] ✅ 2024-03-01 ➕ 2024-02-01 words", "words", day(2024, 2, 1), {}, day(2024, 3, 1)},
      // Out of the middle: both neighbouring spaces stay.
      {"- [ ] left ➕ 2024-01-02 right", "left  right", day(2024, 1, 2), {}, {}},
      // A tab after the glyph goes with the token, leaving no digit behind.
      {"- [ ] a ➕\t2024-01-02", "a", day(2024, 1, 2), {}, {}},
      {"- [ ] a ➕   2024-01-02b", "a b", day(2024, 1, 2), {}, {}},
      // Not a day: glyph and text stay, field empty.
      {"- [ ] a ➕ 2024-13-01", "a ➕ 2024-13-01", {}, {}, {}},
      {"- [ ] a ➕", "a ➕", {}, {}, {}},
      // Only the first glyph is examined, hiding a later valid token.
      {"- [ ] ➕ soon ➕ 2024-01-02", "➕ soon ➕ 2024-01-02", {}, {}, {}},
  };
  // Removal covers the glyph, the blanks behind it and ten characters of date. In "2024-01-02b"
  // the b therefore stays behind, and a token in mid-text leaves two spaces.
  for (const auto& c : cases) {
    const auto todo = TodoLineParser::parse(QString::fromUtf8(c.line));
    ASSERT_TRUE(todo) << c.line;
    EXPECT_EQ(todo->text, QString::fromUtf8(c.text)) << c.line;
    EXPECT_EQ(todo->createdAt, c.created) << c.line;
    EXPECT_EQ(todo->snoozedUntil, c.snoozed) << c.line;
    EXPECT_EQ(todo->completedAt, c.completed) << c.line;
  }
}

TEST(TodoLineParser, TokenRemovalStopsAtTheEndOfTheText) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  std::optional<QDateTime> date;
  // Returns the text without the token and hands the day out through the last argument.
  EXPECT_EQ(TodoLineParser::extractToken("⏳", "x ⏳ 2024-05-06", date), "x");
  EXPECT_EQ(date, day(2024, 5, 6));
  // Without this the check below would still see the day found before, since a failed search
  // leaves the argument alone.
  date.reset();
  // Month and day need two digits each, otherwise the text comes back unchanged.
  EXPECT_EQ(TodoLineParser::extractToken("⏳", "x ⏳ 2024-5-6", date), "x ⏳ 2024-5-6");
  EXPECT_FALSE(date);
}

TEST(TodoLineParser, SerialisesInFixedOrder) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  Todo todo;
  // The time of day is not written, so 23:59 comes back as midnight after the round trip below.
  todo.createdAt = local(2024, 1, 2, 23, 59);
  EXPECT_EQ(TodoLineParser::serialize(todo), "- [ ] ➕ 2024-01-02");
  todo.text = "plan";
  todo.isBurning = true;
  todo.done = true;
  todo.completedAt = day(2024, 2, 1);
  todo.snoozedUntil = day(2024, 1, 20);
  EXPECT_EQ(TodoLineParser::serialize(todo), "- [x] 🔥 plan ➕ 2024-01-02 ⏳ 2024-01-20 ✅ 2024-02-01");
  EXPECT_EQ(TodoLineParser::serialize(Todo{}), "- [ ]");

  const auto back = TodoLineParser::parse(TodoLineParser::serialize(todo));
  EXPECT_EQ(back->text, "plan");
  EXPECT_TRUE(back->done && back->isBurning);
  EXPECT_EQ(back->createdAt, day(2024, 1, 2));
  EXPECT_EQ(back->snoozedUntil, day(2024, 1, 20));
  EXPECT_EQ(back->completedAt, day(2024, 2, 1));
}

TEST(TodoLineParser, DatesFollowTheLocalDay) {
  // 23:30 in New York is already the next day in universal time.
  testing_support::ScopedTimeZone tz("America/New_York");
  EXPECT_EQ(TodoLineParser::formatDay(local(2024, 1, 31, 23, 30)), "2024-01-31");
  // New York changes to summer time on this day, but only at two in the morning, so midnight
  // exists.
  EXPECT_EQ(TodoLineParser::parseDay("2024-03-10"), local(2024, 3, 10, 0, 0));
}

TEST(TodoLineParser, CarriageReturnIsNotPartOfTheTodo) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  const QString line = QStringLiteral("- [ ] a ➕ 2024-01-02\r");
  const auto todo = TodoLineParser::parse(line);
  EXPECT_EQ(todo->text, "a");
  EXPECT_EQ(todo->createdAt, day(2024, 1, 2));
  EXPECT_EQ(todo->rawLine, line);
  // The carriage return is left out here, so whoever writes the line back must add the line
  // ending.
  EXPECT_EQ(TodoLineParser::serialize(*todo), "- [ ] a ➕ 2024-01-02");
}
