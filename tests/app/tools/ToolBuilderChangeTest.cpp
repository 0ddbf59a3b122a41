/*
 * Checks changes made to a tool by the built-in engine, first through the real AI text service and
 * then through the change block in a custom widget's settings. ToolBuilder::shared() outlives a
 * single test, so both fixtures install their callbacks in SetUp and clear them in TearDown. The
 * service fixture waits for the busy set to empty, with answers from a local server or a fake
 * model. The block fixture stores each completion callback instead, so a test decides when and how
 * a request ends.
 */
#include "app/tools/ToolBuilderChange.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/state/AIReformatService.h"
#include "app/tools/ToolBuilder.h"
#include "app/widgets/WidgetSettingsView.h"
#include "tests/app/state/FakeGemini.h"
#include "tests/app/widgets/WidgetFixture.h"

namespace {

// An on-device model that answers with the page it is given.
class PageModel : public OnDeviceLanguageModel {
 public:
  QString page;
  bool isAvailable() const override { return true; }
  void respond(const QString&, const QString&, std::function<void(const Answer&)> done) override {
    // Answers from the event loop, after respond() has returned. The page is copied into the
    // callback, so later changes to the model don't affect a running request.
    QTimer::singleShot(0, [done, p = page] { done({p, {}}); });
  }
};

// The built-in engine through the real AI text service, against a local Gemini stand-in.
class ToolBuilderService : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    start();
    tool = *state->createTool("Uhr", "", {}, false, false);
    ToolBuilder::shared().setStatus([this](const QString& m) { statuses.append(m); });
  }
  // The status callback holds this fixture, so it has to go before the fixture does.
  void TearDown() override {
    ToolBuilder::shared().setGenerator({});
    ToolBuilder::shared().setStatus({});
    AppStateFixture::TearDown();
  }
  // The builder gets only a plain pointer; the caller must keep the returned object for as long as
  // it wants answers. Without a model the request goes to the server.
  std::unique_ptr<AIReformatService> service(std::shared_ptr<OnDeviceLanguageModel> model = {}) {
    AIReformatService::Options o;
    o.baseUrl = server.baseUrl();
    o.onDevice = std::move(model);
    auto s = std::make_unique<AIReformatService>(*settings, o);
    ToolBuilder::shared().useService(s.get());
    return s;
  }
  // Runs a built-in change and waits until the tool is no longer busy.
  void changeAndWait(const QString& request) {
    // An accepted request is marked busy before change() returns, so an empty busy set means it
    // has already ended, well or badly.
    ToolBuilder::shared().change(tool, request, ToolEngine::builtin);
    EXPECT_TRUE(waitUntil([] { return ToolBuilder::shared().busy().isEmpty(); }, 10000));
  }
  // Read from disk on each call, so it shows what the builder really wrote.
  QByteArray entry() const { return vault.read("Werkzeuge/Uhr/index.html"); }

  Tool tool;
  FakeGemini server;
  QStringList statuses;
};

