/*
 * Drives the AI rewrite of a selection from click to result against a fake server. A click on the
 * header button starts a run: the view turns read-only, a chip shows progress, and the answer
 * either replaces the selection or leaves the text alone with a message in the chip. Runs finish
 * asynchronously, so a test queues the server's answer first, loads the text, clicks, and waits
 * until the view stops reporting a run before it looks at text, chip and request count. The last
 * test takes the service from the container instead of handing one to the view.
 */
#include <gtest/gtest.h>

#include "app/editor/AIReformatHeaderButton.h"
#include "app/editor/SuggestionList.h"
#include "app/state/AIReformatService.h"
#include "tests/app/editor/EditorCommandsSupport.h"
#include "tests/app/state/AppServicesFixture.h"
#include "tests/app/state/AppStateFixture.h"
#include "tests/app/state/FakeGemini.h"

using namespace editor_test;

namespace {

class AiReformatTest : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    settings->setGeminiApiKey(QStringLiteral("test-key"));
    AIReformatService::Options o;
    o.baseUrl = server.baseUrl();
    service = std::make_unique<AIReformatService>(*settings, o);
    w = std::make_unique<EditorWindow>();
    w->view->setSettings(settings.get());
    w->view->setAIService(service.get());
    button = new AIReformatHeaderButton(w->window.get());
    button->move(4, 4);
    button->show();
  }
  void TearDown() override {
    // The view was given a plain pointer to the service, and the service was built from the
    // settings, so they go in the reverse order of SetUp: editor, service, then the base fixture's
    // state.
    w.reset();
    service.reset();
    AppStateFixture::TearDown();
  }

  // Gives the text only while the chip can be seen. No panel, a hidden one or one of another type
  // gives a null string, which equals QString(), so the tests read that as no message.
  QString chip() const {
    const auto* c = dynamic_cast<const AIStatusChip*>(w->view->aiChipPanel.data());
    return c && c->isVisible() ? c->message() : QString();
  }
  // The point counts from the button's own corner: with the button at (4, 4) it is (18, 18) in the
  // window, above the editor, which the layout starts at y = 40.
  void click() { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(14, 14)); }

  FakeGemini server;
  std::unique_ptr<AIReformatService> service;
  std::unique_ptr<EditorWindow> w;
  AIReformatHeaderButton* button = nullptr;
};

}  // namespace

TEST_F(AiReformatTest, ReplacesTheSelectionAsOneUndoStep) {
  // The answer comes in a code fence and without a last newline, while the selected "a b\n" ends
  // with one. The expected text has lost the fence and kept that newline, so "nach" stays on its
  // own line.
  server.answer(200, FakeGemini::candidate({QStringLiteral("```\n## Neu\n→ b\n```")}));
  load(*w->view, QStringLiteral("vor\n«a b\n»nach"));
  click();
  EXPECT_TRUE(w->view->isReadOnly());
  EXPECT_EQ(chip(), QStringLiteral("KI formatiert …"));
  EXPECT_TRUE(w->view->hasFocus());
  typeText(w->view, QStringLiteral("x"));  // nothing can be typed meanwhile
  ASSERT_TRUE(waitFor([&] { return !w->view->isReformatting(); }));
  EXPECT_EQ(marked(*w->view), QStringLiteral("vor\n«## Neu\n→ b\n»nach"));
  EXPECT_FALSE(w->view->isReadOnly());
  EXPECT_EQ(chip(), QString());
  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_TRUE(server.requests.first().body.contains("a b\\n"));
  w->view->undo();
  EXPECT_EQ(w->view->text(), QStringLiteral("vor\na b\nnach"));
}

TEST_F(AiReformatTest, SecondClickAndEmptySelectionOnlyBeep) {
  server.answer(200, FakeGemini::candidate({QStringLiteral("neu")}));
  load(*w->view, QStringLiteral("«alt»"));
  click();
  click();
  ASSERT_TRUE(waitFor([&] { return !w->view->isReformatting(); }));
  EXPECT_EQ(server.requests.size(), 1);
  EXPECT_EQ(w->view->text(), QStringLiteral("neu"));
  load(*w->view, QStringLiteral("alt‸"));
  click();
  EXPECT_FALSE(w->view->isReformatting());
  EXPECT_EQ(chip(), QString());
  // Without an editor in focus a click does nothing.
  load(*w->view, QStringLiteral("«alt»"));
  w->view->clearFocus();
  click();
  EXPECT_FALSE(w->view->isReformatting());
}

// A note shown read-only (not UTF-8, never saved) is not rewritten and stays read-only.
TEST_F(AiReformatTest, AReadOnlyNoteStaysReadOnlyAndUnchanged) {
  server.answer(200, FakeGemini::candidate({QStringLiteral("neu")}));
  load(*w->view, QStringLiteral("«caf\uFFFD»"));
  w->view->setReadOnly(true);
  click();
  // Nothing starts, so there is no state to wait for; the fixed 100 ms give a request sent by
  // mistake time to arrive.
  QTest::qWait(100);
  EXPECT_FALSE(w->view->isReformatting());
  EXPECT_TRUE(w->view->isReadOnly());
  EXPECT_EQ(w->view->text(), QStringLiteral("caf\uFFFD"));
  EXPECT_TRUE(server.requests.isEmpty());
  typeText(w->view, QStringLiteral("x"));
  EXPECT_EQ(w->view->text(), QStringLiteral("caf\uFFFD"));
}

