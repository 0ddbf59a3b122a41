/*
 * Checks how AppState turns its selection string into a current project, note and terminal folder,
 * and how a terminal key leads back to a target. The first test sets one selection after another
 * on a single state and compares all three answers. The others look up keys directly, for tools,
 * folder projects and projects from a map file.
 */
#include "tests/app/state/AppStateFixture.h"

using AppStateSelection = AppStateFixture;

TEST_F(AppStateSelection, TheNavigationStringNamesProjectNoteAndTerminal) {
  put("Projekte/Alpha/Alpha.md", "main");
  put("Projekte/Alpha/Plan.md", "p");
  put("Projekte/Beta/Vododi.md", "main");
  AppState& s = start();
  // Position 1 is beta, as the projects are listed in the order alpha, beta.
  s.hideProject(s.allProjects().at(1));  // beta: hidden projects still count
  const Tool uhr = *s.createTool("Uhr", "", {}, false, false);
  const QString plan = vault.path("Projekte/Alpha/Plan.md");

  const TerminalTarget alpha{"alpha", "Alpha", vault.path("Projekte/Alpha")};
  const TerminalTarget beta{"beta", "Beta", vault.path("Projekte/Beta")};
  const TerminalTarget tool{"tool/Uhr", "Uhr", uhr.url};
  struct Case {
    QString selection;
    std::optional<QString> project;
    std::optional<QString> note;
    std::optional<TerminalTarget> terminal;
  };
  // A page outside the projects still names a note, but has no project and so no terminal. Tools
  // have a terminal and no note. Month 13 is no date, so that entry yields nothing.
  const QList<Case> cases{
      {"p:alpha", "alpha", vault.path("Projekte/Alpha/Alpha.md"), alpha},
      {"p:beta", "beta", vault.path("Projekte/Beta/Vododi.md"), beta},
      {"p:fehlt", {}, {}, {}},
      {"s:" + plan, "alpha", plan, alpha},
      {"s:" + vault.path("x/y.md"), {}, vault.path("x/y.md"), {}},
      {"t:Uhr", {}, {}, tool},
      {"t:Fehlt", {}, {}, {}},
      {"pg:private", {}, vault.path("Privat.md"), {}},
      {"pg:work", {}, vault.path("Arbeit.md"), {}},
      {"pg:start", {}, {}, {}},
      {"d:2025-03-09", {}, vault.path("Tagesnotizen/2025-03-09.md"), {}},
      {"d:2025-13-40", {}, {}, {}},
      {"f:/irgendwo/x.md", {}, "/irgendwo/x.md", {}},
      {"start", {}, {}, {}},
      {"graph", {}, {}, {}},
      {"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    s.setLastSelection(c.selection);
    const auto project = s.currentProject();
    // Only the slug is compared; a missing project becomes an empty optional, so both outcomes fit
    // one check.
    EXPECT_EQ(project ? std::optional(project->slug) : std::nullopt, c.project)
        << c.selection.toStdString();
    EXPECT_EQ(s.currentNoteURL(), c.note) << c.selection.toStdString();
    EXPECT_EQ(s.currentTerminalTarget(), c.terminal) << c.selection.toStdString();
  }
}

TEST_F(AppStateSelection, TerminalKeysResolveToolsFirst) {
  vault.mkdir("Projekte/tool/Uhr");  // a nested project whose slug looks like a tool key
  vault.mkdir("Projekte/Gamma");
  AppState& s = start();
  ASSERT_TRUE(slugs(s.allProjects()).contains("tool/uhr"));
  // The project tool/uhr exists, yet the key finds nothing: the "tool/" prefix is reserved for
  // tools, with no falling back to projects.
  EXPECT_FALSE(s.terminalTarget("tool/uhr"));  // no tool has that slug
  const Tool uhr = *s.createTool("uhr", "", {}, false, false);
  // The same key gives a target once a tool with this exact lower-case slug exists.
  EXPECT_EQ(s.terminalTarget("tool/uhr"), (TerminalTarget{"tool/uhr", "uhr", uhr.url}));
  EXPECT_EQ(s.terminalTarget("gamma"),
            (TerminalTarget{"gamma", "Gamma", vault.path("Projekte/Gamma")}));
  EXPECT_FALSE(s.terminalTarget("delta"));
}

TEST_F(AppStateSelection, AMapProjectWorksInItsVaultFolder) {
  useVault(vault.root());
  put("scripts/project-map.json", R"({"mappings": [{"path": "x/p1", "project": "P1"}]})");
  AppState& s = start();
  ASSERT_EQ(s.allProjects().size(), 1);
  const Project p1 = s.allProjects().first();
  // The target is the project's folder in the vault, not the "x/p1" of the mapping.
  EXPECT_EQ(s.terminalTarget(p1.slug),
            (TerminalTarget{p1.slug, "P1", vault.root() + "/" + p1.vaultDir}));
}
