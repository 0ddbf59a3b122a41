/*
 * Checks how ToolBuilder turns a request into a prompt or a terminal command and what it does with
 * the outcome. The text helpers are tested directly. For the built-in engine, a fake generator
 * stores the completion callbacks, and the tests call them to play success, failure or a vanished
 * folder. For the coding assistant, a small script named "claude" runs in a real terminal session
 * and records what it receives, so those tests wait for files and screen output.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/tools/ToolBuilder.h"
#include "tests/app/terminal/TerminalFixture.h"

TEST(ToolBuilder, StripsFencesQuotesAndKnowsTheAssistant) {
  // Fences go with or without a language tag and with blanks around them. The result ends in one
  // line break, even when nothing is left between the fences.
  const struct {
    const char* answer;
    const char* html;
  } fences[] = {
      {"```html\n<html></html>\n```", "<html></html>\n"},
      {"\n  <html>\n</html>\n ```  \n", "<html>\n</html>\n"},
      {"```\n```", "\n"},
      {"<body>x</body>", "<body>x</body>\n"},
  };
  for (const auto& c : fences) EXPECT_EQ(ToolBuilder::stripFences(c.answer), c.html) << c.answer;
  // A single quote can't be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string opened again. The line break stays as it is.
  EXPECT_EQ(ToolBuilder::shellQuoted("Zeig's mir\nbitte"), "'Zeig'\\''s mir\nbitte'");

  // The program counts by its file name, as the command itself or as the script given to node. A
  // mere later argument, as in the vim line, doesn't count, and an empty line is no assistant.
  const struct {
    QStringList line;
    bool assistant;
  } lines[] = {{{"claude"}, true},
               {{"/usr/local/bin/claude", "--resume"}, true},
               {{"node", "/usr/lib/node_modules/.bin/claude"}, true},
               {{"bash"}, false},
               {{"vim", "x", "claude"}, false},
               {{}, false}};
  for (const auto& c : lines) EXPECT_EQ(ToolBuilder::isAssistant(c.line), c.assistant);
  // An unknown stored value gives Claude Code.
  EXPECT_EQ(ToolEngines::fromRaw("irgendwas"), ToolEngine::claudeCode);
  EXPECT_EQ(ToolEngines::fromRaw("builtin"), ToolEngine::builtin);
}

class ToolBuilderEngines : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    start();
    tool = *state->createTool("Uhr", "", {}, false, false);
    builder().setStatus([this](const QString& m) { statuses.append(m); });
    // Checks the instructions on each request and keeps the callback, so a tool stays busy until
    // the test answers.
    builder().setGenerator(
        [this](const QString& instructions, const QString& prompt, ToolBuilder::Done done) {
          EXPECT_EQ(instructions, ToolBridgeAPI::generationInstructions());
          prompts.append(prompt);
          pending.append(done);
        });
  }
  // Both callbacks capture this fixture and the builder is shared, so they must be cleared before
  // the fixture goes.
  void TearDown() override {
    builder().setGenerator({});
    builder().setStatus({});
    AppStateFixture::TearDown();
  }
  static ToolBuilder& builder() { return ToolBuilder::shared(); }
  QByteArray entry() const {
    QFile f(tool.entryURL());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  Tool tool;
  QStringList prompts, statuses;
  QList<ToolBuilder::Done> pending;
};

TEST_F(ToolBuilderEngines, BuiltInWritesThePageOnceAtATime) {
  builder().change(tool, "größer", ToolEngine::builtin);
  builder().change(tool, "noch größer", ToolEngine::builtin);  // dropped while busy
  ASSERT_EQ(prompts.size(), 1);
  // The current page follows the request, so the model changes what is there and doesn't start
  // over.
  EXPECT_TRUE(prompts[0].startsWith(QString::fromUtf8(
      "Ändere das Werkzeug „Uhr“ so: größer\n\nAktuelle index.html:\n\n<!doctype html>")));
  EXPECT_TRUE(builder().busy().contains("Uhr"));
  pending[0](QString("```html\n<html><body>neu</body></html>\n```"), QString());
  EXPECT_FALSE(builder().busy().contains("Uhr"));
  EXPECT_EQ(entry(), "<html><body>neu</body></html>\n");

  builder().change(tool, "x", ToolEngine::builtin);
  // A fragment without a whole page is refused: the file keeps its content and the status line
  // reports it.
  pending[1](QString("Hier ist ein <div>Fragment</div>"), QString());
  EXPECT_EQ(entry(), "<html><body>neu</body></html>\n");
  builder().change(tool, "y", ToolEngine::builtin);
  pending[2](std::nullopt, "Kein Netz");
  // Exactly two messages: the successful change before them reported nothing.
  EXPECT_EQ(statuses,
            (QStringList{QString::fromUtf8("Werkzeug-KI: Unerwartete Antwort vom KI-Dienst"),
                         QString::fromUtf8("Werkzeug-KI: Kein Netz")}));

  // An empty or missing page gives the new-tool prompt; a build sends the description alone.
  QFile::remove(tool.entryURL());
  builder().change(tool, "neu", ToolEngine::builtin);
  EXPECT_EQ(prompts.last(), QString::fromUtf8("Werkzeug „Uhr“: neu"));
  // Ends the request first; otherwise the build below would be dropped because the tool is busy.
  pending.last()(std::nullopt, "aus");
  builder().build(tool, "Stunden", ToolEngine::builtin);
  EXPECT_EQ(prompts.last(), QString::fromUtf8("Werkzeug „Uhr“: Stunden"));
  // A tool folder gone meanwhile is not made anew by the write.
  QDir(tool.url).removeRecursively();
  // The answer arrives after its folder has been deleted and must not bring it back.
  pending.last()(QString("<html></html>"), QString());
  EXPECT_FALSE(QFileInfo::exists(tool.url));
}

// The coding assistant in the tool's real terminal: a stand-in "claude" on the login
// shell's PATH records its argument, or what is typed into it.
class ToolBuilderAssistant : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    // The builder is given no registry by the tests, so it must find this one through the shared
    // pointer.
    TerminalSessions::setShared(registry.get());
    QDir().mkpath(bin.path());
    argFile = aux.path() + "/arg.txt";
    typedFile = aux.path() + "/typed.txt";
    QFile script(bin.path() + "/claude");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The argument is recorded only if there is one. "bereit" appears after echo and line mode are
    // off, so seeing it means typed bytes will arrive raw. head ends after 8 bytes, and the sleep
    // keeps the script in the foreground.
    script.write(QStringLiteral("#!/bin/sh\nif [ $# -gt 0 ]; then printf '%s' \"$1\" > '%1'; fi\n"
                                "stty raw -echo; printf 'bereit'; head -c 8 > '%2'; sleep 30\n")
                     .arg(argFile, typedFile)
                     .toUtf8());
    script.close();
    // The shell can start the script by name only if it is executable.
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    // A login shell reads the profile, which sets PATH anew; the home's profile comes last.
    profile = QDir::homePath() + "/.profile";
    QFile p(profile);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(QStringLiteral("PATH='%1':\"$PATH\"\nexport PATH\n").arg(bin.path()).toUtf8());
  }
  void TearDown() override {
    QFile::remove(profile);
    TerminalSessions::setShared(nullptr);
    TerminalFixture::TearDown();
  }
  QTemporaryDir bin;
  QString argFile, typedFile, profile;
};

TEST_F(ToolBuilderAssistant, QuotedCommandFirstThenBareTextOnlyToTheAssistant) {
  ToolBuilder::shared().change(uhr, "Zeig's mir", ToolEngine::claudeCode);
  EXPECT_TRUE(open());
  // The file appears only after shell and script have started, hence the long limit.
  ASSERT_TRUE(waitUntil([&] { return !readFile(argFile).isEmpty(); }, 20000));
  // The apostrophe arrives intact, so the quoting held in a real shell. A hint to read CLAUDE.md
  // first is added to the request.
  EXPECT_EQ(QString::fromUtf8(readFile(argFile)),
            "Zeig's mir (Lies zuerst CLAUDE.md in diesem Ordner.)");
  TerminalSession* s = registry->existing(uhr.terminalKey());
  ASSERT_TRUE(s);
  ASSERT_TRUE(waitScreen(s, "bereit"));
  // The builder chooses between bare text and a full command by the foreground program, so the
  // script must be recognised before the next change.
  ASSERT_TRUE(
      waitUntil([&] { return ToolBuilder::isAssistant(s->foregroundCommandLine()); }, 20000));
  ToolBuilder::shared().change(uhr, "rot bitte", ToolEngine::claudeCode);
  ASSERT_TRUE(waitUntil([&] { return readFile(typedFile).size() >= 8; }, 20000));
  // Only 8 bytes are recorded, and "rot bitt" is exactly 8. If the terminal wraps the text as a
  // bracketed paste, the 6-byte start mark comes first and leaves room for just two letters.
  EXPECT_TRUE(readFile(typedFile).contains("rot bitt") ||
              readFile(typedFile).startsWith("\x1b[200~"))
      << readFile(typedFile).toStdString();
  // A running assistant gets the request alone; a command line typed into it would be taken as
  // part of the request.
  EXPECT_FALSE(readFile(typedFile).contains("claude"));
}

TEST_F(ToolBuilderAssistant, AShellPromptGetsTheQuotedCommand) {
  // Starts the session before the builder is asked, so the request meets a shell that is already
  // running.
  TerminalSession* s = registry->session(AppState::toolTarget(uhr));
  ASSERT_TRUE(s);
  // A login shell on a machine busy with the parallel tests can take a while to come up.
  ASSERT_TRUE(waitUntil([&] { return !s->foregroundCommandLine().isEmpty(); }, 60000));
  // With a plain shell in front, the builder has to send the whole quoted command, not bare text.
  EXPECT_FALSE(ToolBuilder::isAssistant(s->foregroundCommandLine()));
  ToolBuilder::shared().change(uhr, "a'b", ToolEngine::claudeCode);
  ASSERT_TRUE(waitUntil([&] { return !readFile(argFile).isEmpty(); }, 20000));
  EXPECT_EQ(QString::fromUtf8(readFile(argFile)), "a'b (Lies zuerst CLAUDE.md in diesem Ordner.)");
}
