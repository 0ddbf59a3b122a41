#include "core/text/MomentFormat.h"

#include <gtest/gtest.h>

TEST(MomentFormat, ConvertsToDatePatterns) {
  const std::pair<QString, QString> cases[] = {
      {"YYYY-MM-DD", "yyyy-MM-dd"},
      {"DD.MM.YYYY", "dd.MM.yyyy"},
      {"dddd, Do MMMM", "EEEE, d. MMMM"},
      {"YYYY [KW]ww", "yyyy 'KW'ww"},
      {"YYYY/MM/YYYY-MM-DD", "yyyy/MM/yyyy-MM-dd"},
      // A date pattern given as moment format: lower-case y and d are no moment tokens.
      {"yyyy-MM-dd", "'yyyy'-MM-'dd'"},
      {"ddd D MMM YY, h:mm A", "EEE d MMM yy, h:mm a"},
      {"HH:mm:ss E w", "HH:mm:ss e w"},
      {"Qo", "'Qo'"},
      {"Mo", "M'o'"},
      // Apostrophes are doubled, inside a quoted literal too.
      {"YYYY'MM", "yyyy''MM"},
      {"[it's] D", "'it''s' d"},
      // Brackets: an empty pair adds nothing, literals run together with letters, and an
      // opening bracket without a closing one is an ordinary character.
      {"[]YYYY", "yyyy"},
      {"[Tag ]Do[x]Q", "'Tag 'd.'xQ'"},
      {"[YYYY", "[yyyy"},
      {"YYYY]", "yyyy]"},
      {QString::fromUtf8("[März] Über"), QString::fromUtf8("'März' 'Über'")},
      {"", ""},
  };
  for (const auto& [moment, pattern] : cases)
    EXPECT_EQ(MomentFormat::toDateFormat(moment), pattern) << moment.toStdString();
}

TEST(MomentFormat, LongerTokensComeBeforeTheirPrefixes) {
  const QList<MomentFormat::Token>& table = MomentFormat::tokens();
  ASSERT_EQ(table.size(), 23);
  for (qsizetype i = 0; i < table.size(); ++i)
    for (qsizetype j = i + 1; j < table.size(); ++j)
      EXPECT_FALSE(table[j].moment.startsWith(table[i].moment) &&
                   table[j].moment != table[i].moment)
          << table[j].moment.toStdString() << " is shadowed";
}
