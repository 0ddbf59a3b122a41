/*
 * Checks the sidebar's content as plain data, without any widget. A test puts files into the
 * vault, starts the state from them, fills an Input and hands it to functions such as list(),
 * menu() or dockItems(); describe() and texts() turn the results into short strings to compare.
 * The Input carries folded folders, collapsed groups and pins beside the state, so a case can vary
 * one of them without storing anything. Expected lists therefore show order, depth and marks of
 * the whole sidebar at once.
 */
#include "app/sidebar/SidebarModel.h"

#include "tests/app/state/AppStateFixture.h"

using namespace SidebarModel;

namespace {

// One line per entry: "Title@depth" with ">"/"v" for a chevron, "*" active, "~" dimmed,
// "#n" a count, "pin" a drag source; headers as "== Title n", gaps as "gap n".
QStringList describe(const QList<Entry>& entries) {
  QStringList out;
  for (const Entry& e : entries) {
    // The headers, gaps and hidden projects write their line and go on to the next entry; a row
    // alone leaves the switch and collects the marks below.
    switch (e.kind) {
      case Entry::Kind::gap:
        out << QStringLiteral("gap %1").arg(e.height);
        continue;
      case Entry::Kind::sectionLabel:
        out << "[" + e.title + "]";
        continue;
      case Entry::Kind::groupHeader:
        // A group header must carry a count, as it is dereferenced unchecked. "+" marks a
        // collapsed group: five projects folded away read "== Projekte 5+".
        out << QStringLiteral("== %1 %2%3").arg(e.title).arg(*e.count).arg(e.collapsed ? "+" : "");
        continue;
      case Entry::Kind::hiddenHeader:
        out << e.title;
        continue;
      case Entry::Kind::hiddenProject:
        out << "hidden " + e.title;
        continue;
      case Entry::Kind::row:
        break;
    }
    QString line = e.title + "@" + QString::number(e.depth);
    // The chevron has three states: unset for a row with nothing to fold, true for an open one,
    // false for a folded one.
    if (e.chevron) line += *e.chevron ? " v" : " >";
    if (e.active) line += " *";
    if (e.dimmed) line += " ~";
    if (e.count) line += " #" + QString::number(*e.count);
    if (e.pin) line += " pin";
    out << line;
  }
  return out;
}

// One string per menu item: "--" for an item without an action, which is a separator, " (off)" for
// a disabled one and " (!)" for a destructive one.
QStringList texts(const QList<MenuItem>& items) {
  QStringList out;
  for (const MenuItem& m : items)
    out << (!m.action ? QStringLiteral("--")
                      : m.text + (m.enabled ? "" : " (off)") + (m.destructive ? " (!)" : ""));
  return out;
}

}  // namespace

class SidebarModelTest : public AppStateFixture {
 protected:
  // The pointers are borrowed from the fixture, so an Input is valid as long as the fixture keeps
  // its state and settings. Tests change single fields of the result afterwards.
  Input input(const QString& selection = "start") {
    Input in;
    in.state = state.get();
    in.settings = settings.get();
    in.selection = selection;
    in.home = home();
    return in;
  }
  // A slug that is not found fails the test but still returns an empty project, so the caller runs
  // on to its own checks.
  Project project(const QString& slug) {
    for (const Project& p : state->allProjects())
      if (p.slug == slug) return p;
    ADD_FAILURE() << "no project " << slug.toStdString();
    return {};
  }
  // Folder projects Kunden with Alpha (and its X) and Beta, and Solo with two sub-pages.
  void kunden() {
    // A note named like its folder makes the folder a project, and other notes in it are
    // sub-pages. That gives five projects: Kunden, Alpha, X, Beta and Solo.
    put("Projekte/Kunden/Kunden.md", "k");
    put("Projekte/Kunden/Alpha/Alpha.md", "a");
    put("Projekte/Kunden/Alpha/X/X.md", "x");
    put("Projekte/Kunden/Alpha/X/Notiz.md", "n");
    put("Projekte/Kunden/Beta/Beta.md", "b");
    put("Projekte/Solo/Solo.md", "s");
    put("Projekte/Solo/Plan.md", "p");
    put("Projekte/Solo/Ziele.md", "z");
    start();
  }
};

