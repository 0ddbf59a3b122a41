/*
 * Feeds selection strings to the page router and checks which page appears and whether it was
 * built anew or reused. Factories for the page kinds produce a probe label that prints its route,
 * so the visible text tells what the router decided. The count of pages made separates reuse from
 * rebuilding. The state must exist before a router is built on it. After that the router reacts to
 * changes in the state's lists by itself, but a new selection string has to be passed to show().
 */
#include <QLabel>

#include "app/shell/PageRouter.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

// A page that shows what it was made for; retargetable kinds note each new target.
class ProbePage : public QLabel {
 public:
  ProbePage(const Route& r, QWidget* parent) : QLabel(parent) { setRoute(r); }
  // For a daily note the resolved date is added to the raw string, since the two differ when the
  // text is no valid day.
  void setRoute(const Route& r) {
    QString detail = r.item.raw();
    if (r.item.kind == SidebarItem::Kind::daily)
      detail += " @" + r.day.date().toString(Qt::ISODate);
    setText(detail);
  }
};

// Gives "(leer)" both when there is no page and when the page is not a label.
QString shown(const PageRouter& router) {
  const auto* label = qobject_cast<const QLabel*>(router.page());
  return label ? label->text() : QStringLiteral("(leer)");
}

}  // namespace

class PageRouterTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    put("Projekte/Alpha/Alpha.md", "main");
    put("Projekte/Alpha/Plan.md", "plan");
    put("Projekte/Alpha/Ziele.md", "ziele");
    put("Projekte/Beta/Beta.md", "main");
  }

  // Registers the probe for each kind, but lets only projects be retargeted, and not even those
  // when the argument is false. This way both the reuse and the rebuild path can be tested.
  PageRouter& makeRouter(bool retargetProjects = true) {
    router = std::make_unique<PageRouter>(*state, nullptr, clock.clock());
    // Counts through the enum's values and ends at tool; a kind placed after it would get no probe
    // page.
    for (int k = 0; k <= int(SidebarItem::Kind::tool); ++k) {
      PageFactory f;
      f.create = [](const Route& r, AppState&, QWidget* parent) {
        return new ProbePage(r, parent);
      };
      if (retargetProjects && SidebarItem::Kind(k) == SidebarItem::Kind::project)
        f.retarget = [](QWidget* page, const Route& r) {
          // The cast holds because the create function above makes a ProbePage for every kind.
          static_cast<ProbePage*>(page)->setRoute(r);
          return true;
        };
      router->setFactory(SidebarItem::Kind(k), f);
    }
    return *router;
  }

  std::unique_ptr<PageRouter> router;
};

TEST_F(PageRouterTest, RoutesEveryFormOrShowsItsPlaceholder) {
  AppState& s = start();
  const QString plan = vault.path("Projekte/Alpha/Plan.md");
  const QString outside = aux.path() + "/draussen/x.md";
  s.openFile(outside);
  s.hideProject(s.allProjects().at(1));  // Beta: hidden, still routable
  PageRouter& r = makeRouter();
  // Unreadable strings fall back to the start page, while readable ones without a target get a
  // placeholder. Ids and paths are compared as text: p:Alpha misses p:alpha, and a path with ".."
  // misses the open file it would lead to.
  const struct {
    QString raw;
    QString page;
  } cases[] = {
      {"", "start"},
      {"kaputt", "start"},
      {"pg:work", "pg:work"},
      {"conflicts", "conflicts"},
      {"graph", "graph"},
      {"tools", "tools"},
      {"p:alpha", "p:alpha"},
      {"p:beta", "p:beta"},
      {"p:Alpha", "Projekt nicht gefunden"},
      {"s:" + plan, "s:" + plan},
      {"s:" + vault.path("Projekte/Alpha/Fehlt.md"), "Unterseite nicht gefunden"},
      {"t:uhr", "Werkzeug nicht gefunden"},
      {"f:" + outside, "f:" + outside},
      {"f:" + aux.path() + "/draussen/../draussen/x.md", "Datei nicht mehr geöffnet"},
      {"d:2024-02-29", "d:2024-02-29 @2024-02-29"},
      {"d:2025-13-01", "d:2025-13-01 @2025-03-10"},  // no such day: today, keyed by the text
  };
  // Collecting all results first makes a failure show the whole table. One router runs through all
  // cases, so each also starts from the page before it.
  QStringList got, want;
  for (const auto& c : cases) {
    r.show(c.raw);
    got.append(c.raw + " -> " + shown(r));
    want.append(c.raw + " -> " + c.page);
  }
  EXPECT_EQ(got, want);
}

