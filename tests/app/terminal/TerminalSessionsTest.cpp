/*
 * Exercises the registry that keeps one terminal session per key, along with the attention marks,
 * the pin, the open flag and the ways of sending text. Tests feed it notes of output, bells and
 * exits by hand and move the fixture's clock, so marks and time limits need no real waiting. Where
 * the shell itself matters, a script runs in a real terminal and the bytes it read are compared.
 * The open flag and the pin live in the defaults and outlast sessions.
 */
#include "tests/app/terminal/TerminalFixture.h"

using Level = TerminalAttention::Level;
using TerminalSessionsTest = TerminalFixture;

namespace {
void advanceMs(testing_support::FixedClock& c, int ms) { c.set(c.now().addMSecs(ms)); }
}  // namespace

TEST_F(TerminalSessionsTest, OneSessionPerKeyWhateverNameOrFolderALaterTargetCarries) {
  TerminalSession* first = registry->session(alpha);
  // The key alone identifies a session; the later name and folder are ignored and the first target
  // stays.
  TerminalSession* again = registry->session({alpha.key, "Anders", "/tmp"});
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->target(), alpha);
  EXPECT_EQ(registry->keys(), QStringList{"alpha"});
  EXPECT_EQ(registry->attention("alpha"), TerminalAttention{});
}

TEST_F(TerminalSessionsTest, OutputAndBellsMarkTerminalsOutOfView) {
  registry->session(alpha);
  registry->setDrawerOpen(true);
  registry->setVisibleKey("alpha");
  registry->noteOutput("alpha");
  EXPECT_EQ(registry->attention("alpha")->level, Level::none);
  registry->noteBell("alpha");  // in view: nothing changes, nothing is posted
  EXPECT_EQ(registry->attention("alpha")->level, Level::none);
  EXPECT_TRUE(notifier.posted.isEmpty());

  active = false;  // the application went to the background
  advanceMs(moment, 200);
  registry->noteOutput("alpha");
  EXPECT_EQ(registry->attention("alpha")->level, Level::unread);
  registry->noteBell("alpha");
  EXPECT_EQ(registry->attention("alpha")->level, Level::alert);
  EXPECT_EQ(notifier.posted, QStringList{"alpha|Alpha|Claude wartet auf dich"});
  // The time limit has passed, so this output counts, yet it does not lower an alert to unread.
  advanceMs(moment, 500);
  registry->noteOutput("alpha");
  EXPECT_EQ(registry->attention("alpha")->level, Level::alert);
  // Setting the key it already has still clears the mark, even with the application in the
  // background.
  registry->setVisibleKey("alpha");
  EXPECT_EQ(registry->attention("alpha")->level, Level::none);

  // In front, but the drawer is closed: a bell still posts.
  active = true;
  registry->setDrawerOpen(false);
  // The visible key is still alpha here; the closed drawer alone puts the terminal out of view.
  registry->noteBell("alpha");
  EXPECT_EQ(notifier.posted.size(), 2);
  registry->noteBell("gibt-es-nicht");  // no session: no notification
  EXPECT_EQ(notifier.posted.size(), 2);
}

TEST_F(TerminalSessionsTest, OutputCountsAtMostOncePerFifthOfASecond) {
  registry->session(alpha);
  QSignalSpy changes(registry.get(), &TerminalSessions::attentionChanged);
  registry->noteOutput("alpha");  // counted: none → unread
  registry->setVisibleKey("alpha");
  registry->setVisibleKey(std::nullopt);
  ASSERT_EQ(registry->attention("alpha")->level, Level::none);
  // Only counted output moves the reference time. The notes at +100 ms and −200 ms leave it at 0,
  // so the one at +200 ms counts; had the note at +100 ms moved it, only 100 ms would have passed.
  advanceMs(moment, 100);
  registry->noteOutput("alpha");  // ignored completely
  EXPECT_EQ(registry->attention("alpha")->level, Level::none);
  advanceMs(moment, -300);  // a clock that went backwards
  registry->noteOutput("alpha");
  EXPECT_EQ(registry->attention("alpha")->level, Level::none);
  advanceMs(moment, 400);  // 0.2 s after the counted one
  registry->noteOutput("alpha");
  EXPECT_EQ(registry->attention("alpha")->level, Level::unread);
  // The three are none → unread, unread → none when shown, and none → unread again. Ignored notes
  // send no signal.
  EXPECT_EQ(changes.size(), 3);
}

