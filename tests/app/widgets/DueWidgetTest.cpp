/*
 * Checks how the due list words, filters, colours and refreshes its rows, and what a click on one
 * does. The widget tests write project notes with a due date into the temporary vault, start the
 * application state, wait for the index and only then build the widget, so the rows come from
 * indexed notes. They read the result back through the child row widgets. The fixture's clock
 * supplies today, which keeps labels such as "morgen" repeatable.
 */
#include "app/widgets/DueWidget.h"

#include <QTest>

#include "app/look/Theme.h"
#include "app/widgets/DayWatch.h"
#include "app/widgets/WidgetRow.h"
#include "tests/app/widgets/WidgetFixture.h"

namespace {

class DueWidgetTest : public WidgetFixture {
 protected:
  // Builds the widget straight from an instance, so the store need not know it. The fixed id
  // "due-1" matters only where a test also puts that id into the store and changes its options
  // there.
  std::unique_ptr<DueWidget> make(QMap<QString, QString> options = {}) {
    WidgetInstance w = WidgetInstance::make("due-1", WidgetKind::due);
    w.options = options;
    auto widget = std::make_unique<DueWidget>(env(), w);
    widget->resize(300, 400);
    return widget;
  }
  // The note takes the name of its folder, and that name is what the tests expect as row title.
  // The date goes into the front matter unchanged, so a test can try another spelling such as
  // 05.03.2025.
  void project(const QString& name, const QString& due) {
    put("Projekte/" + name + "/" + name + ".md", "---\nfällig: " + due + "\n---\nText\n");
  }
  // "title: label" per row, in order.
  static QStringList rows(const DueWidget& w) {
    QStringList out;
    // Rows that were taken out are deleted later, so right after a recompute the old ones may
    // still be found next to the new ones.
    for (WidgetRow* r : w.findChildren<WidgetRow*>())
      if (!removed(r)) out.append(r->title() + ": " + r->detail());
    return out;
  }
};

// The fixture's clock stands at Monday 10 March 2025, 09:00.
TEST_F(DueWidgetTest, LabelsByDaysLeft) {
  const QDate today(2025, 3, 10);
  struct Case {
    qint64 days;
    QString label;
  };
  // Six days ahead still counts the days, seven switches to weekday and date. The year is added
  // only when it differs from today's: 300 days after 10 March 2025 is 4 January 2026.
  const Case cases[] = {{0, "heute"},         {1, "morgen"},         {2, "in 2 Tagen"},
                        {6, "in 6 Tagen"},    {7, "Mo., 17.3."},     {-1, "seit gestern"},
                        {-5, "seit 5 Tagen"}, {300, "So., 4.1.2026"}};
  for (const Case& c : cases) {
    DueItem item;
    // Count and date are separate fields, so both are derived from the same offset to keep them in
    // agreement.
    item.daysLeft = c.days;
    item.date = QDateTime(today.addDays(c.days), QTime(0, 0));
    EXPECT_EQ(DueWidget::label(item, today), c.label) << c.days;
  }
}

TEST_F(DueWidgetTest, RowsWindowAndColours) {
  const ScopedLook look(ScopedLook::light());
  project("Alpha", "2025-03-09");
  project("Beta", "2025-03-10");
  project("Gamma", "2025-03-16");
  project("Delta", "2025-03-17");
  project("Eps", "2025-03-30");
  project("Zeta", "05.03.2025");
  AppState& s = start();
  waitForIndex(s);
  struct Case {
    QMap<QString, QString> options;
    QStringList rows;
  };
  // The limit is inclusive and defaults to 7: Delta, seven days away, stays with "7" and drops out
  // with "6". A word that is no number, like "bald", lists everything as "all" does. A negative
  // limit is taken literally, so "-3" keeps Zeta at -5 and loses Alpha at -1.
  const Case cases[] = {
      {{},
       {"Zeta: seit 5 Tagen", "Alpha: seit gestern", "Beta: heute", "Gamma: in 6 Tagen",
        "Delta: Mo., 17.3."}},
      {{{"range", "7"}},
       {"Zeta: seit 5 Tagen", "Alpha: seit gestern", "Beta: heute", "Gamma: in 6 Tagen",
        "Delta: Mo., 17.3."}},
      {{{"range", "6"}},
       {"Zeta: seit 5 Tagen", "Alpha: seit gestern", "Beta: heute", "Gamma: in 6 Tagen"}},
      {{{"range", "all"}},
       {"Zeta: seit 5 Tagen", "Alpha: seit gestern", "Beta: heute", "Gamma: in 6 Tagen",
        "Delta: Mo., 17.3.", "Eps: So., 30.3."}},
      {{{"range", "bald"}},
       {"Zeta: seit 5 Tagen", "Alpha: seit gestern", "Beta: heute", "Gamma: in 6 Tagen",
        "Delta: Mo., 17.3.", "Eps: So., 30.3."}},
      {{{"range", "-3"}}, {"Zeta: seit 5 Tagen"}},
  };
  for (const Case& c : cases) {
    auto w = make(c.options);
    EXPECT_EQ(rows(*w), c.rows) << c.options.value("range").toStdString();
  }
  auto w = make();
  const QColor accent = Theme::palette().accentNS;
  for (WidgetRow* r : w->findChildren<WidgetRow*>()) {
    if (removed(r)) continue;
    if (r->title() == "Alpha") {
      EXPECT_EQ(r->symbol(), "exclamationmark.circle.fill");
      EXPECT_EQ(r->symbolColor(), accent);
      EXPECT_EQ(r->detailColor(), accent);
    } else if (r->title() == "Beta") {
      // A note due today shares the accent colour of the label with overdue ones, but its symbol
      // stays a faint plain circle.
      EXPECT_EQ(r->symbol(), "circle");
      EXPECT_EQ(r->symbolColor(), Theme::inkNS(0.45));
      EXPECT_EQ(r->detailColor(), accent);
    } else if (r->title() == "Gamma") {
      EXPECT_EQ(r->detailColor(), Theme::inkNS(0.3));
    }
  }
}

TEST_F(DueWidgetTest, ChangingTheRangeRecomputesAtOnce) {
  project("Eps", "2025-03-30");
  AppState& s = start();
  waitForIndex(s);
  // The store can only update a widget that is in its layout, so the instance goes there under the
  // same id that make() uses.
  setLayout({WidgetInstance::make("due-1", WidgetKind::due)});
  auto w = make();
  // Eps is 20 days away and thus beyond the default window of 7 days.
  EXPECT_EQ(rows(*w), QStringList());
  store->updateWidget("due-1", [](WidgetInstance& i) { i.options["range"] = "30"; });
  // No event loop runs in between, so the widget has to recompute within updateWidget() itself.
  EXPECT_EQ(rows(*w), QStringList({"Eps: So., 30.3."}));
}

TEST_F(DueWidgetTest, TomorrowBecomesTodayAfterMidnightWithoutARebuild) {
  project("Beta", "2025-03-11");
  AppState& s = start();
  waitForIndex(s);
  auto w = make();
  EXPECT_EQ(rows(*w), QStringList({"Beta: morgen"}));
  const qint64 version = s.indexVersion();
  // The clock jumps to one minute past midnight and check() is called by hand, so nothing waits
  // for a real change of day. The unchanged index version below shows that the label moved on
  // without new indexing.
  clock.set(testing_support::local(2025, 3, 11, 0, 1));
  w->dayWatch()->check();
  EXPECT_EQ(rows(*w), QStringList({"Beta: heute"}));
  EXPECT_EQ(s.indexVersion(), version);
}

TEST_F(DueWidgetTest, AClickOpensTheNote) {
  project("Beta", "2025-03-11");
  AppState& s = start();
  waitForIndex(s);
  auto w = make();
  w->show();
  auto rowsShown = w->findChildren<WidgetRow*>();
  ASSERT_EQ(rowsShown.size(), 1);
  QTest::mouseClick(rowsShown.first(), Qt::LeftButton);
  ASSERT_FALSE(s.recentNotes().isEmpty());
  EXPECT_EQ(s.index().noteWithId(s.recentNotes().first())->title(), "Beta");
}

}  // namespace