TEST_F(AiReformatTest, TextChangedMeanwhileIsNotReplaced) {
  server.answer(200, FakeGemini::candidate({QStringLiteral("neu")}));
  load(*w->view, QStringLiteral("«alt» rest"));
  click();
  // The text set below has the same length, so the old range 0 to 3 still fits it; only comparing
  // the letters tells "ALT" from "alt".
  ASSERT_TRUE(w->view->isReformatting());
  // Another writer changes the note under the selection.
  w->view->setText(QStringLiteral("ALT rest"));
  ASSERT_TRUE(waitFor([&] { return !w->view->isReformatting(); }));
  EXPECT_EQ(w->view->text(), QStringLiteral("ALT rest"));
  EXPECT_EQ(chip(), QStringLiteral("Text hat sich geändert — Ersetzen abgebrochen"));
}

TEST_F(AiReformatTest, ErrorsShowInTheChip) {
  server.answer(403, "{}");
  load(*w->view, QStringLiteral("«alt»"));
  click();
  ASSERT_TRUE(waitFor([&] { return !w->view->isReformatting(); }));
  EXPECT_EQ(chip(), QStringLiteral("Gemini-API-Key ungültig (Strg+, → KI)"));
  EXPECT_EQ(w->view->text(), QStringLiteral("alt"));
  // A new start replaces an error at once.
  server.answer(200, FakeGemini::candidate({QStringLiteral("neu")}));
  click();
  EXPECT_EQ(chip(), QStringLiteral("KI formatiert …"));
  ASSERT_TRUE(waitFor([&] { return !w->view->isReformatting(); }));
  // Without a key: no request, the no-provider text, gone after a while.
  settings->setGeminiApiKey(QString());
  load(*w->view, QStringLiteral("«neu»"));
  // The runs above have already sent requests, so the count is compared with this one and not with
  // 0.
  const qsizetype sent = server.requests.size();
  click();
  ASSERT_TRUE(waitFor([&] { return !w->view->isReformatting(); }));
  EXPECT_EQ(chip(),
            QStringLiteral("Kein KI-Modell verfügbar — Gemini-Key hinterlegen (Strg+, → KI)"));
  EXPECT_EQ(server.requests.size(), sent);
  EXPECT_TRUE(waitFor([&] { return chip().isEmpty(); }, 8000));
}

TEST_F(AiReformatTest, LeavingTheWindowAbortsAndHides) {
  server.drop = false;
  server.answer(200, FakeGemini::candidate({QStringLiteral("neu")}));
  load(*w->view, QStringLiteral("«alt»"));
  click();
  ASSERT_TRUE(w->view->isReformatting());
  QWidget other;
  w->view->setParent(&other);
  EXPECT_FALSE(w->view->isReformatting());
  EXPECT_FALSE(w->view->isReadOnly());
  EXPECT_EQ(chip(), QString());
  QTest::qWait(200);
  EXPECT_EQ(w->view->text(), QStringLiteral("alt"));
  // other is a local widget and would delete its children at the end of the test, so the view goes
  // back to the window that owned it.
  w->view->setParent(w->window.get());
}

namespace {

class AiReformatServicesTest : public AppServicesFixture {
 protected:
  FakeGemini server;
};

}  // namespace

// Without a service of its own the editor asks the container's, so the program runs one.
TEST_F(AiReformatServicesTest, UsesTheContainersServiceOrReportsNone) {
  startServices({{AppServices::Step::services, [this](AppServices& s) {
                    AIReformatService::Options o;
                    o.baseUrl = server.baseUrl();
                    s.install(new AIReformatService(s.settings(), o));
                  }}});
  settings->setGeminiApiKey(QStringLiteral("test-key"));
  server.answer(200, FakeGemini::candidate({QStringLiteral("neu")}));
  {
    EditorWindow w;
    load(*w.view, QStringLiteral("«alt»"));
    w.view->reformatSelectionWithAI();
    ASSERT_TRUE(w.view->isReformatting());
    ASSERT_TRUE(waitFor([&] { return !w.view->isReformatting(); }));
    EXPECT_EQ(w.view->text(), QStringLiteral("neu"));
    EXPECT_EQ(server.requests.size(), 1);
    // A service among the view's children would mean the editor had made its own instead of using
    // the container's.
    EXPECT_TRUE(w.view->findChildren<AIReformatService*>().isEmpty());
  }
  // A container without the service: the no-provider line, nothing sent, nothing changed.
  startServices();
  EditorWindow w;
  load(*w.view, QStringLiteral("«alt»"));
  w.view->reformatSelectionWithAI();
  EXPECT_FALSE(w.view->isReformatting());
  const auto* chip = dynamic_cast<const AIStatusChip*>(w.view->aiChipPanel.data());
  ASSERT_TRUE(chip && chip->isVisible());
  EXPECT_EQ(chip->message(),
            QStringLiteral("Kein KI-Modell verfügbar — Gemini-Key hinterlegen (Strg+, → KI)"));
  EXPECT_EQ(w.view->text(), QStringLiteral("alt"));
  EXPECT_EQ(server.requests.size(), 1);
}
