/*
 * Checks how a note's frontmatter properties are presented: which symbol, label and date form they
 * get, and which of them are listed at all. Keys are matched without regard to case, and for the
 * symbol a known key decides before the value is looked at. The date functions take today's date
 * as an argument, so results do not depend on the day the tests run.
 */
#include "core/notes/NoteProperties.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

using Frontmatter::Entry;
using Frontmatter::Value;

namespace {

// Comparing the keys checks which entries remain and in what order.
QStringList keys(const QList<Entry>& entries) {
  QStringList out;
  for (const Entry& e : entries) out << e.key;
  return out;
}

}  // namespace

TEST(NotePropertiesTest, SymbolKeyRulesComeFirst) {
  struct Case {
    QString key;
    Value value;
    QString symbol;
  };
  // "status" and "tags" keep their symbols even with a date or a list as value. For other keys the
  // value decides: a list gets the bullet symbol even when empty, and text gets the calendar only
  // if it reads as a date. That is why "due" appears with two different symbols.
  const Case cases[] = {
      {"Status", Value::list({"a", "b"}), "circle.dashed"},
      {"STATUS", Value::text("2024-03-05"), "circle.dashed"},
      {"Tags", Value::text("idee"), "tag"},
      {"due", Value::text("2024-03-05"), "calendar"},
      {"due", Value::text(" 2024-03-05\t"), "calendar"},
      {"due", Value::text("morgen"), "text.alignleft"},
      {"owner", Value::list({}), "list.bullet"},
      {"owner", Value::text(""), "text.alignleft"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    EXPECT_EQ(NoteProperties::symbol(c.key, c.value), c.symbol);
  }
}

TEST(NotePropertiesTest, ReadsOnlyTenCharacterIsoDays) {
  struct Case {
    QString text;
    std::optional<QDate> day;
  };
  // Spaces and tabs at the ends are trimmed, and then exactly ten characters have to remain. The
  // shape alone is not enough: month 13 and 30 February are refused too.
  const Case cases[] = {
      {" 2024-03-05\t", QDate(2024, 3, 5)},
      {"2024-03-05", QDate(2024, 3, 5)},
      {"2024-3-5", std::nullopt},
      {"2024-03-05 10:00", std::nullopt},
      {"2024-13-05", std::nullopt},
      {"2023-02-30", std::nullopt},
      {"05.03.2024", std::nullopt},
      {"2024-03-05\n", std::nullopt},  // a line break is not trimmed
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(NoteProperties::date(c.text), c.day);
  }
  // Writing a day out pads month and day to two digits, the form that date() reads.
  EXPECT_EQ(NoteProperties::iso(QDate(2024, 3, 5)), "2024-03-05");
}

TEST(NotePropertiesTest, ShortDateShowsTheYearOnlyOutsideThisYear) {
  // Of the three days below only the first falls in this year, so it alone is shown without the
  // year; later years show it just as earlier ones do.
  const QDate today(2025, 3, 10);
  EXPECT_EQ(NoteProperties::shortDate(QDate(2025, 3, 5), today), "Mi., 5.3.");
  EXPECT_EQ(NoteProperties::shortDate(QDate(2024, 12, 24), today), "Di., 24.12.2024");
  EXPECT_EQ(NoteProperties::shortDate(QDate(2026, 1, 1), today), "Do., 1.1.2026");
}

TEST(NotePropertiesTest, Labels) {
  // The spellings of the due key share the label "Fällig". Other keys get a capital first letter
  // and keep the rest, so "myKey" becomes "MyKey" and not "Mykey". The last key begins with a
  // character that takes two code units and has no capital form; it has to come back whole.
  const std::pair<QString, QString> cases[] = {
      {"status", "Status"},
      {"FAELLIG", "Fällig"},
      {"fällig", "Fällig"},
      {"Due", "Fällig"},
      {"tags", "Tags"},
      {"Datum", "Datum"},
      {"date", "Date"},
      {"über", "Über"},
      {"priority", "Priority"},
      {"myKey", "MyKey"},
      {"", ""},
      {"𝒶bc", "𝒶bc"},
  };
  for (const auto& [key, label] : cases)
    EXPECT_EQ(NoteProperties::label(key), label) << key.toStdString();
}

TEST(NotePropertiesTest, VisibleHidesOnlyTagsOfSystemTags) {
  const QList<Entry> entries{
      {"tags", Value::list({"project/alpha", "Type/Note"})},
      {"status", Value::text("offen")},
  };
  // Both tags are system tags, "Type/Note" despite its capitals, so the whole entry disappears.
  // With true as the second argument nothing is filtered.
  EXPECT_EQ(keys(NoteProperties::visible(entries, false)), QStringList{"status"});
  EXPECT_EQ(keys(NoteProperties::visible(entries, true)), (QStringList{"tags", "status"}));

  struct Case {
    Entry entry;
    bool listed;
  };
  // One ordinary tag such as "idee" keeps the entry listed. An empty list or empty text stays too,
  // although it holds no ordinary tag. A single tag given as text is judged like a list of one.
  // The rule looks at the key "tags" alone, so "projects" with the same value remains.
  const Case cases[] = {
      {{"Tags", Value::list({"project/alpha", "idee"})}, true},
      {{"tags", Value::text("project/alpha")}, false},
      {{"tags", Value::list({})}, true},
      {{"tags", Value::text("")}, true},
      {{"projects", Value::list({"project/alpha"})}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.key.toStdString());
    EXPECT_EQ(NoteProperties::visible({c.entry}, false).size(), c.listed ? 1 : 0);
  }
}

TEST(NotePropertiesTest, DateKeysAndSuggestions) {
  for (const char* k : {"Due", "DATUM", "fällig", "Faellig", "date"})
    EXPECT_TRUE(NoteProperties::isDateKey(QString::fromUtf8(k))) << k;
  // The whole key has to match: "dates" is not accepted for starting with "date".
  for (const char* k : {"deadline", "dates", ""})
    EXPECT_FALSE(NoteProperties::isDateKey(QString::fromUtf8(k))) << k;
  QStringList menu;
  for (const auto& s : NoteProperties::suggestions()) menu << s.key + "=" + s.label;
  // The order is part of the expectation, and each suggested key comes with the same label that
  // label() gives it.
  EXPECT_EQ(menu, (QStringList{"status=Status", "fällig=Fällig", "tags=Tags"}));
}
