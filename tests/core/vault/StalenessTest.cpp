#include <gtest/gtest.h>

#include "core/vault/Staleness.h"
#include "tests/support/TestSupport.h"

using testing_support::local;

namespace {

// The fixed slug "p" matters for the skip counts, whose keys are slug and text, such as "p|b".
Todo todo(const QString& text, std::optional<QDateTime> created) {
  Todo t;
  t.text = text;
  t.projectSlug = "p";
  t.createdAt = std::move(created);
  return t;
}

// Ignores the requested range, so a test can also return a number outside it.
Staleness::RandomSource fixed(double value) {
  return [value](double, double) { return value; };
}

}  // namespace

TEST(Staleness, StaleFromTheThresholdOn) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  const QDateTime now = local(2024, 3, 20, 12);
  const QDateTime weekAgo = now.addDays(-7);
  EXPECT_TRUE(Staleness::isStale(todo("a", weekAgo), now, 7));
  EXPECT_FALSE(Staleness::isStale(todo("a", weekAgo.addSecs(1)), now, 7));
  EXPECT_FALSE(Staleness::isStale(todo("a", std::nullopt), now, 7));

  Todo done = todo("a", now.addDays(-30));
  done.done = true;
  EXPECT_FALSE(Staleness::isStale(done, now, 7));
  Todo burning = todo("a", now.addDays(-30));
  burning.isBurning = true;
  EXPECT_FALSE(Staleness::isStale(burning, now, 7));

  Todo snoozed = todo("a", now.addDays(-30));
  snoozed.snoozedUntil = now.addSecs(1);
  EXPECT_FALSE(Staleness::isStale(snoozed, now, 7));
  snoozed.snoozedUntil = now;  // a snooze that ends now no longer protects
  EXPECT_TRUE(Staleness::isStale(snoozed, now, 7));
}

TEST(Staleness, StaleListIsOldestFirstAndStable) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  const QDateTime now = local(2024, 3, 20, 12);
  // b1 and b2 are equally old and must keep their input order.
  const QList<Todo> todos{todo("b1", now.addDays(-10)), todo("fresh", now.addDays(-1)),
                          todo("old", now.addDays(-40)), todo("b2", now.addDays(-10))};
  QStringList texts;
  for (const Todo& t : Staleness::staleTodos(todos, now, 7)) texts << t.text;
  EXPECT_EQ(texts, (QStringList{"old", "b1", "b2"}));
}

TEST(Staleness, WeightGrowsWithAgeAndSkips) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  const QDateTime now = local(2024, 3, 20, 12);
  // Skips add 0.5 each: four give 1 + 2 = 3. A missing date adds nothing for age, so three skips
  // give 2.5.
  EXPECT_DOUBLE_EQ(Staleness::weight(todo("a", now.addDays(-42)), 0, now), 4.0);
  EXPECT_DOUBLE_EQ(Staleness::weight(todo("a", now), 4, now), 3.0);
  EXPECT_DOUBLE_EQ(Staleness::weight(todo("a", std::nullopt), 3, now), 2.5);
  EXPECT_DOUBLE_EQ(Staleness::weight(todo("a", now.addDays(-7)), 0, now), 2.0);
  // A created date in the future would pull the weight down without end, so it stops at 0.1.
  EXPECT_DOUBLE_EQ(Staleness::weight(todo("a", now.addDays(7 * 100)), 0, now), 0.1);
}

TEST(Staleness, PickWalksTheRunningWeights) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  const QDateTime now = local(2024, 3, 20, 12);
  // Weights 1, 2 (two skips), 1: the sum is 4.
  const QList<Todo> todos{todo("a", now), todo("b", now), todo("c", now)};
  const SkipCounts skips{{"p|b", 2}};
  QList<std::pair<double, QString>> bounds{{0, "a"},     {0.999, "a"}, {1.0, "b"},
                                           {2.999, "b"}, {3.0, "c"},   {3.999999, "c"}};
  for (const auto& [r, text] : bounds)
    EXPECT_EQ(Staleness::pickNext(todos, skips, now, fixed(r))->text, text) << r;

  // Starts at values the draw cannot ask for, which shows that the source was really called.
  double lower = -1, upper = -1;
  Staleness::pickNext(todos, skips, now, [&](double lo, double hi) {
    lower = lo;
    upper = hi;
    return lo;
  });
  EXPECT_EQ(lower, 0.0);
  EXPECT_EQ(upper, 4.0);

  // A shortfall of the running total falls back to the last todo.
  EXPECT_EQ(Staleness::pickNext(todos, skips, now, fixed(4.0))->text, "c");
  EXPECT_EQ(Staleness::pickNext({todo("only", now)}, {}, now, fixed(0.7))->text, "only");
  EXPECT_FALSE(Staleness::pickNext({}, {}, now, fixed(0)));
}

TEST(Staleness, ConfrontModeAfterTenSkips) {
  EXPECT_FALSE(Staleness::isConfrontMode(10));
  EXPECT_TRUE(Staleness::isConfrontMode(11));
}
