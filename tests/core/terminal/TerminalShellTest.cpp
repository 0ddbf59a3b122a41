/*
 * Checks the small rules around the terminal: which shell starts, which variables it receives,
 * what text a line becomes as a prompt, and how a terminal calls for attention. The first three
 * areas are functions tried on fixed input and results. TerminalAttention alone keeps state here,
 * so its table is a sequence in which each row starts from the level the row before left behind.
 */
#include <gtest/gtest.h>

#include "core/terminal/TerminalAttention.h"
#include "core/terminal/TerminalPrompt.h"
#include "core/terminal/TerminalShell.h"
#include "tests/support/TestSupport.h"

using Env = QMap<QString, QString>;

TEST(TerminalShell, LoginShellComesFromShellElseTheFallback) {
  struct Case {
    Env env;
    QString executable;
  };
  // An empty SHELL counts as unset, but a single blank is taken as it stands, with no trimming.
  const QList<Case> cases{
      {{}, "/bin/bash"},
      {{{"SHELL", ""}}, "/bin/bash"},
      {{{"SHELL", "/usr/bin/fish"}}, "/usr/bin/fish"},
      {{{"SHELL", " "}}, " "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TerminalShell::login(c.env, "/bin/bash"),
              (TerminalShell::Command{c.executable, {"-l"}}))
        << c.env.value("SHELL").toStdString();
}

TEST(TerminalEnvironment, SetsTheTerminalsOwnVariablesSortedByName) {
  // TERM, COLORTERM, TERM_PROGRAM and TAMBLIX_PROJECT from the base are overwritten, not doubled;
  // SHELL and a filled LANG pass through.
  const Env base{{"SHELL", "/bin/zsh"}, {"LANG", "en_GB.UTF-8"}, {"TERM", "dumb"},
                 {"COLORTERM", "no"},   {"TERM_PROGRAM", "x"},   {"TAMBLIX_PROJECT", "alt"}};
  EXPECT_EQ(TerminalEnvironment::build(base, "Mein = Projekt", "C.UTF-8"),
            (QStringList{"COLORTERM=truecolor", "LANG=en_GB.UTF-8", "SHELL=/bin/zsh",
                         "TAMBLIX_PROJECT=Mein = Projekt", "TERM=xterm-256color",
                         "TERM_PROGRAM=Tamblix"}));
  // Plain order: upper case before lower case, "_" after the capitals.
  EXPECT_EQ(TerminalEnvironment::build({{"a", "1"}, {"Z_", "2"}}, "", "C.UTF-8").mid(0, 3),
            (QStringList{"COLORTERM=truecolor", "LANG=C.UTF-8", "TAMBLIX_PROJECT="}));
}

TEST(TerminalEnvironment, AMissingOrEmptyLangTakesTheInstalledFallback) {
  // Keeps each LANG entry, so comparing with a one-item list also catches an empty LANG= left
  // beside the fallback.
  const auto lang = [](const Env& base, const QString& fallback) {
    return TerminalEnvironment::build(base, "P", fallback).filter(QRegularExpression("^LANG="));
  };
  EXPECT_EQ(lang({}, TerminalEnvironment::fallbackLang(true)), QStringList{"LANG=de_DE.UTF-8"});
  EXPECT_EQ(lang({{"LANG", ""}}, TerminalEnvironment::fallbackLang(false)),
            QStringList{"LANG=C.UTF-8"});
  EXPECT_EQ(lang({{"LANG", "fr_FR.UTF-8"}}, "C.UTF-8"), QStringList{"LANG=fr_FR.UTF-8"});
}

TEST(TerminalPrompt, DropsTheMarkerAndTheMarkup) {
  struct Case {
    QString line;
    std::optional<QString> prompt;
  };
  // The marker is the arrow with a blank behind it, so →Wort stays whole. It is removed at the
  // start only: the arrow before drei in the last case remains. A link shows its label, and a line
  // with nothing left gives std::nullopt.
  const QList<Case> cases{
      {"→ **Wort**", "Wort"},
      {"\t→ **Wort**", "Wort"},
      {"→Wort", "→Wort"},
      {"→", std::nullopt},
      {"→ ", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"  Text mit Rand  ", "Text mit Rand"},
      {"→ drei [[Ziel|kleine]] Wörter", "drei kleine Wörter"},
      {"→ eins\nzwei\n→ drei", "eins\nzwei\n→ drei"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TerminalPrompt::text(c.line), c.prompt) << c.line.toStdString();
}

TEST(TerminalAttention, OnlyViewedLowersTheLevel) {
  using L = TerminalAttention::Level;
  struct Step {
    char op;  // o: output, b: bell, v: viewed
    bool visible;
    L after;
  };
  // Visible output or a visible bell changes nothing. Hidden output raises none to unread but
  // leaves alert alone, and a hidden bell goes straight to alert.
  const QList<Step> steps{
      {'o', true, L::none},   {'o', false, L::unread}, {'b', true, L::unread},
      {'b', false, L::alert}, {'o', false, L::alert},  {'o', true, L::alert},
      {'v', false, L::none},  {'b', false, L::alert},  {'v', true, L::none},
  };
  TerminalAttention a;
  EXPECT_EQ(a.level, L::none);
  for (const Step& s : steps) {
    if (s.op == 'o') a.output(s.visible);
    if (s.op == 'b') a.bell(s.visible);
    if (s.op == 'v') a.viewed();
    EXPECT_EQ(a.level, s.after) << s.op << s.visible;
  }
  EXPECT_EQ(TerminalAttention::levelFromRaw(2), L::alert);
  EXPECT_FALSE(TerminalAttention::levelFromRaw(3));
  EXPECT_FALSE(TerminalAttention::levelFromRaw(-1));
  EXPECT_LT(L::unread, L::alert);
}