TEST_F(SidebarModelTest, TheProjectTreeFoldsAndFollowsTheContext) {
  kunden();
  const QString notiz = vault.path("Projekte/Kunden/Alpha/X/Notiz.md");
  struct Case {
    const char* name;
    QString selection;
    QSet<QString> folded;
    QString groups;
    QStringList expected;
  };
  // The header counts projects, not rows, so it stays at 5 however much is folded below it.
  const QList<Case> cases{
      {"unfolded, nothing in context",
       "start",
       {},
       "[]",
       {"== Projekte 5", "Kunden@0 v", "Alpha@1 v", "X@2", "Beta@1", "Solo@0"}},
      {"Kunden folded hides its whole tree, the shown Alpha too",
       "p:kunden/alpha",
       {"kunden"},
       "[]",
       {"== Projekte 5", "Kunden@0 >", "Solo@0"}},
      {"folded Alpha: X walks up to it",
       "start",
       {"kunden/alpha"},
       "[]",
       {"== Projekte 5", "Kunden@0 v", "Alpha@1 >", "Beta@1", "Solo@0"}},
      {"a sub-page of X at depth 2 in context: rows at depth 3",
       "s:" + notiz,
       {},
       "[]",
       {"== Projekte 5", "Kunden@0 v", "Alpha@1 v", "X@2", "Notiz@3 *", "Unterseite@3 ~", "Beta@1",
        "Solo@0"}},
      {"a collapsed group keeps the project in context and its sub-pages",
       "p:solo",
       {},
       R"(["type:folder"])",
       {"== Projekte 5+", "Solo@0 *", "Plan@1", "Ziele@1", "Unterseite@1 ~"}},
      {"a collapsed group without context shows its header alone",
       "start",
       {},
       R"(["type:folder"])",
       {"== Projekte 5+"}},
  };
  for (const Case& c : cases) {
    Input in = input(c.selection);
    // Two separate foldings: this set holds the slugs of folded folder projects, the JSON on the
    // next line the ids of collapsed groups.
    in.collapsedFolders = c.folded;
    in.groupsJson = c.groups;
    EXPECT_EQ(describe(list(in)), c.expected) << c.name;
  }

  // The guide line of the depth-2 context is inset 2 × 14 + 21.
  const QList<Entry> deep = list(input("s:" + notiz));
  const auto unter = std::find_if(deep.begin(), deep.end(),
                                  [](const Entry& e) { return e.title == "Unterseite"; });
  ASSERT_NE(unter, deep.end());
  EXPECT_EQ(unter->guideInset, 49);
  // The "Unterseite" row is no page but an offer to add one, so it names the project that would
  // receive it.
  EXPECT_EQ(unter->addSubpage, "kunden/alpha/x");
  EXPECT_FALSE(unter->guide.isEmpty());
}

TEST_F(SidebarModelTest, IconModeFlattensTheTreeAndDropsHeadersAndSubpages) {
  kunden();
  Input in = input("p:solo");
  // Narrow enough for icon mode. The groups collapsed below are listed all the same, since there
  // is no header here to open them with.
  in.width = 88;
  // Folding a folder still counts in icon mode: X stays away and Alpha keeps its chevron, while
  // Alpha's depth falls from 1 to 0.
  in.collapsedFolders = {"kunden/alpha"};
  in.groupsJson = R"(["type:folder","files"])";
  in.pinsJson = R"(["p:kunden/beta"])";
  state->openFile(home() + "/extern.md");
  state->setLastSelection("p:solo");
  in.selection = "p:solo";
  state->hideProject(project("kunden"));  // hidden projects are never listed here
  EXPECT_EQ(describe(list(in)), (QStringList{"gap 10", "Beta@0 pin", "gap 12", "Alpha@0 >",
                                             "Solo@0 *", "gap 12", "extern@0"}));
  for (const Entry& e : list(in))
    if (e.kind == Entry::Kind::row) {
      EXPECT_TRUE(e.iconMode) << e.title.toStdString();
    }

  EXPECT_EQ(describe(pageRows(input("pg:work"))), (QStringList{"Privat@0", "Arbeit@0 *"}));
  EXPECT_EQ(header(in), Header::brand);
  // The narrow column shows the brand by default; this setting leaves bare space in its place.
  in.minimalSidebar = true;
  EXPECT_EQ(header(in), Header::space);
}

