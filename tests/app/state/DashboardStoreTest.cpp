/*
 * Checks how DashboardStore loads, changes and saves a dashboard through UserDefaults. Loading
 * tries the current key, then the legacy layout, then falls back to the standard preset; updates
 * emit dashboardChanged and write the encoded bytes only when the dashboard really differs.
 * Presets keep one undo copy in memory, and editing and styling are transient states with signals
 * of their own. A second fixture runs the same store inside the service container, where shared()
 * finds it only while the container lives.
 */
#include "app/state/DashboardStore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "app/shell/ShellPlugins.h"
#include "platform/UserDefaults.h"
#include "tests/app/state/AppServicesFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class DashboardStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
  }

  std::unique_ptr<DashboardStore> makeStore() {
    return std::make_unique<DashboardStore>(*defaults);
  }
  // What a later process finds in the preference file.
  std::optional<QByteArray> stored() const {
    // Opens a second UserDefaults on the same path, so the value has to come from the file and not
    // from the memory of the first one.
    return UserDefaults(defaults->filePath()).data(DashboardStore::dashboardKey);
  }

  // Declared before the preferences so that it is destroyed after them; the folder has to outlive
  // the object that keeps its file there.
  QTemporaryDir dir;
  std::unique_ptr<UserDefaults> defaults;
};

// The standard preset plus one due widget, built with the same call the tests make through
// update(), so both sides can be compared as whole dashboards.
Dashboard withDue() {
  return Dashboard::preset(Dashboard::Preset::standard).adding(WidgetKind::due, std::nullopt, 3);
}

TEST_F(DashboardStoreTest, LoadsFromTheFirstUsableSource) {
  const Dashboard overview = Dashboard::preset(Dashboard::Preset::overview);
  const Dashboard calm = Dashboard::preset(Dashboard::Preset::calm);
  const QByteArray legacy =
      R"({"private": {"col": 0, "row": 0, "w": 2}, "p:x": {"col": 1, "row": 1, "w": 1, "h": 4}})";
  // The expected rectangles are col, row, width, height. "private" has no "h" in the JSON and gets
  // 6, while "p:x" keeps its 4.
  const Dashboard migrated =
      Dashboard::migrated({{"private", {0, 0, 2, 6}}, {"p:x", {1, 1, 1, 4}}}, {"private"});
  const Dashboard standard = Dashboard::preset(Dashboard::Preset::standard);
  struct Case {
    const char* name;
    std::optional<QVariant> dashboard;
    std::optional<QVariant> boardLayout;
    Dashboard expected;
  };
  // An absent optional leaves that key out of the preferences. A value that is present but cannot
  // be decoded is treated like an absent one, and a single bad entry, such as one without "w" or
  // with col 0.5, discards the whole legacy layout.
  const Case cases[] = {
      {"data wins over the legacy layout", QVariant(overview.encoded()), QVariant(legacy),
       overview},
      {"the text form", QVariant(QString::fromUtf8(calm.encoded())), QVariant(legacy), calm},
      {"undecodable data, then the legacy layout", QVariant(QByteArray("[1]")), QVariant(legacy),
       migrated},
      {"undecodable text falls through", QVariant(QStringLiteral("nope")), std::nullopt, standard},
      {"a legacy entry without width", std::nullopt,
       QVariant(QByteArray(R"({"a": {"col": 0, "row": 0, "w": 1}, "b": {"col": 0, "row": 0}})")),
       standard},
      {"a legacy fraction", std::nullopt,
       QVariant(QByteArray(R"({"a": {"col": 0.5, "row": 0, "w": 1}})")), standard},
      {"an empty legacy layout", std::nullopt, QVariant(QByteArray("{}")), standard},
      {"the legacy layout as text is not read", std::nullopt, QVariant(QString::fromUtf8(legacy)),
       standard},
      {"nothing stored", std::nullopt, std::nullopt, standard},
  };
  for (const Case& c : cases) {
    // The cases share one preference file, so both keys are cleared first; otherwise a value from
    // the previous row could satisfy the next.
    defaults->remove(DashboardStore::dashboardKey);
    defaults->remove(DashboardStore::legacyKey);
    if (c.dashboard) defaults->setValue(DashboardStore::dashboardKey, *c.dashboard);
    if (c.boardLayout) defaults->setValue(DashboardStore::legacyKey, *c.boardLayout);
    const QVariant before = defaults->value(DashboardStore::dashboardKey);
    EXPECT_EQ(makeStore()->dashboard(), c.expected) << c.name;
    // Loading writes nothing, and the legacy value stays.
    EXPECT_EQ(defaults->value(DashboardStore::dashboardKey), before) << c.name;
    EXPECT_EQ(defaults->contains(DashboardStore::legacyKey), bool(c.boardLayout)) << c.name;
  }
}

