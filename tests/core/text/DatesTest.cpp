/*
 * Checks the date helpers: formatting and strict parsing with an explicit locale, the start of a
 * day, and relative times in German. Three of the tests set the process time zone through
 * ScopedTimeZone before they build a date. Relative times are measured against a given now, so the
 * real clock plays no part.
 */
#include <gtest/gtest.h>

#include "core/text/Dates.h"
#include "tests/support/TestSupport.h"

using testing_support::local;

TEST(Dates, FormatsWithExplicitLocale) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  const QDateTime t = local(2024, 3, 5, 9, 7);
  EXPECT_EQ(Dates::format(t, "yyyy-MM-dd", Dates::posix), "2024-03-05");
  EXPECT_EQ(Dates::format(t, "EEEE, d. MMMM yyyy", Dates::german), "Dienstag, 5. März 2024");
  EXPECT_EQ(Dates::format(t, "HH:mm", Dates::posix), "09:07");
  EXPECT_EQ(Dates::format(QDate(2024, 12, 31), "yyyy-MM-dd", Dates::posix), "2024-12-31");
}

TEST(Dates, ParsingIsStrict) {
  testing_support::ScopedTimeZone tz("Europe/Berlin");
  // Parsing takes the whole text or nothing: one-digit fields, a trailing x and 29 February in
  // 2023, no leap year, all fail.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"2024-02-29", true},
               {"2023-02-29", false},
               {"2024-13-01", false},
               {"2024-02-30", false},
               {"2024-2-3", false},
               {"2024-02-03x", false},
               {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(Dates::parseDay(c.text, "yyyy-MM-dd", Dates::posix).has_value(), c.ok) << c.text;
  EXPECT_EQ(Dates::parseDay("2024-02-29", "yyyy-MM-dd", Dates::posix), QDate(2024, 2, 29));
  EXPECT_EQ(Dates::parseDay("5. März 2024", "d. MMMM yyyy", Dates::german), QDate(2024, 3, 5));
}

TEST(Dates, DaysStartAtLocalMidnightInTheProcessZone) {
  testing_support::ScopedTimeZone tz("America/New_York");
  // 23:30 in New York in June is already 03:30 of the next day in UTC, so taking the day from UTC
  // would give 2 June here.
  const QDateTime late = local(2024, 6, 1, 23, 30);
  EXPECT_EQ(Dates::format(late, "yyyy-MM-dd", Dates::posix), "2024-06-01");
  EXPECT_EQ(Dates::startOfDay(late), local(2024, 6, 1, 0, 0));
  EXPECT_EQ(Dates::format(late.addSecs(3600), "yyyy-MM-dd", Dates::posix), "2024-06-02");
}

TEST(Dates, RelativeTakesTheLargestWholeUnit) {
  const QDateTime now = local(2025, 3, 10, 12);
  struct Case {
    QDateTime moment;
    QString text;
  };
  // Units are cut down, not rounded: 3599 seconds are 59 minutes and 13 days one week. From 10
  // February 12:00 a full calendar month has passed; from an hour later it has not, so 27 whole
  // days give 3 weeks.
  const Case cases[] = {
      {now.addSecs(-30), "vor 30 Sek."},
      {now.addSecs(-60), "vor 1 Min."},
      {now.addSecs(-59 * 60 - 59), "vor 59 Min."},
      {now.addSecs(-2 * 3600 - 5), "vor 2 Std."},
      {now.addDays(-1), "vor 1 Tag"},
      {now.addDays(-13), "vor 1 Woche"},
      {local(2025, 2, 10, 12), "vor 1 Monat"},
      {local(2025, 2, 10, 13), "vor 3 Wochen"},
      {local(2023, 3, 9, 12), "vor 2 Jahren"},
      {now.addSecs(3 * 3600), "in 3 Std."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(Dates::relative(c.moment, now, Dates::german), c.text);
  }
}
