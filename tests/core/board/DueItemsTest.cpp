/*
 * Covers how due dates are read from a note's header and gathered into a list. parseDate turns one
 * value into a local midnight, dueDate looks for a usable value under the known keys, and collect
 * does this for a set of notes, counts the days from today and sorts. The inputs are built as
 * small note texts, so the whole path from text to list is exercised.
 */
#include "core/board/DueItems.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

using testing_support::local;

namespace {

// The opening "---" is the first line of the note, which is where the header has to be.
QString note(const QString& frontmatter) { return "---\n" + frontmatter + "\n---\nText\n"; }

TEST(DueItemsTest, ParsesDates) {
  const QDateTime march1 = local(2025, 3, 1, 0);
  struct Case {
    QString text;
    bool readable;
  };
  // Outer whitespace is removed first, then quotes, even nested ones of both kinds. Blanks inside
  // the quotes are not trimmed, so "\" 2025-03-01\"" fails. Days and months need two digits, and
  // the date must exist, which rules out 30 February.
  const Case cases[] = {
      {"2025-03-01", true},
      {"01.03.2025", true},
      {"  2025-03-01 \n", true},
      {"\"2025-03-01\"", true},
      {"'01.03.2025'", true},
      {"\"'2025-03-01'\"", true},
      {"2025-3-1", false},
      {"2025-03-01T10:00", false},
      {"\" 2025-03-01\"", false},
      {"2025-02-30", false},
      {"bald", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const auto date = DueItems::parseDate(c.text);
    EXPECT_EQ(bool(date), c.readable) << c.text.toStdString();
    if (date && c.readable) {
      EXPECT_EQ(*date, march1) << c.text.toStdString();
    }
  }
}

TEST(DueItemsTest, TakesTheFirstKeyWithADate) {
  EXPECT_EQ(DueItems::keys(), (QStringList{"fällig", "faellig", "due"}));
  // An unreadable value does not end the search: "bald" is no date, so the later key "due" is
  // used.
  EXPECT_EQ(DueItems::dueDate(note("fällig: bald\ndue: 2025-03-01")), local(2025, 3, 1, 0));
  EXPECT_EQ(DueItems::dueDate(note("Fällig: 02.03.2025")), local(2025, 3, 2, 0));
  // A date inside a list is not picked up; it has to be the value of the key itself.
  EXPECT_EQ(DueItems::dueDate(note("due:\n  - 2025-03-01")), std::nullopt);
  EXPECT_EQ(DueItems::dueDate("Text ohne Kopf\n"), std::nullopt);
}

TEST(DueItemsTest, CollectsWithinTheWindowInOrder) {
  // "n/blank" has an empty line before its header and so counts as a note without one. "n/later"
  // is eight days away, one more than the window of 7.
  const QList<DueItems::Note> notes{
      {"n/later", "Später", note("due: 2025-03-18")},
      {"n/beta", "beta", note("due: 2025-03-11")},
      {"n/old", "Alt", note("due: 2025-02-08")},
      {"n/alpha", "Alpha", note("due: 2025-03-11")},
      {"n/blank", "Leer", "\n" + note("due: 2025-03-10")},
      {"n/none", "Ohne", note("titel: x")},
      {"n/today", "Heute", note("faellig: 10.03.2025")},
      {"n/past", "Vorbei", note("due: 2025-03-08")},
      {"n/astral", "\U0001F600", note("due: 2025-03-11")},
      {"n/private", "\uE000", note("due: 2025-03-11")},
  };
  // Half an hour before midnight the next day still counts as one day left, so the time of day
  // must not enter the count.
  const QDateTime today = local(2025, 3, 10, 23, 30);
  const auto describe = [](const QList<DueItem>& items) {
    QStringList out;
    for (const DueItem& i : items) out << i.noteId + ':' + QString::number(i.daysLeft);
    return out;
  };
  // The window limits the future alone, so a note 30 days overdue is still listed. Equal days are
  // ordered by title without regard to case, then by code point: U+E000 comes before U+1F600,
  // although the latter's first UTF-16 unit, 0xD83D, is the smaller one.
  EXPECT_EQ(describe(DueItems::collect(notes, today, 7)),
            (QStringList{"n/old:-30", "n/past:-2", "n/today:0", "n/alpha:1", "n/beta:1",
                         "n/private:1", "n/astral:1"}));
  EXPECT_EQ(describe(DueItems::collect(notes, today, std::nullopt)).last(), "n/later:8");
  EXPECT_TRUE(DueItems::collect(notes, today, 7).first().overdue());
  // Due today is not yet overdue.
  EXPECT_FALSE(DueItems::collect(notes, today, 7)[2].overdue());
  EXPECT_TRUE(DueItems::collect({}, today, 7).isEmpty());
}

// Across the change to summer time the count is still in calendar days.
TEST(DueItemsTest, CountsCalendarDaysAcrossDaylightSavingTime) {
  // Set up before the dates, so the zone is already in force when they are built.
  testing_support::ScopedTimeZone zone("Europe/Berlin");
  const QList<DueItems::Note> notes{{"n", "N", note("due: 2025-04-01")}};
  const auto items = DueItems::collect(notes, local(2025, 3, 29, 0, 10), std::nullopt);
  ASSERT_EQ(items.size(), 1);
  // From 00:10 on 29 March to midnight on 1 April just 70 hours and 50 minutes pass, because the
  // night of the 30th loses an hour. Dividing by 24 hours and cutting off would give 2.
  EXPECT_EQ(items[0].daysLeft, 3);
  EXPECT_EQ(items[0].date, local(2025, 4, 1, 0));
}

}  // namespace