TEST_F(DashboardStoreTest, LegacyRectanglesAreCapped) {
  defaults->setValue(DashboardStore::legacyKey,
                     QByteArray(R"({"p:x": {"col": 3, "row": 9e18, "w": 9e18, "h": 9e18}})"));
  const auto store = makeStore();
  // Column 3 is kept, the row 9e18 comes down to 10003, and width and height are each cut to 1000.
  EXPECT_EQ(store->dashboard().widget("p:x")->rect, (GridRect{3, 10003, 1000, 1000}));
}

TEST_F(DashboardStoreTest, CommitsOnlyChangesAndWritesTheEncodedBytes) {
  const auto store = makeStore();
  QSignalSpy changed(store.get(), &DashboardStore::dashboardChanged);

  // Equal results write nothing.
  store->update([](Dashboard&) {}, true);
  // No widget has the id "nope", so there is nothing to change. The page call below also counts as
  // no change because the standard preset already has a gap of 12.
  store->updateWidget("nope", [](WidgetInstance& w) { w.hidden = true; });
  store->updatePage([](DashboardPageStyle& p) { p.gap = 12; });
  EXPECT_EQ(changed.size(), 0);
  EXPECT_FALSE(stored());

  // The flag given to update() arrives as the argument of dashboardChanged, which is why the
  // signal is expected to carry false here.
  store->update([](Dashboard& d) { d = d.adding(WidgetKind::due, std::nullopt, 3); }, false);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_FALSE(changed.last().first().toBool());
  EXPECT_EQ(store->dashboard(), withDue());
  EXPECT_EQ(stored(), withDue().encoded());
  EXPECT_EQ(defaults->data(DashboardStore::dashboardKey), withDue().encoded());

  // "due-1" is the id that adding() gave the first due widget. updateWidget and updatePage take no
  // flag here, and the last signal is expected to carry true.
  store->updateWidget("due-1", [](WidgetInstance& w) { w.options["range"] = "30"; });
  store->updatePage([](DashboardPageStyle& p) { p.minColumn = 350; });
  // One signal from the added widget, one from its option and one from the page style.
  ASSERT_EQ(changed.size(), 3);
  EXPECT_TRUE(changed.last().first().toBool());
  EXPECT_EQ(store->dashboard().widget("due-1")->options.value("range"), "30");
  EXPECT_EQ(Dashboard::decode(stored()), store->dashboard());
  // A new store reads back what was written.
  EXPECT_EQ(makeStore()->dashboard(), store->dashboard());
}

