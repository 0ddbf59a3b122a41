/*
 * Checks the small line of facts shown for a note: how counts, edit time and subtitle become text,
 * how a time becomes a relative phrase, and how one pass over the Markdown yields counts,
 * properties and headings. The current time is passed in as a fixed value, so the expected texts
 * do not depend on when the tests run.
 */
#include "app/note/NoteMeta.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/TestSupport.h"

using NoteMeta::Style;
using testing_support::local;

TEST(NoteMetaTest, Texts) {
  const QDateTime now = local(2025, 3, 10, 12);
  // 20 seconds ago, well under the minute at which the wording changes.
  const QDateTime justNow = now.addSecs(-20);
  struct Case {
    const char* name;
    Style style;
    std::optional<QString> subtitle;
    int open, done;
    std::optional<QDateTime> edited;
    QString text;
  };
  // Progress adds both counts for its total: 3 open and 2 done give "2 von 5". With both at 0 the
  // counts vanish, but a single 0 is still written out. The saved style shows no counts at all, so
  // without a date and subtitle its text is empty.
  const QList<Case> cases{
      {"sentence",
       Style::sentence,
       {},
       3,
       2,
       justNow,
       "Zuletzt bearbeitet gerade eben · 3 offen · 2 erledigt"},
      {"progress", Style::progress, {}, 3, 2, justNow, "2 von 5 erledigt · gerade eben"},
      {"saved", Style::saved, {}, 3, 2, justNow, "Gespeichert · gerade eben"},
      {"no entries", Style::sentence, {}, 0, 0, justNow, "Zuletzt bearbeitet gerade eben"},
      {"no entries progress", Style::progress, {}, 0, 0, justNow, "gerade eben"},
      {"subtitle alone", Style::sentence, QString("Alpha"), 0, 0, {}, "Alpha"},
      {"only open", Style::sentence, {}, 4, 0, {}, "4 offen · 0 erledigt"},
      {"only open progress", Style::progress, {}, 4, 0, {}, "0 von 4 erledigt"},
      {"subtitle first", Style::saved, QString("Heute"), 1, 1, now.addSecs(-300),
       "Heute · Gespeichert · vor 5 Min."},
      {"nothing", Style::saved, {}, 2, 2, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NoteMeta::text(c.style, c.subtitle, c.open, c.done, c.edited, now), c.text);
  }
}

TEST(NoteMetaTest, RelativeSwitchesAtOneMinute) {
  const QDateTime now = local(2025, 3, 10, 12);
  EXPECT_EQ(NoteMeta::relative(std::nullopt, now), std::nullopt);
  EXPECT_EQ(NoteMeta::relative(now.addSecs(-59), now), "gerade eben");
  EXPECT_EQ(NoteMeta::relative(now.addSecs(3600), now), "gerade eben");  // the future
  // 60 seconds is the first value that counts as a minute; 59 above is the last that does not.
  EXPECT_EQ(NoteMeta::relative(now.addSecs(-60), now), "vor 1 Min.");
  EXPECT_EQ(NoteMeta::relative(now.addDays(-2), now), "vor 2 Tagen");
}

TEST(NoteMetaTest, DigestCountsEntriesAndReadsPropertiesAndHeadings) {
  const QString text =
      "---\nstatus: offen\ntags: [a]\n---\n# Eins\n→ a\n→ b\n✓ c\n## Zwei\n→ d\n✓ e\n### "
      "Drei\ntext\n";
  const NoteMeta::Digest d = NoteMeta::digest(text);
  EXPECT_EQ(d.open, 3);
  EXPECT_EQ(d.done, 2);
  ASSERT_EQ(d.properties.size(), 2);
  EXPECT_EQ(d.properties.at(0).key, "status");
  QStringList headings;
  for (const auto& h : d.headings)
    headings << QStringLiteral("%1:%2@%3").arg(h.level).arg(h.text).arg(h.line);
  EXPECT_EQ(headings, (QStringList{"1:Eins@4", "2:Zwei@8", "3:Drei@11"}));
  // Empty text must equal a default Digest, so no count or list may be filled in for it.
  EXPECT_EQ(NoteMeta::digest(""), NoteMeta::Digest{});
}

TEST(NoteMetaTest, ModificationDate) {
  testing_support::TempVault v;
  const QString path = v.write("a.md", QString("x"));
  EXPECT_TRUE(NoteMeta::modificationDate(path).has_value());
  // A missing file gives no date rather than an invalid one.
  EXPECT_EQ(NoteMeta::modificationDate(v.path("missing.md")), std::nullopt);
}