TEST_F(TerminalSessionsTest, EndingForgetsTheTerminalButKeepsThePin) {
  registry->session(alpha);
  registry->session(beta);
  registry->setPinnedKey("alpha");
  EXPECT_EQ(defaults->string(TerminalSessions::pinnedDefaultsKey), "alpha");
  registry->end("alpha");
  EXPECT_EQ(registry->keys(), QStringList{"beta"});
  EXPECT_FALSE(registry->attention("alpha"));
  EXPECT_EQ(registry->pinnedKey(), "alpha");
  registry->noteOutput("alpha");  // a late note of the ended terminal
  EXPECT_FALSE(registry->attention("alpha"));
  registry->terminateAll();
  EXPECT_TRUE(registry->keys().isEmpty());
  EXPECT_EQ(registry->pinnedKey(), "alpha");
  makeRegistry();  // the pin survives a restart of the application
  EXPECT_EQ(registry->pinnedKey(), "alpha");
}

TEST_F(TerminalSessionsTest, APinThatNoLongerResolvesIsDropped) {
  registry->setPinnedKey("tool/Weg");
  // The lookup itself drops a key that resolves to nothing, so the pin and its stored value are
  // checked after it.
  EXPECT_FALSE(registry->pinnedTarget());
  EXPECT_FALSE(registry->pinnedKey());
  EXPECT_FALSE(defaults->contains(TerminalSessions::pinnedDefaultsKey));
  registry->setPinnedKey("tool/Uhr");
  EXPECT_EQ(registry->pinnedTarget(), tool);
}

TEST_F(TerminalSessionsTest, OpenDrawerNavigatesToTheTargetsPage) {
  // The folder has to exist before the reload, or alpha/teil would not resolve to a project.
  vault.mkdir("Projekte/Alpha/Teil");
  state->reloadProjects();
  const QList<std::pair<QString, QString>> cases{
      {"tool/Uhr", "t:Uhr"}, {"alpha", "p:alpha"}, {"alpha/teil", "p:alpha/teil"}};
  for (const auto& [key, selection] : cases) {
    // Closed again in each round, so that an open drawer is the work of this call.
    defaults->setValue(TerminalSessions::openKey, false);
    state->setLastSelection("start");
    registry->openDrawer(key);
    EXPECT_EQ(state->lastSelection(), selection) << key.toStdString();
    EXPECT_TRUE(open());
  }
  defaults->setValue(TerminalSessions::openKey, false);
  registry->openDrawer("tool/Weg");
  EXPECT_FALSE(open());
  EXPECT_EQ(state->lastSelection(), "p:alpha/teil");
  EXPECT_TRUE(registry->keys().isEmpty());  // the drawer starts the shell, not this call
}

TEST_F(TerminalSessionsTest, ToggleBeepsWithNothingToShow) {
  state->setLastSelection("start");
  registry->toggleDrawer();
  EXPECT_EQ(beeps, 1);
  // Asks for the entry and not for its value: a refused toggle writes nothing, not even false.
  EXPECT_FALSE(defaults->contains(TerminalSessions::openKey));
  registry->setPinnedKey("tool/Weg");  // a pin is enough, resolved or not
  registry->toggleDrawer();
  EXPECT_TRUE(open());
  registry->setPinnedKey(std::nullopt);
  state->setLastSelection("p:alpha");
  registry->toggleDrawer();
  EXPECT_FALSE(open());
  EXPECT_EQ(beeps, 1);
}

TEST_F(TerminalSessionsTest, ExitCodesArriveAndALateReportAfterARestartIsIgnored) {
  // A shell killed by a signal has no exit code of its own and reports -1. Each demoSession takes
  // the place of the ended one under the same key.
  const QList<std::pair<QString, int>> cases{{"exit 0", 0}, {"exit 3", 3}, {"kill -KILL $$", -1}};
  for (const auto& [script, code] : cases) {
    TerminalSession* s = registry->demoSession(alpha, script);
    ASSERT_TRUE(waitUntil([&] { return s->exitCode().has_value(); }, 15000))
        << script.toStdString();
    EXPECT_EQ(s->exitCode(), code);
  }
  TerminalSession* old = registry->session(alpha);
  // Read before the restart, which replaces the session. The serial tells two shells under one key
  // apart; without it the late 0 would be booked on the fresh, running one.
  const quint64 oldSerial = old->serial();
  registry->restart("alpha");
  TerminalSession* fresh = registry->existing("alpha");
  ASSERT_NE(fresh, old);
  registry->noteExit("alpha", oldSerial, 0);
  EXPECT_FALSE(fresh->exitCode());
  EXPECT_TRUE(fresh->view()->isRunning());
  EXPECT_EQ(registry->attention("alpha"), TerminalAttention{});
}