TEST_F(SidebarModelTest, PinsShowWhileTheirTargetsExistAndLeaveTheirGroups) {
  kunden();
  const Tool uhr = *state->createTool("Uhr", "", {}, false, false);
  const QString extern1 = home() + "/a.md";
  const QString extern2 = home() + "/b.md";
  state->openFile(extern1);
  state->openFile(extern2);
  state->setLastSelection("start");
  const QString plan = vault.path("Projekte/Solo/Plan.md");
  Input in = input("s:" + plan);
  // Eight strings are stored and five show: a board page and a day are not pinnable, and "p:ghost"
  // has no project. The paths go in with one arg() call, so a percent sign inside a path is not
  // taken for a place marker.
  in.pinsJson = QStringLiteral(R"(["p:kunden","f:%1","t:%2","pg:work","d:2024-01-01","p:ghost",)"
                               R"("s:%3","p:solo"])")
                    .arg(extern1, uhr.slug, plan);

  // Pinned entries leave their groups and their counts: five projects less Kunden and Solo give
  // "Projekte 3", two files less a.md give "Dateien 1".
  EXPECT_EQ(visiblePins(*state, in.pinsJson),
            (QStringList{"p:kunden", "f:" + extern1, "t:" + uhr.slug, "s:" + plan, "p:solo"}));
  // A pinned folder project: depth 0, no chevron; its descendants stay in the group. The
  // pinned Solo shows its sub-pages at depth 1, the shown one active; the pinned sub-page too.
  EXPECT_EQ(describe(list(in)),
            (QStringList{"[Angeheftet]", "Kunden@0 pin", "a@0 pin", "Uhr@0 pin", "Plan@0 * pin",
                         "Solo@0 pin", "Plan@1 *", "Ziele@1", "Unterseite@1 ~", "== Projekte 3",
                         "Alpha@1 v", "X@2", "Beta@1", "== Dateien 1", "b@0"}));

  // The hidden project and the closed file drop out of the pins but stay stored.
  state->hideProject(project("kunden"));
  state->closeFile(extern1);
  EXPECT_EQ(visiblePins(*state, in.pinsJson),
            (QStringList{"t:" + uhr.slug, "s:" + plan, "p:solo"}));
}

TEST_F(SidebarModelTest, DroppedPinsMoveInFrontOfTheTargetAmongInvisibleOnes) {
  // Stored A, X, B, C with X invisible: C onto A stores C, A, X, B.
  const QString stored = R"(["p:a","p:x","p:b","p:c"])";
  EXPECT_EQ(movePin(stored, "p:c", "p:a"), R"(["p:c","p:a","p:x","p:b"])");
  // A string that is not stored yet is inserted in front of the target, which is how a row from
  // outside the pinned section gets pinned by dragging.
  EXPECT_EQ(movePin(stored, "t:neu", "p:b"), R"(["p:a","p:x","t:neu","p:b","p:c"])");
  // The prefix decides: projects, sub-pages, tools and files are taken, whether stored or not.
  // Board pages, days, the start page and an empty string are refused, and so is the target
  // dropped on itself.
  const struct {
    QString dragged;
    bool accepted;
  } drops[] = {{"p:c", true},           {"s:/x/y.md", true}, {"t:uhr", true},
               {"f:/tmp/a.md", true},   {"p:a", false},      {"pg:work", false},
               {"d:2024-01-01", false}, {"start", false},    {"", false}};
  for (const auto& d : drops)
    EXPECT_EQ(acceptsPinDrop(d.dragged, "p:a"), d.accepted) << d.dragged.toStdString();
}

