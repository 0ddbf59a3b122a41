/*
 * Exercises the runner of a tool's shell commands and the store of approvals that goes with it.
 * The runner answers through a callback, so a helper starts a command, waits for the callback and
 * returns the JSON result, whose exit code and two streams the tests compare. The approval tests
 * read the stored list back after approving, revoking, answering the dialog or changing the set of
 * tools. The dialog test needs a shown window, and the last test needs follow() to be called
 * before the tools change.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/tools/ToolShell.h"
#include "platform/UserDefaults.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

// Runs the command and waits for its result.
std::optional<QJsonObject> runShell(const QString& command, const QString& cwd, double timeout,
                                    int waitMs = 30000) {
  // Stays empty when no result arrives within waitMs, which is how a caller tells a hanging run
  // from a failed command.
  std::optional<QJsonObject> result;
  ToolShellRun::start(command, cwd, timeout, [&](const QJsonObject& r) { result = r; });
  waitUntil([&] { return result.has_value(); }, waitMs);
  return result;
}

}  // namespace

TEST(ToolShell, RunsCommandsInALoginShell) {
  QTemporaryDir dir;
  // The sizes are lengths of the decoded text: "echo hi" gives 3 because of its newline. The last
  // command fills stderr with 200000 bytes before it writes to stdout, far more than a pipe
  // usually buffers, so it finishes only if both streams are drained while it runs.
  const struct {
    const char* command;
    int code;
    qsizetype out, err;
  } cases[] = {
      {"echo hi", 0, 3, 0},
      {"exit 3", 3, 0, 0},
      {"head -c 200000 /dev/zero | tr '\\0' e >&2; printf 0123456789", 0, 10, 200000},
  };
  for (const auto& c : cases) {
    const auto r = runShell(c.command, dir.path(), 60);
    ASSERT_TRUE(r) << c.command;
    // QJsonObject returns its keys sorted, so the expected list is alphabetical.
    EXPECT_EQ(r->keys(), (QStringList{"code", "stderr", "stdout"}));
    EXPECT_EQ((*r)["code"].toInt(), c.code) << c.command;
    EXPECT_EQ((*r)["stdout"].toString().size(), c.out) << c.command;
    EXPECT_EQ((*r)["stderr"].toString().size(), c.err) << c.command;
  }
  EXPECT_EQ((*runShell("echo hi", dir.path(), 60))["stdout"].toString(), "hi\n");
  EXPECT_EQ((*runShell("pwd", dir.path(), 60))["stdout"].toString(),
            QDir(dir.path()).canonicalPath() + "\n");
}

TEST(ToolShell, TimeOutEndsTheWholeGroup) {
  QTemporaryDir dir;
  // Terminated at the time-out: the signal's number.
  auto r = runShell("echo vorher; sleep 30", dir.path(), 1);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["code"].toInt(), 15);
  EXPECT_EQ((*r)["stdout"].toString(), "vorher\n");
  // Ignoring the termination request ends in the kill 2 s later.
  r = runShell("trap '' TERM; sleep 30; echo nie", dir.path(), 1);
  // The empty trap makes the shell ignore TERM, and the sleep it starts inherits that. Code 9 is
  // therefore the number of KILL, and the missing "nie" shows that the shell did not outlive its
  // sleep.
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["code"].toInt(), 9);
  EXPECT_EQ((*r)["stdout"].toString(), "");
  // A background job holding the pipes does not keep the call open.
  r = runShell("sleep 30 & echo hi", dir.path(), 60, 15000);
  // The wait is 15 s, half as long as the background sleep, so a run that waited for the pipes to
  // close would come back empty here.
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["stdout"].toString(), "hi\n");
}

TEST(ToolShell, CutsLongStreamsAndReportsStartErrors) {
  QTemporaryDir dir;
  auto r = runShell("head -c 1500000 /dev/zero | tr '\\0' a", dir.path(), 60);
  ASSERT_TRUE(r);
  const QString out = (*r)["stdout"].toString();
  // Of the 1500000 bytes the first 1000000 stay; a newline and the cut line come on top of them.
  EXPECT_EQ(out, QString(1000000, 'a') + "\n" + ToolShellRun::cutLine);
  // "ä" is two bytes: the one that straddles the limit turns into U+FFFD.
  r = runShell("printf a; head -c 600000 /dev/zero | tr '\\0' x | sed 's/x/ä/g'", dir.path(), 60);
  ASSERT_TRUE(r);
  // The leading "a" shifts the two-byte letters to odd offsets: 1 + 499999 * 2 = 999999 bytes are
  // whole, and the last byte allowed is the first half of the next "ä".
  EXPECT_EQ((*r)["stdout"].toString(),
            "a" + QString(499999, QChar(0xE4)) + QChar(0xFFFD) + "\n" + ToolShellRun::cutLine);

  r = runShell("echo hi", dir.path() + "/fehlt", 60);
  ASSERT_TRUE(r);
  // A working directory that does not exist keeps the command from starting. That is reported as
  // code -1 with the reason in stderr, through the same callback as a normal result.
  EXPECT_EQ((*r)["code"].toInt(), -1);
  EXPECT_EQ((*r)["stdout"].toString(), "");
  EXPECT_FALSE((*r)["stderr"].toString().isEmpty());
}

TEST(ToolShellApproval, StoresSortedAndRevokes) {
  QTemporaryDir dir;
  UserDefaults defaults(dir.path() + "/d.json");
  ToolShellApproval::approve(defaults, "Zeit");
  ToolShellApproval::approve(defaults, "Abc");
  EXPECT_EQ(defaults.value(ToolShellApproval::defaultsKey).toStringList(),
            (QStringList{"Abc", "Zeit"}));
  // Revoking a name that is not in the list leaves the list as it was.
  ToolShellApproval::revoke(defaults, "fehlt");
  EXPECT_EQ(defaults.value(ToolShellApproval::defaultsKey).toStringList(),
            (QStringList{"Abc", "Zeit"}));
  ToolShellApproval::revoke(defaults, "Abc");
  EXPECT_EQ(ToolShellApproval::approved(defaults), QSet<QString>{"Zeit"});
  // One entry that is not a string voids the whole list; "a" is not picked out of it.
  defaults.setValue(ToolShellApproval::defaultsKey, QVariantList{"a", 3});
  EXPECT_TRUE(ToolShellApproval::approved(defaults).isEmpty());
}

TEST(ToolShellApproval, DialogAnswersEveryWaitingCall) {
  QTemporaryDir dir;
  UserDefaults defaults(dir.path() + "/d.json");
  Tool tool{dir.path(), "Rechner", ToolManifest::decode(std::nullopt, "Rechner")};
  QWidget window;
  window.show();
  QList<bool> answers;
  ToolShellApproval::ask(defaults, tool, &window, [&](bool ok) { answers.append(ok); });
  // The second call comes while the first is unanswered. A single key press on the dialog below
  // must answer both, or the second caller would wait forever.
  ToolShellApproval::ask(defaults, tool, &window, [&](bool ok) { answers.append(ok); });
  auto* box = qobject_cast<QMessageBox*>(ToolShellApproval::openDialog("Rechner"));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), QString::fromUtf8("„Rechner“ möchte Befehle ausführen"));
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  QTest::keyClick(box, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (QList<bool>{false, false}));
  EXPECT_TRUE(ToolShellApproval::approved(defaults).isEmpty());

  // The refusal was not remembered, so the next call opens a dialog again. This time Return
  // accepts, and the slug is stored.
  ToolShellApproval::ask(defaults, tool, &window, [&](bool ok) { answers.append(ok); });
  box = qobject_cast<QMessageBox*>(ToolShellApproval::openDialog("Rechner"));
  ASSERT_TRUE(box);
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 3; }));
  EXPECT_TRUE(answers.last());
  EXPECT_EQ(ToolShellApproval::approved(defaults), QSet<QString>{"Rechner"});
}

class ToolApprovalFollow : public AppStateFixture {};

TEST_F(ToolApprovalFollow, RemovedAndRecreatedToolsLoseTheirApproval) {
  AppState& s = start();
  const Tool kept = *s.createTool("Bleibt", "", {}, false, false);
  const Tool gone = *s.createTool("Geht", "", {}, false, false);
  ToolShellApproval::follow(s, *defaults);
  ToolShellApproval::approve(*defaults, kept.slug);
  ToolShellApproval::approve(*defaults, gone.slug);
  ToolShellApproval::approve(*defaults, "Neu");  // left from a tool removed long ago
  QDir(gone.url).removeRecursively();
  s.reloadTools();
  // The reload drops "Geht", whose folder is gone, and also "Neu", for which there is no tool.
  EXPECT_EQ(ToolShellApproval::approved(*defaults), (QSet<QString>{"Bleibt"}));
  // Approved before the tool exists: creating a tool under this name has to clear the entry, or
  // the new tool would inherit the right to run commands.
  ToolShellApproval::approve(*defaults, "Neu");
  s.createTool("Neu", "", {}, false, false);
  EXPECT_EQ(ToolShellApproval::approved(*defaults), (QSet<QString>{"Bleibt"}));
}