TEST_F(ToolBuilderService, GeminiWritesThePageAndItsErrorsReachTheStatusLine) {
  settings->setGeminiApiKey("schluessel");
  // Unused by name but needed: the service lives as long as this variable.
  auto ai = service();
  server.answer(200, FakeGemini::candidate({"```html\n<html><body>Gemini</body></html>\n```"}));
  changeAndWait("größer");
  // The code fence around the answer is stripped, and the page ends with a line break.
  EXPECT_EQ(entry(), "<html><body>Gemini</body></html>\n");
  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_EQ(server.requests[0].headers.value("x-goog-api-key"), "schluessel");
  const QString body = QString::fromUtf8(server.requests[0].body);
  EXPECT_TRUE(body.contains(QString::fromUtf8("Ändere das Werkzeug „Uhr“ so: größer")));
  EXPECT_TRUE(statuses.isEmpty());

  server.answer(429, "{}");
  changeAndWait("kleiner");
  // A failed request leaves the earlier page in place; only the status line tells of it.
  EXPECT_EQ(entry(), "<html><body>Gemini</body></html>\n");
  EXPECT_EQ(statuses,
            QStringList{QString::fromUtf8(
                "Werkzeug-KI: Gemini-Limit erreicht — kurz warten und nochmal versuchen")});

  // Without a key and a model the service says what is missing; nothing is sent.
  settings->setGeminiApiKey("");
  changeAndWait("bunter");
  EXPECT_EQ(statuses.last(), QString::fromUtf8("Werkzeug-KI: Kein KI-Modell verfügbar — "
                                               "Gemini-Key hinterlegen (Strg+, → KI)"));
  // Still the two requests from before, so the missing key was noticed without contacting the
  // server.
  EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(ToolBuilderService, TheOnDeviceModelComesFirstAndAServiceGoneEndsTheWait) {
  settings->setGeminiApiKey("schluessel");
  auto model = std::make_shared<PageModel>();
  model->page = "<html>lokal</html>";
  auto ai = service(model);
  changeAndWait("lokal");
  EXPECT_EQ(entry(), "<html>lokal</html>\n");
  // A key is set as well, yet the server saw nothing: the on-device model took the request.
  EXPECT_TRUE(server.requests.isEmpty());

  // A request still running when the service goes leaves the tool free again.
  auto gemini = service();
  server.answer(200, FakeGemini::candidate({"<html>spät</html>"}));
  // No event loop runs between this call and the reset, so the request is certain to be unfinished
  // when its service goes.
  ToolBuilder::shared().change(tool, "spät", ToolEngine::builtin);
  ASSERT_TRUE(ToolBuilder::shared().busy().contains("Uhr"));
  gemini.reset();
  // Checked without waiting: destroying the service ends the request at once.
  EXPECT_TRUE(ToolBuilder::shared().busy().isEmpty());
  EXPECT_EQ(statuses, QStringList{QString::fromUtf8("Werkzeug-KI: Kein KI-Dienst verfügbar")});
  // And a builder whose service is gone reports the same at once.
  ToolBuilder::shared().change(tool, "noch", ToolEngine::builtin);
  EXPECT_TRUE(ToolBuilder::shared().busy().isEmpty());
  EXPECT_EQ(statuses.size(), 2);
  // The answer "spät" was never written, so the page from the on-device model is still there.
  EXPECT_EQ(entry(), "<html>lokal</html>\n");
}

// The change block in a custom widget's options, with the factory the shell installs.
class ToolBuilderChangeTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    AppState& s = start();
    tool = *s.createTool("Kachel", "", {}, true, false);
    setLayout({WidgetInstance::make("custom-1", WidgetKind::custom, QString("Kachel"))});
    // Must be installed before the settings view is made, since the block is looked up right after
    // the view is shown.
    WidgetSettingsView::aiBlock() = [](const Tool& t, const WidgetEnv& e, QWidget* parent) {
      return new ToolBuilderChange(*e.state, *e.defaults, t.slug, parent);
    };
    // Nothing is generated here: the prompt is recorded, and the tool stays busy until a test
    // calls the stored callback.
    ToolBuilder::shared().setGenerator(
        [this](const QString&, const QString& prompt, ToolBuilder::Done done) {
          prompts.append(prompt);
          pending.append(done);
        });
    ToolBuilder::shared().setStatus([](const QString&) {});
    view = std::make_unique<WidgetSettingsView>(env(), "custom-1");
    view->resize(320, 700);
    view->show();
    block = view->findChild<ToolBuilderChange*>();
    // Stops here if the factory made no block, because the tests use the pointer unchecked.
    ASSERT_TRUE(block);
  }
  void TearDown() override {
    // The view goes first, while the state and defaults its block was built with still exist.
    view.reset();
    WidgetSettingsView::aiBlock() = {};
    ToolBuilder::shared().setGenerator({});
    ToolBuilder::shared().setStatus({});
    WidgetFixture::TearDown();
  }
  // Sends real key events, which add to the text already in the field, unlike setPlainText.
  void type(const QString& text) {
    block->prompt()->setFocus();
    QTest::keyClicks(block->prompt(), text);
  }

  Tool tool;
  std::unique_ptr<WidgetSettingsView> view;
  // Belongs to the view and is gone once the view drops it, as when the tool is removed.
  ToolBuilderChange* block = nullptr;
  QStringList prompts;
  // In the same order as prompts, so pending[0] finishes the request in prompts[0].
  QList<ToolBuilder::Done> pending;
};