TEST_F(TerminalSessionsTest, SentTextArrivesBracketedWithoutControlsThenReturn) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/gelesen";
  // "\e[200~" + "a[201~b\nc" + "\e[201~" + "\r"
  TerminalSession* s = registry->demoSession(alpha, recorder(file, 22, true));
  ASSERT_TRUE(waitScreen(s, "bereit"));
  // The end mark inside the text loses its escape character, or it would close the paste early and
  // the rest would count as typed. That leaves 6 bytes of opening mark, 9 of text, 6 of closing
  // mark and the return, 22 in all.
  registry->send(alpha, "a\x1b[201~b\x07\nc");
  ASSERT_TRUE(waitScreen(s, "fertig"));
  EXPECT_EQ(readFile(file), "\x1b[200~a[201~b\nc\x1b[201~\r");

  // Without the mode the text is typed as it is.
  TerminalSession* plain = registry->demoSession(beta, recorder(file, 4, false));
  ASSERT_TRUE(waitScreen(plain, "bereit"));
  // The second shell writes to the same file, which its redirection empties first. The escape is
  // dropped here too but the line break stays, so 4 bytes arrive with the return.
  registry->send(beta, "a\nb\x1b");
  ASSERT_TRUE(waitScreen(plain, "fertig"));
  EXPECT_EQ(readFile(file), "a\nb\r");
}

TEST_F(TerminalSessionsTest, SendingStartsTheShellFirst) {
  state->setLastSelection("p:alpha");
  // No session exists yet. The quotes make sure that "gesendet" can only come from the command's
  // output, not from the echo of the typed line.
  registry->send(alpha, "echo ge''sendet");
  TerminalSession* s = registry->existing("alpha");
  ASSERT_TRUE(s);
  EXPECT_TRUE(waitScreen(s, "gesendet"));
}

TEST_F(TerminalSessionsTest, SendLineTakesTheTouchedLinesAsAPrompt) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/gelesen";
  const QString note = "Kopf\n→ drei kleine Wörter\n  eins\nzwei\ndrei\n→ ";
  state->setLastSelection("p:alpha");

  // Nothing to send, or no terminal on the page: a beep and nothing else.
  struct Case {
    QString selection;
    int from, to;
  };
  // At the end of the note the caret stands behind a bare marker. The other two carets are in
  // lines with text, so there it is the page that has no terminal.
  for (const Case& c : QList<Case>{{"p:alpha", int(note.size()), int(note.size())},
                                   {"start", 0, 0},
                                   {"d:2025-03-10", 6, 6}}) {
    state->setLastSelection(c.selection);
    EXPECT_FALSE(registry->sendLineToTerminal(note, c.from, c.to));
  }
  EXPECT_EQ(beeps, 3);
  EXPECT_FALSE(open());
  EXPECT_TRUE(registry->keys().isEmpty());

  state->setLastSelection("p:alpha");
  TerminalSession* s = registry->demoSession(alpha, recorder(file, 20, false));
  ASSERT_TRUE(waitScreen(s, "bereit"));
  EXPECT_TRUE(registry->sendLineToTerminal(note, 8, 8));  // the caret in the marker line
  ASSERT_TRUE(waitScreen(s, "fertig"));
  EXPECT_EQ(QString::fromUtf8(readFile(file)), "drei kleine Wörter\r");
  EXPECT_TRUE(open());

  // A selection over three lines (ending right after a line break) sends the three lines.
  s = registry->demoSession(alpha, recorder(file, 15, false));
  ASSERT_TRUE(waitScreen(s, "bereit"));
  // from is 30, inside "eins", and to is 43, just before the last marker. Whole lines go out
  // without the indentation, and the marker line is not counted as touched: 4 + 1 + 4 + 1 + 4 and
  // the return make 15 bytes.
  const int from = int(note.indexOf("eins")) + 2;
  const int to = int(note.indexOf("drei\n→")) + 5;
  EXPECT_TRUE(registry->sendLineToTerminal(note, from, to));
  ASSERT_TRUE(waitScreen(s, "fertig"));
  EXPECT_EQ(readFile(file), "eins\nzwei\ndrei\r");
  EXPECT_EQ(beeps, 3);
}

TEST_F(TerminalSessionsTest, DisplayPathShortensOnlyTheHomeFolderAndBelow) {
  const QList<std::pair<QString, QString>> cases{{"/home/anna", "~"},
                                                 {"/home/anna/Projekte/A", "~/Projekte/A"},
                                                 {"/home/anna2", "/home/anna2"},
                                                 {"/srv/x", "/srv/x"}};
  // A folder whose name merely begins like the home folder's is left in full, so a bare prefix
  // match would not do.
  for (const auto& [folder, shown] : cases)
    EXPECT_EQ(TerminalSession::displayPath(folder, "/home/anna"), shown);
  // A slash at the end of the home path makes no difference.
  EXPECT_EQ(TerminalSession::displayPath("/home/anna/x", "/home/anna/"), "~/x");
}
