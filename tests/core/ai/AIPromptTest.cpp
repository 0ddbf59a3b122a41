#include <gtest/gtest.h>

#include "core/ai/AIPrompt.h"

TEST(AIPrompt, DefaultPromptIsTheTenLineGermanText) {
  const QString& p = AIReformat::defaultPromptTemplate();
  EXPECT_EQ(p.toUtf8().size(), 597);
  EXPECT_EQ(p.split('\n').size(), 10);
  EXPECT_FALSE(p.endsWith('\n'));
  EXPECT_TRUE(p.startsWith(QString::fromUtf8(
      "Du bist ein Assistent, der unordentliche Notizen in ein sauberes Format bringt.\n")));
  EXPECT_TRUE(p.contains(QString::fromUtf8("mit \"→ \" beginnt\n")));
  EXPECT_TRUE(p.endsWith(QString::fromUtf8(
      "- Gib NUR den formatierten Text aus — keine Einleitung, keine Erklärung, keine "
      "Code-Fences")));
}

TEST(AIPrompt, SanitizeUnwrapsOneFenceAndKeepsEverythingElse) {
  struct Case {
    const char* answer;
    const char* original;
    const char* expected;
  };
  const Case cases[] = {
      // Fenced with a language name and a closing fence.
      {"```markdown\n## A\n→ x\n```", "a", "## A\n→ x"},
      {"\n\n```\n→ x\n```\n\n", "a\n", "→ x\n"},
      // Opened, never closed: only the opening line goes.
      {"```md\n→ x\n→ y", "a", "→ x\n→ y"},
      // A closing fence without an opening one is kept.
      {"→ x\n```", "a", "→ x\n```"},
      // A space or a sign after the backticks makes no fence.
      {"``` markdown\n→ x\n```", "a", "``` markdown\n→ x\n```"},
      {"```c++\n→ x\n```", "a", "```c++\n→ x\n```"},
      // Spaces and a tab after the closing backticks still close.
      {"```\n→ x\n```  \t", "a", "→ x"},
      // A fence alone leaves nothing, and nothing gets no line feed.
      {"```", "a\n", ""},
      {" \n\t \n", "a\n", ""},
      // Blank lines inside the fence at both ends are trimmed.
      {"```text\n\n→ x\n\n```", "a", "→ x"},
      // Plain answers are only trimmed; the line feed follows the original.
      {"  → x\n→ y  \n\n", "a\n", "→ x\n→ y\n"},
      {"→ x\n", "a", "→ x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        AIReformat::sanitizeModelOutput(QString::fromUtf8(c.answer), QString::fromUtf8(c.original)),
        QString::fromUtf8(c.expected))
        << c.answer;
  }
}