TEST_F(PageRouterTest, KeyedPagesAreMadeAnewOthersAreReused) {
  start();
  PageRouter& r = makeRouter();
  const QString plan = vault.path("Projekte/Alpha/Plan.md");
  const QString ziele = vault.path("Projekte/Alpha/Ziele.md");
  r.show("p:alpha");
  const int made = r.pagesMade();
  QWidget* page = r.page();
  r.show("p:beta");  // same kind, no key: the page shows the other project
  EXPECT_EQ(r.page(), page);
  EXPECT_EQ(shown(r), "p:beta");
  r.show("p:beta");  // the same route again: nothing happens
  r.show("s:" + plan);
  r.show("s:" + ziele);  // another sub-page: a fresh page
  r.show("d:2025-03-10");
  r.show("d:2025-03-11");
  // Two sub-pages and two days make four. The switch to beta reused the page, and the repeated
  // route made none.
  EXPECT_EQ(r.pagesMade() - made, 4);
}

TEST_F(PageRouterTest, APageWithoutRetargetIsMadeAnewForAnotherTarget) {
  start();
  PageRouter& r = makeRouter(/*retargetProjects=*/false);
  r.show("p:alpha");
  const int made = r.pagesMade();
  r.show("p:beta");
  EXPECT_EQ(r.pagesMade(), made + 1);
}

TEST_F(PageRouterTest, FollowsTheListsUnderAnUnchangedString) {
  AppState& s = start();
  PageRouter& r = makeRouter();
  const QString outside = aux.path() + "/spaeter.md";
  r.show("f:" + outside);
  EXPECT_EQ(shown(r), "Datei nicht mehr geöffnet");
  s.openFile(outside);
  // No show() in between: the router must notice by itself that the open files changed and resolve
  // the same string again.
  EXPECT_EQ(shown(r), "f:" + outside);
  s.closeFile(outside);  // leaves the page: the string becomes "start"
  // Closing the file changes the selection in the state, and here nothing carries it to the
  // router, so the test does.
  r.show(s.lastSelection());
  EXPECT_EQ(shown(r), "start");
}

TEST_F(PageRouterTest, TheRouterNeverWritesTheSelection) {
  AppState& s = start();
  PageRouter& r = makeRouter();
  r.show(s.lastSelection());
  r.show("p:nirgends");
  EXPECT_EQ(shown(r), "Projekt nicht gefunden");
  EXPECT_FALSE(defaults->contains("lastSelection"));
}

TEST_F(PageRouterTest, AKindWithoutPageLeavesTheAreaEmpty) {
  start();
  PageRouter r(*state, nullptr, clock.clock());
  r.show("graph");
  // The area holds a page even without a factory; it is just not a label, hence "(leer)" below.
  ASSERT_NE(r.page(), nullptr);
  EXPECT_EQ(shown(r), "(leer)");
  // Registering the kind on screen puts its page there.
  r.setFactory(
      SidebarItem::Kind::graph,
      {[](const Route& route, AppState&, QWidget* p) { return new ProbePage(route, p); }, {}});
  EXPECT_EQ(shown(r), "graph");
}

TEST_F(PageRouterTest, WhileTheLibraryIsListedThePageWaitsAndThenRestoresTheLastOne) {
  const QString plan = vault.path("Projekte/Alpha/Plan.md");
  for (const QString& last : {QStringLiteral("p:beta"), "s:" + plan}) {
    AppState::Options o = options();
    // With background listing the state exists before its lists are filled, which is the phase
    // under test.
    o.listInBackground = true;
    state = std::make_unique<AppState>(o);
    PageRouter& r = makeRouter();
    r.show(last);
    // No "not found" placeholder while the lists are still empty.
    EXPECT_EQ(r.page(), nullptr);
    EXPECT_EQ(r.pagesMade(), 0);
    ASSERT_TRUE(waitUntil([&] { return !state->isListingLibrary(); }));
    // show() was called only once, before the lists were there, so the router must have kept the
    // string and resolved it when listing ended.
    EXPECT_EQ(shown(r), last);
    EXPECT_EQ(r.pagesMade(), 1);
    // The router refers to the current state, which the next pass replaces, so it has to go first.
    router.reset();
  }
}