TEST_F(SidebarModelTest, OpenFilesHiddenProjectsAndTerminalState) {
  put("Projekte/Alpha/Alpha.md", "a");
  put("Projekte/Beta/Beta.md", "b");
  start();
  const Tool uhr = *state->createTool("Uhr", "", {}, false, false);
  const QString plan = home() + "/Notes/plan.md";
  // This folder's path begins with the same characters as the home folder without lying below it.
  // A bare prefix comparison would shorten it to "~2/x.md".
  const QString other = home() + "2/x.md";
  state->openFile(plan);
  state->openFile(other);
  state->hideProject(project("beta"));

  Input in = input("f:" + plan);
  in.groupsJson = R"(["files"])";
  in.pinsJson = QStringLiteral(R"(["t:%1"])").arg(uhr.slug);
  // A project's terminal key is its slug, a tool's has "tool/" in front. The answer for "uhr" must
  // therefore not light the pinned tool.
  in.attention = [&](const QString& key) {
    if (key == "alpha") return TerminalAttention::Level::alert;
    if (key == "uhr") return TerminalAttention::Level::unread;  // a project's key: not the tool's
    return TerminalAttention::Level::none;
  };
  in.terminalRunning = [&](const QString& key) { return key == "tool/" + uhr.slug; };
  const QList<Entry> entries = list(in);
  // Collapsed files keep the shown one and the full count; the hidden section is folded.
  EXPECT_EQ(describe(entries), (QStringList{"[Angeheftet]", "Uhr@0 pin", "== Projekte 1", "Alpha@0",
                                            "== Dateien 2+", "plan@0 *", "Ausgeblendet (1)"}));
  // The indices follow the list above: 1 is the pinned tool, 3 is Alpha and 5 is plan.md.
  EXPECT_EQ(entries[1].attention, TerminalAttention::Level::none);
  EXPECT_TRUE(entries[1].terminalRunning);
  EXPECT_EQ(entries[3].attention, TerminalAttention::Level::alert);
  EXPECT_FALSE(entries[3].terminalRunning);
  // Each row names the terminal it shows; an attention change touches only rows that differ.
  EXPECT_EQ(entries[1].terminalKey, "tool/" + uhr.slug);
  EXPECT_EQ(entries[3].terminalKey, "alpha");
  // With alert for every key, row 1 alone differs, as Alpha is at alert already. With an empty
  // callback every level counts as none, and then Alpha is the row that changes.
  EXPECT_EQ(
      attentionPatches(entries, [](const QString&) { return TerminalAttention::Level::alert; }),
      (QList<AttentionPatch>{{1, TerminalAttention::Level::alert}}));
  EXPECT_EQ(attentionPatches(entries, {}),
            (QList<AttentionPatch>{{3, TerminalAttention::Level::none}}));
  // "~" only for the home folder and below it.
  EXPECT_EQ(entries[5].tooltip, "~/Notes/plan.md");
  in.groupsJson = "[]";
  in.showHidden = true;
  const QList<Entry> open = list(in);
  // Skips the pinned label, Uhr, the project header and Alpha, which opening the files and the
  // hidden section does not touch.
  EXPECT_EQ(describe(open).mid(4),
            (QStringList{"== Dateien 2", "plan@0 *", "x@0", "Ausgeblendet (1)", "hidden Beta"}));
  // Index 6 is x.md now that the file group is open; its path is shown in full.
  EXPECT_EQ(open[6].tooltip, other);

  // No sync row without conflicts; three give a "Sync" row with the count.
  EXPECT_FALSE(syncRow(in));
  // The count makes the row appear; the selection on the next line makes it active, hence the "*"
  // in the expected string.
  in.conflictCount = 3;
  in.selection = "conflicts";
  EXPECT_EQ(describe({*syncRow(in)}), QStringList{"Sync@0 * #3"});
}

