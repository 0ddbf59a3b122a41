/*
 * Tests the rows of the command palette: which ones a query gives in switcher, command and search
 * mode, in what order, and what running them does. Rows come straight from the list functions with
 * a query, or from items() after the palette state has been given a mode and text; run(index) acts
 * on the latter. startPalette() waits for the index, so files must be put in the vault before it
 * to be found. Effects are checked where they land: the app state's selection, the settings, the
 * vault, or signals of the shared request hub.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "app/settings/AppSettings.h"
#include "app/state/RequestHub.h"
#include "core/notes/Templates.h"
#include "core/text/Files.h"
#include "platform/FileReveal.h"
#include "tests/app/palette/PaletteFixture.h"

using PaletteRowsTest = PaletteFixture;

TEST(PaletteEffective, ModeAndTextFromTheQuery) {
  // A leading ">" or "?" changes the mode in the switcher alone and is then removed; in the other
  // modes it stays part of the text. The prefix is looked for before trimming, so " >x" remains a
  // switcher query. Trimming also covers the no-break space and the em space of the last case.
  const struct {
    PaletteMode mode;
    const char* query;
    PaletteMode effective;
    const char* text;
  } cases[] = {
      {PaletteMode::switcher, "", PaletteMode::switcher, ""},
      {PaletteMode::switcher, " \tkunde ", PaletteMode::switcher, "kunde"},
      {PaletteMode::switcher, ">", PaletteMode::commands, ""},
      {PaletteMode::switcher, "> graph ", PaletteMode::commands, "graph"},
      {PaletteMode::switcher, "?", PaletteMode::search, ""},
      {PaletteMode::switcher, "?#arbeit", PaletteMode::search, "#arbeit"},
      {PaletteMode::switcher, " >x", PaletteMode::switcher, ">x"},  // only at the very start
      {PaletteMode::commands, ">x", PaletteMode::commands, ">x"},
      {PaletteMode::search, "?x", PaletteMode::search, "?x"},
      {PaletteMode::commands, "\u00a0neu\u2003", PaletteMode::commands, "neu"},
  };
  for (const auto& c : cases) {
    const auto e = PaletteRows::effective(c.mode, QString::fromUtf8(c.query));
    EXPECT_EQ(e.mode, c.effective) << c.query;
    EXPECT_EQ(e.text, QString::fromUtf8(c.text)) << c.query;
  }
}

TEST_F(PaletteRowsTest, EmptySwitcherKeepsSixtyRowsRecentFirstWithoutTools) {
  // Seventy notes exceed the limit of 60 rows. The number is padded to two digits, as in "Notiz
  // 07", so that order by name equals order by number.
  for (int i = 0; i < 70; ++i)
    put(QString("Projekte/Alpha/Notiz %1.md").arg(i, 2, 10, QChar('0')), "x");
  AppState& s = startPalette();
  // Without an existing tool, the check that no tool row appears would prove nothing.
  ASSERT_TRUE(s.createTool("Uhr", "", {}, false, false));
  ASSERT_GE(s.index().notes().size(), 70);
  const QString recent = s.index().notes().at(40).id();
  s.rememberRecent(s.index().notes().at(50).id());
  // The note remembered last comes first, so number 40 stands before number 50. The id remembered
  // after them belongs to no note and gets no row.
  s.rememberRecent(recent);
  s.rememberRecent("gibt/es/nicht");

  const QList<PaletteItem> list = rows->switcherItems("");
  ASSERT_EQ(list.size(), 60);
  EXPECT_EQ(list[0].id, "start");
  EXPECT_EQ(list[0].title, "Start");
  EXPECT_EQ(list[1].id, recent);
  EXPECT_EQ(list[2].id, s.index().notes().at(50).id());
  EXPECT_EQ(list[3].id, s.index().notes().at(0).id());
  QStringList all = ids(list);
  // removeDuplicates() returns how many it removed. Taken in index order, the 57 rows after the
  // start row and the two recent notes reach past number 50, so a recent note listed a second time
  // would show up here.
  EXPECT_EQ(all.removeDuplicates(), 0);
  for (const QString& id : all) EXPECT_FALSE(id.startsWith("tool:")) << id.toStdString();
}

TEST_F(PaletteRowsTest, SwitcherRanksTitlesAndOffersCreateRows) {
  put("Projekte/Kunden/Kunden.md", "# Kunden");
  put("Projekte/Kunden/Café Über.md", "x");
  put("Projekte/Kunden/Angebot.md", "x");
  AppState& s = startPalette();
  ASSERT_TRUE(s.createTool("Uhrwerk", "", {}, false, false));

  // A tool row and a note row by title; no project shown: only the create-project row.
  QList<PaletteItem> list = rows->switcherItems("uhrw");
  // The id of a create row carries the typed text, not a cleaned name.
  EXPECT_EQ(ids(list), QStringList({"tool:Uhrwerk", "new:uhrw"}));
  EXPECT_EQ(list[0].detail, "Werkzeug");
  EXPECT_EQ(list[1].title, "Neues Projekt „uhrw“ anlegen");
  EXPECT_EQ(list[1].detail, "Projekt");

  // A title equal up to case and accents: no create rows.
  list = rows->switcherItems("cafe uber");
  ASSERT_FALSE(list.isEmpty());
  EXPECT_EQ(list[0].title, "Café Über");
  // Searching the joined ids for "new" covers both kinds of create row, "new:" and "newsub:".
  EXPECT_FALSE(ids(list).join(' ').contains("new"));

  // With a project shown, the create-sub-page row comes last.
  s.setLastSelection("p:kunden");
  list = rows->switcherItems("Kickoff");
  EXPECT_EQ(ids(list).mid(ids(list).size() - 2), QStringList({"new:Kickoff", "newsub:Kickoff"}));
  EXPECT_EQ(list.last().title, "Als Unterseite von Kunden anlegen");
  EXPECT_EQ(list.last().detail, "Unterseite");
  // Runs the row's action directly, without the palette: it creates the file beside the main note
  // and selects the new page.
  list.last().action();
  EXPECT_TRUE(vault.exists("Projekte/Kunden/Kickoff.md"));
  EXPECT_TRUE(s.lastSelection().startsWith("s:"));
}

TEST_F(PaletteRowsTest, NoTitleMatchFallsBackToDetailAndTitle) {
  put("Projekte/Zebrafisch/Zebrafisch.md", "x");
  put("Projekte/Zebrafisch/Plan.md", "x");
  put("Projekte/Zebrafisch/Budget.md", "x");
  startPalette();
  // "zebra plan" matches no title; the sub-page's detail names its project.
  const QList<PaletteItem> list = rows->switcherItems("zebra plan");
  // "zebra" is found in the detail and "plan" in the title, so the row appears only if the words
  // are matched against both together. The create row is still offered, since no title equals the
  // query.
  ASSERT_FALSE(list.isEmpty());
  EXPECT_EQ(list[0].title, "Plan");
  EXPECT_EQ(list.last().id, "new:zebra plan");
}

TEST_F(PaletteRowsTest, SearchRowsAndTags) {
  put("Projekte/Alpha/Alpha.md",
      "# Alpha\n\t\tMeeting mit Kunde #arbeit\nnoch ein #arbeit\n#privat");
  startPalette();
  QList<PaletteItem> list = rows->searchItems("kunde");
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].title, "Meeting mit Kunde #arbeit");
  ASSERT_TRUE(list[0].titleHighlight);
  // The range counts in the shown title, after the leading tabs are gone: "Meeting mit " has 12
  // characters and "Kunde" has 5. Counted in the raw line it would start at 14.
  EXPECT_EQ(*list[0].titleHighlight, (TextRange{12, 5}));
  // The id holds the line's index from zero, the detail below the line number from one, so the
  // same line is "#1" and "Zeile 2".
  EXPECT_TRUE(list[0].id.endsWith("#1"));
  EXPECT_EQ(list[0].detail, "Alpha · Zeile 2");
  EXPECT_EQ(list[0].icon, "folder");

  list = rows->searchItems("");
  // Lines are counted per tag, with a singular form for one. The heading "# Alpha" is no tag,
  // because a space follows the sign.
  EXPECT_EQ(shown(list), QStringList({"#arbeit | 2 Zeilen", "#privat | 1 Zeile"}));
  EXPECT_EQ(ids(list), QStringList({"tag:arbeit", "tag:privat"}));

  // A tag row reopens the palette as a tag search.
  PaletteState& palette = services->palette();
  setQuery(PaletteMode::search, "");
  palette.setPresented(true);
  // The palette is already open when the row runs, so its visibility cannot show that it was
  // opened again; the token has to rise.
  const qint64 token = palette.openToken();
  rows->run(0);
  EXPECT_TRUE(palette.isPresented());
  EXPECT_GT(palette.openToken(), token);
  EXPECT_EQ(palette.mode(), PaletteMode::search);
  EXPECT_EQ(palette.query(), "#arbeit");
  EXPECT_FALSE(rows->items().isEmpty());
}

TEST_F(PaletteRowsTest, RunOutsideTheListLeavesThePaletteOpen) {
  startPalette();
  PaletteState& palette = services->palette();
  palette.show(PaletteMode::commands, "");
  const int count = int(rows->items().size());
  ASSERT_GT(count, 0);
  // Valid indexes run from 0 to count - 1, so this is the first one past the end. Such a run must
  // neither act nor close the palette.
  rows->run(count);
  rows->run(-1);
  EXPECT_TRUE(palette.isPresented());
  // Moving the selection wraps at both ends: one down from the last row gives 0, one up from the
  // first gives count - 1.
  EXPECT_EQ(rows->moved(count - 1, 1), 0);
  EXPECT_EQ(rows->moved(0, -1), count - 1);
  rows->run(0);  // "Startseite öffnen"
  EXPECT_FALSE(palette.isPresented());
  EXPECT_EQ(services->appState().lastSelection(), "start");
}

TEST_F(PaletteRowsTest, CommandListOnTheStartPage) {
  AppState& s = startPalette();
  // Removes the templates so that no template rows appear, and the reload lets the state take
  // note. With the start page selected there are no project rows either, which leaves the 26 fixed
  // commands.
  QDir(Templates::folder(s.config())).removeRecursively();
  s.reload();
  s.setLastSelection("start");
  const QStringList expected{"c.start",
                             "c.privat",
                             "c.work",
                             "c.daily",
                             "c.graph",
                             "c.localgraph",
                             "c.outline",
                             "c.terminal",
                             "c.workshop",
                             "c.newtool",
                             "c.newtemplate",
                             "c.switch",
                             "c.search",
                             "c.tags",
                             "c.newproject",
                             "c.openfile",
                             "c.sidebar",
                             "c.settings",
                             "c.storage",
                             "c.sync",
                             "c.layout.column",
                             "c.layout.paper",
                             "c.layout.notebook",
                             "c.appearance.light",
                             "c.appearance.beige",
                             "c.appearance.dark"};
  const QList<PaletteItem> list = rows->commandItems("");
  EXPECT_EQ(ids(list), expected);
  EXPECT_EQ(list[3].detail, "Strg+D");
  EXPECT_EQ(list[12].detail, "Strg+Umschalt+F");
  // The board pages' titles follow their names in the settings.
  settings->setPrivatePageName("Zuhause");
  // The rows are made anew by the call, so the new name shows without restarting the palette.
  EXPECT_EQ(rows->commandItems("")[1].title, "Zuhause öffnen");
  EXPECT_EQ(ids(rows->commandItems("zuhause")).value(0), "c.privat");
}

TEST_F(PaletteRowsTest, CommandListWithAProjectAndTemplates) {
  put("Projekte/Alpha/Alpha.md", "# Alpha");
  AppState& s = startPalette();
  const QString folder = Templates::folder(s.config());
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* name : {"Plan.md", "Plan.MD", "Besprechung.md"})
    put(QDir(vault.root()).relativeFilePath(folder + "/" + name), "t");
  s.reload();
  s.setLastSelection("p:alpha");
  const QList<PaletteItem> list = rows->commandItems("");
  const QStringList all = ids(list);
  // The fixed list has 20 commands before this place and six for layout and appearance after it.
  // What lies between depends on the shown project and the templates: here 32 - 26 = 6 rows,
  // numbers 20 to 25 of the full list.
  const QStringList middle = all.mid(20, all.size() - 26);
  // The two "Plan" files keep their extensions apart; their mutual order is the name order's.
  ASSERT_EQ(middle.size(), 6);
  EXPECT_EQ(middle.mid(0, 3),
            QStringList({"c.subpage", "c.property", "c.template.Besprechung.md"}));
  EXPECT_EQ(QSet<QString>(middle.begin() + 3, middle.begin() + 5),
            QSet<QString>({"c.template.Plan.md", "c.template.Plan.MD"}));
  EXPECT_EQ(middle[5], "c.templatefolder");
  EXPECT_EQ(list[20].detail, "Alpha");
  EXPECT_EQ(list[22].title, "Vorlage einfügen: Besprechung");
  EXPECT_EQ(list[22].detail, "ans Ende");
  // "c.template." has 11 characters, so the rest of the id is the file name. With two files called
  // "Plan", the title has to show it with its extension.
  EXPECT_EQ(list[23].title, "Vorlage einfügen: " + list[23].id.mid(11));
  EXPECT_EQ(list[25].detail, "Dateimanager");
  // Appending a template goes to the shown note.
  const QString shownNote = s.currentNoteURL().value_or("");
  list[22].action();
  // The template's text is "t"; it has to start on a line of its own after the existing "# Alpha".
  EXPECT_TRUE(Files::readText(shownNote).value_or("").contains("\nt")) << shownNote.toStdString();

  // The sub-page command asks the window for its sheet with the project's slug.
  QSignalSpy asked(&RequestHub::instance(), &RequestHub::addSubpageRequested);
  list[20].action();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0][0].toString(), "alpha");
  // The folder row reveals the folder.
  QStringList revealed;
  FileReveal::setHandler([&](const QString& path) { revealed.append(path); });
  list[25].action();
  // Must come before the test ends, as the handler refers to a local list.
  FileReveal::setHandler({});
  EXPECT_EQ(revealed, QStringList({folder}));
}

TEST_F(PaletteRowsTest, LayoutAndLookMarkersAndPanelFlags) {
  startPalette();
  // Collects the marked rows of a group from a fresh list, so the comparisons also show that no
  // second row of the group is marked.
  const auto active = [&](const QString& prefix) {
    QStringList out;
    for (const PaletteItem& i : rows->commandItems(""))
      if (i.id.startsWith(prefix) && i.detail == "aktiv") out.append(i.id);
    return out;
  };
  settings->setNotePageStyle(NotePageStyle::column);
  settings->setAppearance(Appearance::beige);
  EXPECT_EQ(active("c.layout."), QStringList({"c.layout.column"}));
  EXPECT_EQ(active("c.appearance."), QStringList({"c.appearance.beige"}));

  PaletteState& palette = services->palette();
  palette.show(PaletteMode::commands, "Papierblatt");
  // run(0) takes whatever stands first. Checking the id beforehand keeps a change in ranking from
  // running another command unnoticed.
  ASSERT_EQ(rows->items().value(0).id, "c.layout.paper");
  rows->run(0);
  EXPECT_EQ(settings->notePageStyle(), NotePageStyle::paper);
  palette.show(PaletteMode::commands, "");
  EXPECT_EQ(active("c.layout."), QStringList({"c.layout.paper"}));

  // An absent flag counts as false; two runs restore it.
  ASSERT_FALSE(defaults->contains("localGraphOpen"));
  for (bool expected : {true, false}) {
    palette.show(PaletteMode::commands, "Lokalen Graph");
    ASSERT_EQ(rows->items().value(0).id, "c.localgraph");
    rows->run(0);
    EXPECT_EQ(defaults->boolValue("localGraphOpen"), expected);
  }
}

TEST_F(PaletteRowsTest, CreatingAProjectOpensTheOneWithThatName) {
  put("Projekte/Alpha/Alpha.md", "# Alpha");
  AppState& s = startPalette();
  rows->createProject("Neu");
  ASSERT_TRUE(s.lastSelection().startsWith("p:"));
  ASSERT_TRUE(s.currentProject());
  EXPECT_EQ(s.currentProject()->name, "Neu");

  s.setLastSelection("start");
  // Clears the message of the first creation, so that one found below can only come from the
  // second.
  s.setStatusMessage(std::nullopt);
  rows->createProject("alpha");
  if (s.statusMessage()) {
    // This storage does not take a second project that differs only in case.
    EXPECT_EQ(s.lastSelection(), "start");
  } else {
    // Where names differing in case are separate folders, a new project is made and selected, and
    // its name is the typed "alpha", not the existing "Alpha".
    ASSERT_TRUE(s.currentProject());
    EXPECT_EQ(s.currentProject()->name, "alpha");
  }
}

TEST_F(PaletteRowsTest, CommandsThatAskOtherViews) {
  AppState& s = startPalette();
  RequestHub& hub = RequestHub::instance();
  QSignalSpy project(&hub, &RequestHub::addProjectRequested);
  QSignalSpy sidebar(&hub, &RequestHub::toggleSidebarRequested);
  QSignalSpy tool(&hub, &RequestHub::newToolRequested);
  // Runs a command by its id and stops at the first match. An id that is not in the list is
  // recorded as a failure, so a renamed command cannot pass silently.
  const auto run = [&](const QString& id) {
    for (const PaletteItem& i : rows->commandItems(""))
      if (i.id == id) return i.action();
    ADD_FAILURE() << id.toStdString();
  };
  run("c.newproject");
  run("c.sidebar");
  EXPECT_EQ(project.size(), 1);
  EXPECT_EQ(sidebar.size(), 1);
  // The workshop first; its new-tool sheet is asked for 0.3 s later.
  run("c.newtool");
  EXPECT_EQ(s.lastSelection(), "tools");
  // Proves the delay: at this point the request must not have been made. The wait below then
  // returns as soon as the signal comes, and its limit of 3000 ms leaves the 0.3 s ample room on a
  // slow machine.
  EXPECT_EQ(tool.size(), 0);
  EXPECT_TRUE(tool.wait(3000));
}
