/*
 * Runs the AI reformat service against a fake Gemini HTTP server and a scripted on-device model,
 * and compares results as one flat string. A test stores a key in the settings, scripts the next
 * answer, starts a request and spins the event loop until the reply reports its result. Requests
 * the fake server receives are recorded, so a test can check both what went over the wire and that
 * nothing did. Key, server answer and model are changed between calls on one service object, so
 * the provider must be chosen anew for each request.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "app/settings/AppSettings.h"
#include "app/state/AIReformatService.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "tests/app/state/AppStateFixture.h"
#include "tests/app/state/FakeGemini.h"

namespace {

// An on-device model that answers as told, and counts its calls.
class StandInModel : public OnDeviceLanguageModel {
 public:
  // The test changes these fields through its own shared pointer while the service holds the same
  // object, so each call sees the values set last.
  bool available = true;
  Answer answer;
  int calls = 0;
  bool isAvailable() const override { return available; }
  void respond(const QString&, const QString&, std::function<void(const Answer&)> done) override {
    ++calls;
    // Answers from the event loop, after respond() has returned, which leaves the caller time to
    // connect to the reply. The answer is copied into the timer's lambda, so a later change to the
    // field does not alter a reply already under way.
    QTimer::singleShot(0, [done, a = answer] { done(a); });
  }
};

class AIServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    defaults = std::make_unique<UserDefaults>(aux.path() + "/defaults.json");
    settings = std::make_unique<AppSettings>(*defaults, secrets,
                                             AppSettings::Environment{aux.path(), {}, {}});
  }

  // Without a model the service has Gemini as its one possible provider. The object is built
  // directly in the caller's variable, so the type need not be copyable.
  AIReformatService service(std::shared_ptr<OnDeviceLanguageModel> model = {}) {
    AIReformatService::Options o;
    o.baseUrl = server.baseUrl();
    o.onDevice = std::move(model);
    return AIReformatService(*settings, o);
  }

  // Call this before control returns to the event loop: a finished signal emitted before the
  // connection is made would be missed. After ten seconds without an answer the expectation fails
  // and a default result is returned.
  static AIResult wait(AIReformatReply* reply) {
    AIResult out;
    bool done = false;
    QObject::connect(reply, &AIReformatReply::finished, [&](const AIResult& r) {
      out = r;
      done = true;
    });
    waitUntil([&] { return done; }, 10000);
    EXPECT_TRUE(done);
    return out;
  }

  static QString describe(const AIResult& r) {
    if (r.error) return QStringLiteral("error: ") + r.error->description();
    return QStringLiteral("text: ") + r.text.value_or(QStringLiteral("<none>"));
  }

  // Members are destroyed in reverse order: the settings go before the preference store and
  // secrets they were built on, and the temporary directory goes last. Keep that order when adding
  // a member.
  QTemporaryDir aux;
  MemorySecretStore secrets;
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppSettings> settings;
  FakeGemini server;
};

}  // namespace

TEST_F(AIServiceTest, RequestCarriesKeyInHeaderOnlyAndTheWireBody) {
  // The blanks and the line break around the key must be gone from the header below, while "+/="
  // inside it must arrive unescaped.
  settings->setGeminiApiKey(QStringLiteral("  sekret-KEY+/=\n"));
  settings->setAiPromptTemplate(QStringLiteral("Mach es schön"));
  server.answer(200, FakeGemini::candidate({QStringLiteral("→ eins\n")}));
  AIReformatService s = service();
  EXPECT_EQ(describe(wait(s.reformat(QStringLiteral("eins\n")))), QStringLiteral("text: → eins\n"));
  ASSERT_EQ(server.requests.size(), 1);
  const FakeGemini::Request& r = server.requests.first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/v1beta/models/gemini-2.5-flash:generateContent");
  EXPECT_EQ(r.headers.value("x-goog-api-key"), "sekret-KEY+/=");
  EXPECT_EQ(r.headers.value("content-type"), "application/json");
  // Compares the exact bytes, so field order counts. A QJsonObject sorts its keys and would put
  // "contents" first, so building the body that way would fail here. The umlaut travels as plain
  // UTF-8, the line break as a JSON escape.
  EXPECT_EQ(r.body,
            "{\"system_instruction\":{\"parts\":[{\"text\":\"Mach es schön\"}]},\"contents\":[{"
            "\"parts\":[{\"text\":\"eins\\n\"}]}],\"generationConfig\":{\"temperature\":0.2}}");
  EXPECT_FALSE(r.target.contains("sekret"));
}

TEST_F(AIServiceTest, AnswersAndErrorsOfTheService) {
  settings->setGeminiApiKey(QStringLiteral("k"));
  // The 200 rows go from usable answers to ones that break off one level deeper each time: no
  // JSON, no candidates, an empty list, no content, no parts, a part without text. Several parts
  // are joined without a separator, "a" and "b" giving "ab". A text of nothing but blank space is
  // an error, yet blanks around real text stay as they are.
  const struct {
    int status;
    QByteArray body;
    QString expected;
  } cases[] = {
      {200, FakeGemini::candidate({QStringLiteral("a"), QStringLiteral("b")}), "text: ab"},
      {200, FakeGemini::candidate({QStringLiteral("\n\n  x  \n")}), "text: \n\n  x  \n"},
      {400, "{}", "error: Gemini-API-Key ungültig (Strg+, → KI)"},
      {403, "{}", "error: Gemini-API-Key ungültig (Strg+, → KI)"},
      {429, "{}", "error: Gemini-Limit erreicht — kurz warten und nochmal versuchen"},
      {500, "{}", "error: Unerwartete Antwort vom KI-Dienst"},
      {200, "not json", "error: Unerwartete Antwort vom KI-Dienst"},
      {200, "{}", "error: Unerwartete Antwort vom KI-Dienst"},
      {200, "{\"candidates\":[]}", "error: Unerwartete Antwort vom KI-Dienst"},
      {200, "{\"candidates\":[{}]}", "error: Unerwartete Antwort vom KI-Dienst"},
      {200, "{\"candidates\":[{\"content\":{}}]}", "error: Unerwartete Antwort vom KI-Dienst"},
      {200, "{\"candidates\":[{\"content\":{\"parts\":[{}]}}]}",
       "error: Unerwartete Antwort vom KI-Dienst"},
      {200, FakeGemini::candidate({QStringLiteral("\n")}),
       "error: Das Modell hat keinen Text geliefert"},
  };
  // One service handles all rows, so a failed request must leave nothing behind that changes the
  // next one.
  AIReformatService s = service();
  for (const auto& c : cases) {
    server.answer(c.status, c.body);
    EXPECT_EQ(describe(wait(s.generate(QStringLiteral("i"), QStringLiteral("p")))), c.expected)
        << c.status << " " << c.body.constData();
  }
}

TEST_F(AIServiceTest, DroppedConnectionIsANetworkErrorWithoutTheKey) {
  settings->setGeminiApiKey(QStringLiteral("geheimer-schluessel"));
  server.drop = true;
  AIReformatService s = service();
  const AIResult r = wait(s.generate(QStringLiteral("i"), QStringLiteral("p")));
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, AIReformatError::Kind::network);
  EXPECT_TRUE(r.error->description().startsWith(QStringLiteral("Netzwerkfehler: ")));
  // Searches for just the first half of the key, so a shortened key in the message would be
  // noticed too.
  EXPECT_FALSE(r.error->description().contains(QStringLiteral("geheimer")));
}

TEST_F(AIServiceTest, ProviderChoice) {
  // No model and a blank key: no provider, and nothing is sent.
  settings->setGeminiApiKey(QStringLiteral(" \n"));
  AIReformatService none = service();
  EXPECT_EQ(
      describe(wait(none.generate(QStringLiteral("i"), QStringLiteral("p")))),
      QStringLiteral("error: Kein KI-Modell verfügbar — Gemini-Key hinterlegen (Strg+, → KI)"));

  // The order of the steps matters from here on: the call count at the end adds up all requests
  // made through this model.
  auto model = std::make_shared<StandInModel>();
  AIReformatService onDevice = service(model);
  model->answer.text = QStringLiteral("  lokal\n");
  EXPECT_EQ(describe(wait(onDevice.generate(QStringLiteral("i"), QStringLiteral("p")))),
            QStringLiteral("text:   lokal\n"));
  // A failing session without a key: a network error with the session's text.
  model->answer = {std::nullopt, QStringLiteral("Sitzung kaputt")};
  EXPECT_EQ(describe(wait(onDevice.generate(QStringLiteral("i"), QStringLiteral("p")))),
            QStringLiteral("error: Netzwerkfehler: Sitzung kaputt"));

  // With a key: a blank on-device answer is final, a failing session falls back to Gemini.
  settings->setGeminiApiKey(QStringLiteral("k"));
  server.answer(200, FakeGemini::candidate({QStringLiteral("fern")}));
  model->answer = {QStringLiteral(" \n "), {}};
  EXPECT_EQ(describe(wait(onDevice.generate(QStringLiteral("i"), QStringLiteral("p")))),
            QStringLiteral("error: Das Modell hat keinen Text geliefert"));
  // Also covers the first request of this test, made with neither model nor key: the server has
  // seen nothing so far.
  EXPECT_TRUE(server.requests.isEmpty());
  model->answer = {std::nullopt, QStringLiteral("kaputt")};
  EXPECT_EQ(describe(wait(onDevice.generate(QStringLiteral("i"), QStringLiteral("p")))),
            QStringLiteral("text: fern"));
  EXPECT_EQ(server.requests.size(), 1);
  // The same service must notice that the model has gone and turn to Gemini directly. The server
  // still gives the answer scripted above.
  model->available = false;
  EXPECT_EQ(describe(wait(onDevice.generate(QStringLiteral("i"), QStringLiteral("p")))),
            QStringLiteral("text: fern"));
  // Four calls: the local text, the two failing sessions and the blank answer. The last request
  // did not reach the model.
  EXPECT_EQ(model->calls, 4);
}

TEST_F(AIServiceTest, ReformatCleansFencesAndKeepsTheFinalBreak) {
  settings->setGeminiApiKey(QStringLiteral("k"));
  AIReformatService s = service();
  // The blank lines outside the fence and both fence lines are removed. The final break then
  // follows the input, not the answer: "a b\n" gives "## A\n→ b\n", and "a b" gives the same text
  // without the last break.
  server.answer(200, FakeGemini::candidate({QStringLiteral("\n```markdown\n## A\n→ b\n```\n\n")}));
  EXPECT_EQ(describe(wait(s.reformat(QStringLiteral("a b\n")))),
            QStringLiteral("text: ## A\n→ b\n"));
  EXPECT_EQ(describe(wait(s.reformat(QStringLiteral("a b")))), QStringLiteral("text: ## A\n→ b"));
  // A fence with nothing inside is blank once cleaned, so it counts as no text.
  server.answer(200, FakeGemini::candidate({QStringLiteral("```\n```")}));
  EXPECT_EQ(describe(wait(s.reformat(QStringLiteral("a")))),
            QStringLiteral("error: Das Modell hat keinen Text geliefert"));
}

TEST_F(AIServiceTest, PlainHttpOnlyToLoopbackAndCancelSendsNoAnswer) {
  settings->setGeminiApiKey(QStringLiteral("k"));
  // Options are filled by hand because service() would put in the address of the fake server.
  AIReformatService::Options o;
  o.baseUrl = QUrl(QStringLiteral("http://example.com"));
  AIReformatService remote(*settings, o);
  const AIResult r = wait(remote.generate(QStringLiteral("i"), QStringLiteral("p")));
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, AIReformatError::Kind::network);

  server.answer(200, FakeGemini::candidate({QStringLiteral("x")}));
  AIReformatService s = service();
  AIReformatReply* reply = s.reformat(QStringLiteral("p"));
  bool answered = false;
  QObject::connect(reply, &AIReformatReply::finished, [&] { answered = true; });
  // Cancelled before the event loop has run again, so no answer can have been delivered yet.
  reply->cancel();
  // Keeps the event loop running long enough for a late answer to arrive; without this wait the
  // check below would pass even if cancelling did nothing.
  QTest::qWait(200);
  EXPECT_FALSE(answered);
}