TEST_F(ToolBuilderChangeTest, SendIsEnabledByTextOrLineBreaksNotBySpaces) {
  EXPECT_EQ(block->prompt()->placeholderText(),
            QString::fromUtf8("z. B. „Zeig die Wetter-Vorhersage für Berlin“"));
  // A line break alone is enough to enable sending, while spaces and tabs alone aren't.
  const struct {
    const char* text;
    bool enabled;
  } cases[] = {{"", false}, {" \t ", false}, {"\n", true}, {" rot ", true}};
  for (const auto& c : cases) {
    block->prompt()->setPlainText(QString::fromUtf8(c.text));
    EXPECT_EQ(block->sendButton()->isEnabled(), c.enabled) << c.text;
  }
  // Disabled means nothing is sent, even by the keyboard.
  block->prompt()->setPlainText("  ");
  QTest::keyClick(block->prompt(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(prompts.isEmpty());
  // The text stays, because the field is emptied only by an actual send.
  EXPECT_EQ(block->prompt()->toPlainText(), "  ");
}

TEST_F(ToolBuilderChangeTest, BuiltInKeepsThePageAndShowsTheBusyRowUntilTheEnd) {
  ToolEngines::setCurrent(*defaults, ToolEngine::builtin);
  EXPECT_EQ(block->engine()->currentText(), QString::fromUtf8("Eingebaute KI"));
  // A known starting point, to show that the built-in engine doesn't switch the page.
  state->setLastSelection("start");
  EXPECT_FALSE(block->busyRow()->isVisibleTo(view.get()));
  block->prompt()->setPlainText("\n");
  block->sendButton()->click();
  ASSERT_EQ(prompts.size(), 1);
  // The request is sent untrimmed: its own line break plus the two that follow it in the prompt
  // make the three seen here.
  EXPECT_EQ(prompts[0], QString::fromUtf8("Ändere das Werkzeug „Kachel“ so: \n\n\nAktuelle "
                                          "index.html:\n\n") +
                            QString::fromUtf8(vault.read("Werkzeuge/Kachel/index.html")));
  EXPECT_TRUE(block->prompt()->toPlainText().isEmpty());
  EXPECT_EQ(state->lastSelection(), "start");
  EXPECT_TRUE(block->busyRow()->isVisibleTo(view.get()));
  // A second request while the first runs is dropped by the builder.
  type("nochmal");
  QTest::keyClick(block->prompt(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(prompts.size(), 1);
  // The field is emptied although the builder dropped the request, so a dropped text isn't kept
  // for another try.
  EXPECT_TRUE(block->prompt()->toPlainText().isEmpty());
  // Finishing the request hides the row and writes the page within this call, so no wait is
  // needed.
  pending[0](QString("<html>neu</html>"), QString());
  EXPECT_FALSE(block->busyRow()->isVisibleTo(view.get()));
  EXPECT_EQ(vault.read("Werkzeuge/Kachel/index.html"), "<html>neu</html>\n");
}

TEST_F(ToolBuilderChangeTest, ClaudeCodeShowsTheToolsPageAndTheEngineIsShared) {
  // The picker writes the shared choice and follows it when another view changes it.
  block->engine()->activated(block->engine()->findData("builtin"));
  // The signal was raised by hand because Qt emits activated only for a user's choice, not for an
  // index set in code.
  EXPECT_EQ(ToolEngines::current(*defaults), ToolEngine::builtin);
  ToolEngines::setCurrent(*defaults, ToolEngine::claudeCode);
  EXPECT_EQ(block->engine()->currentText(), "Claude Code");
  // An unknown stored value falls back to Claude Code, so the picker keeps a valid entry.
  defaults->setValue(ToolEngines::defaultsKey, QString("unbekannt"));
  EXPECT_EQ(block->engine()->currentText(), "Claude Code");

  type("blau");
  QTest::keyClick(block->prompt(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(state->lastSelection(), "t:Kachel");
  EXPECT_TRUE(block->prompt()->toPlainText().isEmpty());
  // The built-in generator isn't involved with this engine, so there is no busy row either.
  EXPECT_TRUE(prompts.isEmpty());
  EXPECT_FALSE(block->busyRow()->isVisibleTo(view.get()));
}

TEST_F(ToolBuilderChangeTest, TheFieldGrowsFromTwoToFourLinesAndSurvivesAToolReload) {
  // Height of the empty field, which already has room for two lines.
  const int two = block->prompt()->height();
  type("a");
  EXPECT_EQ(block->prompt()->height(), two);
  // Return alone inserts a line break; sending takes Ctrl+Return.
  QTest::keyClick(block->prompt(), Qt::Key_Return);
  QTest::keyClicks(block->prompt(), "b");
  EXPECT_EQ(block->prompt()->height(), two);
  QTest::keyClick(block->prompt(), Qt::Key_Return);
  QTest::keyClicks(block->prompt(), "c");
  const int three = block->prompt()->height();
  EXPECT_GT(three, two);
  QTest::keyClick(block->prompt(), Qt::Key_Return);
  QTest::keyClicks(block->prompt(), "d");
  const int four = block->prompt()->height();
  // The third and fourth line add the same height, so the field grows by whole lines.
  EXPECT_EQ(four - three, three - two);
  // Three more breaks make seven lines, yet the height stays at that of four.
  for (int i = 0; i < 3; ++i) QTest::keyClick(block->prompt(), Qt::Key_Return);
  EXPECT_EQ(block->prompt()->height(), four);

  // The tool list reloads (the builder's own write does that): the request stays.
  const QString typed = block->prompt()->toPlainText();
  // Set up before the change so the signal can't be missed; the checks below mean something only
  // after a reload.
  QSignalSpy reloaded(state.get(), &AppState::toolsChanged);
  ToolManifest described = tool.manifest;
  described.description = "Wetter";
  state->updateManifest(described, tool);
  QTRY_VERIFY(reloaded.count() > 0);
  // The same pointer, not merely an equal block: a rebuilt one would have lost the typed request.
  ASSERT_EQ(view->findChild<ToolBuilderChange*>(), block);
  EXPECT_EQ(block->prompt()->toPlainText(), typed);
  // A removed tool shows only the missing line.
  state->removeTool(tool);
  // Polled, since the view may follow the removal only later. From here on the block pointer must
  // not be used.
  QTRY_VERIFY(view->control("Das Widget-Werkzeug fehlt."));
  QTRY_VERIFY(!view->findChild<ToolBuilderChange*>());
}

TEST_F(ToolBuilderChangeTest, RendersInTheLooks) {
  ToolEngines::setCurrent(*defaults, ToolEngine::builtin);
  block->prompt()->setPlainText("rot");
  // Left unanswered on purpose, so that the busy row is visible in each picture.
  block->sendButton()->click();
  for (const auto& [name, palette] : looks()) {
    const ScopedLook look(palette);
    // Lets the event loop run once, so the new look can take effect before the picture is taken.
    QTest::qWait(1);
    const QImage img = saveShot(view.get(), "widget-ai-change-" + name);
    // The block's rectangle in the view's coordinates; containment shows that nothing is cut off
    // at this width.
    const QRect inView(block->mapTo(view.get(), QPoint(0, 0)), block->size());
    EXPECT_TRUE(view->rect().contains(inView)) << name.toStdString();
    const QWidget* send = block->sendButton();
    EXPECT_TRUE(block->rect().contains(QRect(send->mapTo(block, QPoint(0, 0)), send->size())));
    EXPECT_TRUE(block->busyRow()->isVisibleTo(view.get()));
    // The request's field has its rim: its top edge differs from the panel under it.
    const QPoint top = block->prompt()->mapTo(view.get(), QPoint(block->prompt()->width() / 2, 0));
    // Widget positions are logical, image pixels physical: at a ratio of 2 the point (100, 50) is
    // read at (200, 100). The second sample lies three logical pixels higher, outside the field.
    EXPECT_NE(img.pixelColor(top * img.devicePixelRatio()),
              img.pixelColor((top - QPoint(0, 3)) * img.devicePixelRatio()))
        << name.toStdString();
  }
  // Ends the request, as the shared builder would otherwise still hold "Kachel" as busy in a later
  // test.
  pending[0](std::nullopt, "aus");
}

}  // namespace
