/*
 * Builds the surroundings the terminal tests share: a state with two projects and a tool, and a
 * registry whose clock, beep, notifier and activity flag are members the tests set or read. The
 * shells are real processes, so tests wait for words on the screen and not for a fixed time.
 */
#pragma once

#include <QFile>
#include <memory>

#include "app/state/TerminalSessions.h"
#include "app/terminal/TerminalSession.h"
#include "platform/TerminalNotifier.h"
#include "tests/app/state/AppStateFixture.h"

// Counts the notifications the registry asks for, without a bus.
class CountingNotifier : public TerminalNotifier {
 public:
  CountingNotifier() : TerminalNotifier(QDBusConnection(QStringLiteral("kein-bus"))) {}
  void notify(const QString& key, const QString& title, const QString& body) override {
    posted.append(key + "|" + title + "|" + body);
  }
  QStringList posted;
};

// A registry over a temporary vault with the projects "alpha" and "beta" and the tool "Uhr",
// a settable clock, a counted beep and a switchable application state.
class TerminalFixture : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    m_shell = qgetenv("SHELL");
    qputenv("SHELL", "/bin/sh");
    put("Projekte/Alpha/Alpha.md", "main");
    put("Projekte/Beta/Beta.md", "main");
    AppState& s = start();
    uhr = *s.createTool("Uhr", "", {}, false, false);
    alpha = *s.terminalTarget("alpha");
    beta = *s.terminalTarget("beta");
    tool = *s.terminalTarget("tool/Uhr");
    makeRegistry();
  }
  void TearDown() override {
    // The registry was given bare pointers to the state and the defaults, so it goes before the
    // base class takes its own things down.
    registry.reset();
    qputenv("SHELL", m_shell);
    AppStateFixture::TearDown();
  }
  void makeRegistry() {
    // A test may call this again: the old registry goes first, and the new one reads the same
    // defaults, as after a restart.
    registry.reset();
    TerminalSessions::Options o;
    o.state = state.get();
    o.defaults = defaults.get();
    o.notifier = &notifier;
    o.now = moment.clock();
    o.beep = [this] { ++beeps; };
    o.applicationActive = [this] { return active; };
    o.endAllAtQuit = false;
    registry = std::make_unique<TerminalSessions>(o);
  }
  bool open() const { return defaults->boolValue(TerminalSessions::openKey).value_or(false); }
  // A shell stand-in that keeps what it reads in a file.
  static QString recorder(const QString& file, int bytes, bool bracketed) {
    // Raw mode is set before "bereit" is printed, so a return sent after that word arrives as \r
    // and is not turned into \n. head counts bytes, not characters: too high a count leaves it
    // waiting and "fertig" never comes, too low a one cuts the text. The sleep keeps the shell
    // running afterwards.
    return QStringLiteral(
               "%1stty raw -echo; printf 'bereit'; head -c %2 > '%3'; printf 'fertig'; sleep 30")
        .arg(bracketed ? QStringLiteral("printf '\\033[?2004h'; ") : QString())
        .arg(bytes)
        .arg(file);
  }
  static QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static bool waitScreen(TerminalSession* s, const QString& text) {
    return waitUntil(
        [&] {
          const auto& screen = s->view()->screen();
          return screen.text({0, 0}, {screen.columns() - 1, screen.lineCount() - 1}).contains(text);
        },
        15000);
  }

  Tool uhr;
  TerminalTarget alpha, beta, tool;
  CountingNotifier notifier;
  testing_support::FixedClock moment{testing_support::local(2025, 3, 10, 9)};
  int beeps = 0;
  bool active = true;
  std::unique_ptr<TerminalSessions> registry;

 private:
  QByteArray m_shell;
};