TEST_F(SidebarModelTest, MenusPerRowTypeAndTheDock) {
  put("Projekte/Kunden/Kunden.md", "k");
  put("Projekte/Kunden/Plan.md", "p");
  start();
  state->openFile(home() + "/extern.md");
  const Tool uhr = *state->createTool("Uhr", "", {}, false, false);
  state->setLastSelection("start");
  Input in = input();
  in.pinsJson = R"(["p:kunden"])";

  // Finds a row by its key and returns its menu as strings. The key also says where the row
  // stands: "pin|p:kunden" is the pinned row, whose menu begins with "Lösen", while rows outside
  // the pins begin with "Anheften".
  auto menuOf = [&](const QString& key) {
    for (const Entry& e : list(in))
      if (e.key == key) return texts(menu(in, e));
    ADD_FAILURE() << "no entry " << key.toStdString();
    return QStringList{};
  };
  EXPECT_EQ(menuOf("pin|p:kunden"),
            (QStringList{"Lösen", "--", "Neues Subprojekt…", "Neue Unterseite …", "Terminal öffnen",
                         "Ausblenden"}));
  EXPECT_EQ(menuOf("f|" + home() + "/extern.md"),
            (QStringList{"Anheften", "--", "In eigenem Fenster öffnen", "Im Dateimanager zeigen",
                         "--", "Schließen"}));
  // The menu is built from the kind and the subject, so an entry made by hand will do here. The
  // subject is a path for a sub-page and a slug for a tool.
  Entry sub;
  sub.menu = MenuKind::subpage;
  sub.subject = vault.path("Projekte/Kunden/Plan.md");
  EXPECT_EQ(texts(menu(in, sub)),
            (QStringList{"Anheften", "--", "Umbenennen …", "Im Dateimanager zeigen"}));
  Entry tool;
  tool.menu = MenuKind::tool;
  tool.subject = uhr.slug;
  EXPECT_EQ(menu(in, tool).size(), 3);
  EXPECT_EQ(menu(in, tool).last().action, Action::toolEntries);

  // The new-item menu on the start page, then with a folder project shown.
  EXPECT_EQ(texts(newItemMenu(in)),
            (QStringList{"Projekt …", "Unterseite … (erst ein Projekt öffnen) (off)", "Werkzeug …",
                         "Vorlage", "--", "Markdown-Datei öffnen …"}));
  // Plan.md belongs to Kunden, so with the sub-page shown the menu still offers what its project
  // allows, a sub-project included.
  state->setLastSelection("s:" + vault.path("Projekte/Kunden/Plan.md"));
  EXPECT_EQ(texts(newItemMenu(in)).mid(0, 3),
            (QStringList{"Projekt …", "Subprojekt in „Kunden“ …", "Unterseite in „Kunden“ …"}));

  const struct {
    QString selection;
    QString active;
  } docks[] = {{"start", "start"}, {"d:2020-01-01", "daily"}, {"graph", "graph"},
               {"t:uhr", "tools"}, {"tools", "tools"},        {"p:kunden", ""}};
  for (const auto& d : docks) {
    QStringList active;
    // All active items are gathered, so a second one would show up as "start,graph" and fail. A
    // project page lights none.
    for (const DockItem& item : dockItems(input(d.selection)))
      if (item.active) active << item.id;
    EXPECT_EQ(active.join(","), d.active) << d.selection.toStdString();
  }
}

TEST_F(SidebarModelTest, AProjectOfTheAppOffersRemovalLastAndNoSubproject) {
  useVault(vault.root());
  put("scripts/project-map.json", R"({"mappings": []})");
  // The project exists by its entry in the app's own store, not by a folder under "Projekte"; it
  // is therefore listed under "Eigene".
  writeStore({std::nullopt, {}, {Project{"Eigen", "eigen", "custom", "Projects/Eigen", {}}}, {}});
  start();
  Input in = input();
  const QList<Entry> entries = list(in);
  ASSERT_EQ(describe(entries), (QStringList{"== Eigene 1", "Eigen@0"}));
  // The ASSERT on the whole list has already made sure that index 1 exists.
  const QList<MenuItem> items = menu(in, entries[1]);
  EXPECT_EQ(texts(items), (QStringList{"Anheften", "--", "Neue Unterseite …", "Terminal öffnen",
                                       "Ausblenden", "Entfernen (!)"}));
  // With a project map there is no sub-project entry in the new-item menu either.
  state->setLastSelection("p:eigen");
  // The first two items are enough: a sub-project entry would stand between them, as it does for a
  // folder project.
  EXPECT_EQ(texts(newItemMenu(in)).mid(0, 2),
            (QStringList{"Projekt …", "Unterseite in „Eigen“ …"}));
}
