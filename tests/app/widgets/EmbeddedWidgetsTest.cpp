/*
 * Checks the two cards that embed a larger view, the page of a tool and the graph. Static
 * factories decide what gets embedded, so the tests put in plain widgets and an empty graph. The
 * cards are then left standing while tools, recent notes or the stored mode change, and must
 * follow without being rebuilt by the test.
 */
#include <QTest>

#include "app/graph/GraphModel.h"
#include "app/graph/GraphSettingsStore.h"
#include "app/widgets/GraphWidget.h"
#include "app/widgets/ToolWidget.h"
#include "tests/app/widgets/WidgetFixture.h"

namespace {

class EmbeddedWidgetsTest : public WidgetFixture {
 protected:
  // The factories are static and outlive a test, while the lambdas put into them refer to locals
  // of the test body such as the counter or the settings store. Left in place, they would be
  // called with dangling references by the next card.
  void TearDown() override {
    GraphWidget::canvasFactory() = {};
    GraphWidget::modelFactory() = [](bool isLocal) {
      return std::make_unique<GraphModel>(isLocal);
    };
    ToolWidget::webViewFactory() = {};
    WidgetFixture::TearDown();
  }
  // Writes the preference directly, without opening notes; the first id counts as the latest note.
  void recent(const QStringList& ids) {
    QVariantList list;
    for (const QString& id : ids) list.append(id);
    defaults->setValue("recentNotes", list);
  }
};

TEST_F(EmbeddedWidgetsTest, TheToolCardFindsItsToolBySlugAndWaitsForAMissingOne) {
  AppState& s = start();
  // Built before the tool exists, so that createTool() has to turn the hint of this same card into
  // a web view.
  ToolWidget card(env(), WidgetInstance::make("tool-1", WidgetKind::tool, QString("Uhr")));
  EXPECT_EQ(card.hint(),
            "Werkzeug nicht gefunden — im Anpassen-Modus über den Pinsel eins wählen.");
  s.createTool("Uhr", "", {}, false, false);
  EXPECT_TRUE(card.hint().isEmpty());
  ASSERT_TRUE(card.webView());
  EXPECT_EQ(card.webView()->accessibleName(), "Uhr");

  // With the tools view's factory the page runs in its web view, one per tool folder.
  int made = 0;
  ToolWidget::webViewFactory() = [&](const Tool& tool, QWidget* parent) {
    ++made;
    auto* w = new QWidget(parent);
    w->setObjectName(tool.url);
    return w;
  };
  ToolWidget embedded(env(), WidgetInstance::make("tool-2", WidgetKind::tool, QString("Uhr")));
  ASSERT_TRUE(embedded.webView());
  EXPECT_EQ(embedded.webView()->objectName(), s.tool("Uhr")->url);
  // A reload must leave running pages alone. The count stays at 1 because the first card got its
  // view before the factory was set, and neither card may ask for another.
  s.reloadTools();
  EXPECT_EQ(made, 1);
  ToolWidget none(env(), WidgetInstance::make("tool-3", WidgetKind::tool));
  EXPECT_FALSE(none.hint().isEmpty());
}

TEST_F(EmbeddedWidgetsTest, TheGraphCardFollowsItsModeAndTheLastNote) {
  GraphSettingsStore settings(*defaults);
  GraphWidget::modelFactory() = [&](bool isLocal) {
    GraphModel::Options o;
    o.store = &settings;
    o.now = clock.clock();
    // An empty graph is enough here, since only the mode and the centre are looked at.
    o.builder = [](const GraphModel::BuildInput&) { return NoteGraph{}; };
    return std::make_unique<GraphModel>(isLocal, o);
  };
  // Without the graph view's canvas the card shows the kind's symbol only.
  {
    GraphWidget card(env(), WidgetInstance::make("graph-1", WidgetKind::graph));
    EXPECT_FALSE(card.model());
    card.resize(200, 120);
    const QImage img = card.grab().toImage();
    int drawn = 0;  // pixels of the symbol, unlike the background in the corner
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) drawn += img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_GT(drawn, 20);
  }
  GraphWidget::canvasFactory() = [](GraphModel&, AppState&, QWidget* parent) {
    return new QWidget(parent);
  };
  start();
  recent({"a", "b"});
  // The mode is changed through the store below, so the card has to be part of the stored layout.
  setLayout({WidgetInstance::make("graph-1", WidgetKind::graph)});
  GraphWidget card(env(), *store->dashboard().widget("graph-1"));
  card.show();
  ASSERT_TRUE(card.model());
  EXPECT_TRUE(card.model()->isLocal());
  EXPECT_EQ(card.model()->centerId(), QString("a"));
  recent({"c", "a", "b"});
  EXPECT_EQ(card.model()->centerId(), QString("c"));

  store->updateWidget("graph-1", [](WidgetInstance& w) { w.options["mode"] = "Global"; });
  ASSERT_TRUE(card.model());
  EXPECT_FALSE(card.model()->isLocal());
  // A global graph has no centre, so a new latest note must not give it one.
  recent({"d"});
  EXPECT_EQ(card.model()->centerId(), std::nullopt);
}

}  // namespace