TEST_F(DashboardStoreTest, AppliesAndUndoesPresets) {
  const auto store = makeStore();
  QSignalSpy changed(store.get(), &DashboardStore::dashboardChanged);
  store->undoPreset();  // without an undo copy: nothing
  EXPECT_EQ(changed.size(), 0);

  // The preset equal to the current layout keeps an undo copy and writes nothing.
  store->apply(Dashboard::Preset::standard);
  EXPECT_EQ(store->beforePreset(), Dashboard::preset(Dashboard::Preset::standard));
  EXPECT_EQ(changed.size(), 0);
  EXPECT_FALSE(stored());
  store->undoPreset();
  EXPECT_FALSE(store->beforePreset());
  EXPECT_EQ(changed.size(), 0);

  // Makes the layout differ from every preset, so that applying one is a real change from here on.
  store->update([](Dashboard& d) { d = d.adding(WidgetKind::due, std::nullopt, 3); }, false);
  store->apply(Dashboard::Preset::claude);
  EXPECT_EQ(store->dashboard(), Dashboard::preset(Dashboard::Preset::claude));
  store->updatePage([](DashboardPageStyle& p) { p.gap = 8; });
  store->apply(Dashboard::Preset::calm);  // replaces the undo copy
  store->updatePage([](DashboardPageStyle& p) { p.gap = 16; });
  store->undoPreset();  // back to before the last preset; later changes are gone
  // The second apply took its copy when the layout was claude with gap 8. Undoing therefore
  // returns to that state, not to the layout with the due widget, and the gap of 16 set afterwards
  // is lost.
  Dashboard claude8 = Dashboard::preset(Dashboard::Preset::claude);
  claude8.page.gap = 8;
  EXPECT_EQ(store->dashboard(), claude8);
  EXPECT_FALSE(store->beforePreset());
  EXPECT_TRUE(changed.last().first().toBool());
  EXPECT_EQ(stored(), claude8.encoded());
  // The undo copy lives in memory only.
  EXPECT_FALSE(makeStore()->beforePreset());
}

TEST_F(DashboardStoreTest, BeginsEditing) {
  const auto store = makeStore();
  int shown = 0;
  store->onShowMainWindow = [&] { ++shown; };
  QSignalSpy editing(store.get(), &DashboardStore::editingChanged);
  // Starts on another selection, so that "start" can only come from beginEditing().
  defaults->setValue("lastSelection", "graph");
  store->beginEditing();
  EXPECT_TRUE(store->editing());
  EXPECT_EQ(defaults->string("lastSelection"), "start");
  defaults->setValue("lastSelection", "graph");
  store->beginEditing();  // again while editing: still navigates and brings the window up
  EXPECT_EQ(defaults->string("lastSelection"), "start");
  EXPECT_EQ(shown, 2);
  // Two calls but one signal: the second call found editing already on, while the window callback
  // ran both times.
  EXPECT_EQ(editing.size(), 1);
  EXPECT_FALSE(stored());  // nothing of the edit state is stored

  QSignalSpy styling(store.get(), &DashboardStore::stylingChanged);
  store->setStyling(QStringLiteral("due-1"));
  // Setting the same id again is not a change, so three calls give two signals: to "due-1" and
  // back to none.
  store->setStyling(QStringLiteral("due-1"));
  store->setStyling(std::nullopt);
  EXPECT_EQ(styling.size(), 2);
}

// ---- The container's store ---------------------------------------------------------------

class DashboardStoreServicesTest : public AppServicesFixture {};

TEST_F(DashboardStoreServicesTest, TheContainerHoldsTheStoreOnItsPreferences) {
  EXPECT_EQ(DashboardStore::shared(), nullptr);
  // Has to be stored before the services start, because the store is expected to hold this layout
  // as soon as the container hands it out.
  defaults->setValue(DashboardStore::dashboardKey,
                     Dashboard::preset(Dashboard::Preset::calm).encoded());
  AppServices& s = startServices(ShellPlugins::services());
  DashboardStore* store = DashboardStore::shared();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store, s.service<DashboardStore>());
  EXPECT_EQ(store->dashboard(), Dashboard::preset(Dashboard::Preset::calm));

  int opened = 0;
  // Assigned after the store exists, and beginEditing() must still reach it, so the callback has
  // to be looked up when it is needed.
  s.openMainWindow = [&] { ++opened; };
  store->beginEditing();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(defaults->string("lastSelection"), "start");

  // From here the local store pointer dangles and must not be used; only shared() may be asked.
  services.reset();  // the store dies with the container
  EXPECT_EQ(DashboardStore::shared(), nullptr);
}

}  // namespace
