/*
 * Checks the board's lists of pins, recent notes and terminals: which rows appear, in what order,
 * with which symbol and detail, and how they follow changes. A helper flattens a widget into
 * strings, so one comparison covers rows, tiles and the empty hint. Pins and recent notes are
 * written straight into the preferences, while terminal rows are either set by hand or come from a
 * session registry the widget follows. Clicks are judged by what they select, open or report.
 */
#include <QTest>

#include "app/look/Theme.h"
#include "app/state/TerminalSessions.h"
#include "app/terminal/TerminalSession.h"
#include "app/widgets/PinnedWidget.h"
#include "app/widgets/RecentWidget.h"
#include "app/widgets/TerminalsWidget.h"
#include "app/widgets/WidgetRow.h"
#include "core/vault/SidebarPins.h"
#include "tests/app/widgets/WidgetFixture.h"

namespace {

// "symbol title|detail" of each shown row, in order; an empty hint as "(hint)".
QStringList shown(const QWidget& w) {
  QStringList out;
  // The search goes through the whole tree, so the inner parts of a row turn up too; they match
  // none of the three casts and drop out. Visibility is not asked for, which lets the tests read a
  // widget that was never shown.
  for (QWidget* child : w.findChildren<QWidget*>()) {
    if (removed(child)) continue;
    if (auto* r = qobject_cast<WidgetRow*>(child))
      out.append(r->symbol() + " " + r->title() + (r->detail().isEmpty() ? "" : "|" + r->detail()));
    else if (auto* e = qobject_cast<WidgetEmpty*>(child))
      out.append("(" + e->text() + ")");
    else if (auto* t = qobject_cast<PinnedTile*>(child))
      out.append("tile " + t->accessibleName());
  }
  return out;
}

class ListWidgetsTest : public WidgetFixture {
 protected:
  WidgetInstance with(WidgetKind kind, QMap<QString, QString> options = {}) {
    WidgetInstance w = WidgetInstance::make(toRaw(kind) + "-1", kind);
    w.options = options;
    return w;
  }
};

TEST_F(ListWidgetsTest, PinnedShowsWhatResolvesInPinOrder) {
  put("Projekte/Alpha/Alpha.md", "main");
  put("Projekte/Alpha/Plan.md", "plan");
  // Lies in a folder outside the vault, so its pin resolves only while the state holds it as an
  // opened file.
  const QString outside = aux.path() + "/draussen.md";
  {
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  AppState& s = start();
  const Tool uhr = *s.createTool("Uhr", "", {}, false, false);
  s.openFile(outside);
  // Of these seven pins "pg:private", "p:gone" and "whatever" give no row. The other four keep
  // their pin order, whatever their kind: a project, a tool, an outside file and a file in the
  // vault.
  defaults->setValue(PinnedWidget::pinsKey,
                     SidebarPins({"pg:private", "p:alpha", "t:Uhr", "p:gone", "f:" + outside,
                                  "s:" + vault.path("Projekte/Alpha/Plan.md"), "whatever"})
                         .json());
  PinnedWidget w(env(), with(WidgetKind::pinned));
  EXPECT_EQ(shown(w), QStringList({"folder Alpha", uhr.manifest.icon + " Uhr", "doc.text draussen",
                                   "doc.on.doc Plan"}));

  // Closing the outside file drops its pin from the widget.
  s.closeFile(outside);
  EXPECT_EQ(shown(w).size(), 3);

  // Tiles only for exactly "tiles"; a click navigates.
  for (const QString& mode : {QString("Tiles"), QString("grid")}) {
    PinnedWidget other(env(), with(WidgetKind::pinned, {{"mode", mode}}));
    EXPECT_FALSE(other.tiles());
  }
  PinnedWidget tiles(env(), with(WidgetKind::pinned, {{"mode", "tiles"}}));
  tiles.resize(300, 200);
  tiles.show();
  auto found = tiles.findChildren<PinnedTile*>();
  ASSERT_EQ(found.size(), 3);
  // With the outside file closed the tiles are Alpha, Uhr and Plan, so index 1 is the tool.
  QTest::mouseClick(found.at(1), Qt::LeftButton);
  EXPECT_EQ(s.lastSelection(), "t:Uhr");
}

TEST_F(ListWidgetsTest, PinnedWithoutPinsShowsTheHint) {
  // Text that cannot be parsed counts as no pins at all and leads to the hint.
  defaults->setValue(PinnedWidget::pinsKey, QString("kein json"));
  PinnedWidget w(env(), with(WidgetKind::pinned));
  EXPECT_EQ(shown(w),
            QStringList({"(Nichts angeheftet — Rechtsklick in der Seitenleiste → „Anheften“.)"}));
}

TEST_F(ListWidgetsTest, RecentSkipsWhatTheIndexLostAndHonoursTheCount) {
  QStringList ids;
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
    put(QString("Projekte/%1/%1.md").arg(name), "text");
  AppState& s = start();
  waitForIndex(s);
  for (const IndexedNote& n : s.index().notes())
    if (n.source.kind == NoteKind::project) ids.append(n.source.id);
  ASSERT_EQ(ids.size(), 8);
  // Sorting makes the ids follow the letters A to H, so the test does not depend on the order of
  // the index.
  std::sort(ids.begin(), ids.end());
  QStringList recent = ids;
  // An id without a note goes in second place, where a gap or an empty row would show up at once
  // between A and B.
  recent.insert(1, "weg/verschwunden");
  QVariantList list;
  for (const QString& id : recent) list.append(id);
  defaults->setValue("recentNotes", list);

  struct Case {
    QString count;
    int rows;
  };
  // "5" still gives five rows although the lost id is among the first five, so lost notes are
  // dropped before the list is cut. A missing count or a word falls back to a default that has
  // room for all eight, while zero and negative numbers leave only the hint.
  for (const Case& c :
       {Case{"5", 5}, Case{"", 8}, Case{"viele", 8}, Case{"0", 0}, Case{"-2", 0}, Case{"12", 8}}) {
    // An empty count stands for an option that is not set, not for one set to an empty string.
    RecentWidget w(env(), with(WidgetKind::recent,
                               c.count.isEmpty() ? QMap<QString, QString>()
                                                 : QMap<QString, QString>{{"count", c.count}}));
    const QStringList rows = shown(w);
    if (c.rows == 0) {
      EXPECT_EQ(rows, QStringList({"(Noch nichts geöffnet.)"})) << c.count.toStdString();
      continue;
    }
    ASSERT_EQ(rows.size(), c.rows) << c.count.toStdString();
    EXPECT_TRUE(rows.at(0).startsWith("folder A")) << rows.at(0).toStdString();
    EXPECT_TRUE(rows.at(1).startsWith("folder B"));  // the lost one is skipped
  }

  // A click opens the note and puts it first.
  RecentWidget w(env(), with(WidgetKind::recent));
  w.show();
  QList<WidgetRow*> rows;
  for (WidgetRow* r : w.findChildren<WidgetRow*>())
    if (!removed(r)) rows.append(r);
  QTest::mouseClick(rows.at(2), Qt::LeftButton);
  EXPECT_EQ(s.recentNotes().first(), ids.at(2));
  // The list is refreshed later, hence the polling. The check for an empty list comes first
  // because first() must not be called on one.
  QTRY_VERIFY(!shown(w).isEmpty() && shown(w).first().startsWith("folder C"));
}

TEST_F(ListWidgetsTest, TerminalRowsAreSortedAndTellTheirState) {
  const ScopedLook look(ScopedLook::light());
  TerminalsWidget w(env(), with(WidgetKind::terminals));
  EXPECT_EQ(shown(w),
            QStringList({"(Keine Shell läuft — Strg+J in einem Projekt oder Werkzeug.)"}));
  using L = TerminalAttention::Level;
  // The expected order is that of a plain comparison of titles, capitals before small letters:
  // Uhr, Zeta, alpha, beta, gamma. An exit code outranks the attention level, so Zeta reads
  // "beendet (0)" despite its alert. Zero is a real exit code; only nullopt means that the shell
  // is still running.
  w.setRows({{"alpha", "alpha", std::nullopt, "~/a", L::none},
             {"tool/Uhr", "Uhr", std::nullopt, "~/Werkzeuge/Uhr", L::alert},
             {"zeta", "Zeta", 0, "~/z", L::alert},
             {"beta", "beta", std::nullopt, "~/b", L::unread},
             {"gamma", "gamma", -1, "~/g", L::none}});
  EXPECT_EQ(shown(w), QStringList({"wrench.and.screwdriver Uhr|wartet auf dich",
                                   "terminal Zeta|beendet (0)", "terminal alpha|läuft",
                                   "terminal beta|neue Ausgabe", "terminal gamma|beendet (-1)"}));
  QList<WidgetRow*> rows;
  for (WidgetRow* r : w.findChildren<WidgetRow*>())
    if (!removed(r)) rows.append(r);
  // The indexes follow the sorted order: 0 is the waiting Uhr, 1 the ended Zeta, 3 beta with new
  // output. Ended shells get the weaker ink, new output the stronger one.
  EXPECT_EQ(rows.at(0)->detailColor(), Theme::palette().accentNS);
  EXPECT_EQ(rows.at(0)->symbolColor(), Theme::palette().accentNS);
  EXPECT_EQ(rows.at(1)->detailColor(), Theme::inkNS(0.3));
  EXPECT_EQ(rows.at(3)->detailColor(), Theme::inkNS(0.55));
  EXPECT_EQ(rows.at(0)->toolTip(), "~/Werkzeuge/Uhr");
  QString opened;
  w.onOpen = [&](const QString& key) { opened = key; };
  w.show();
  QTest::mouseClick(rows.at(2), Qt::LeftButton);
  EXPECT_EQ(opened, "alpha");
}

TEST_F(ListWidgetsTest, TheTerminalsWidgetFollowsTheRegistry) {
  put("Projekte/Alpha/Alpha.md", "main");
  AppState& s = start();
  TerminalSessions::Options o;
  o.state = &s;
  o.defaults = defaults.get();
  o.beep = [] {};
  // The application is reported as inactive, the situation in which the bell below has to raise an
  // alert.
  o.applicationActive = [] { return false; };
  o.endAllAtQuit = false;
  // Declared before the widget and therefore destroyed after it, which keeps the pointer given to
  // follow() valid as long as the widget lives.
  TerminalSessions registry(o);
  TerminalsWidget w(env(), with(WidgetKind::terminals));
  w.follow(&registry);
  const TerminalTarget alpha = *s.terminalTarget("alpha");
  registry.demoSession(alpha, "sleep 30");
  QTRY_COMPARE(shown(w), QStringList({"terminal Alpha|läuft"}));
  registry.noteBell("alpha");
  QTRY_COMPARE(shown(w), QStringList({"terminal Alpha|wartet auf dich"}));
  // Sets the exit code by hand while the sleep command may still be running, so the test need not
  // wait for it. That is also why terminateAll() is called at the end.
  registry.existing("alpha")->setExitCode(3);
  QTRY_COMPARE(shown(w), QStringList({"terminal Alpha|beendet (3)"}));
  // Called directly, without a click, to check the handler the widget has when a test sets none of
  // its own.
  w.onOpen("alpha");
  EXPECT_EQ(s.lastSelection(), "p:alpha");
  registry.terminateAll();
}

}  // namespace
