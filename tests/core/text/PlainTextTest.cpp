/*
 * Runs a table of note texts through MainBoard::displayText, which shows a link as its alias or
 * target and drops emphasis marks.
 */
#include "core/text/PlainText.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainTextTest, DisplayTextDropsLinksAndMarks) {
  struct Case {
    QString text;
    QString shown;
  };
  // Heading and list markers and embeds stay as written, and a link loses its #Steps part. Marks
  // pair up within one line only, so the last row is unchanged. In a * b * c just the asterisks
  // go, which leaves two spaces in each gap.
  const Case cases[] = {
      {QStringLiteral("**Call** [[Budget Review|budget]] about ==rent=="),
       QStringLiteral("Call budget about rent")},
      {QStringLiteral("***x*** and ~~y~~"), QStringLiteral("x and y")},
      {QStringLiteral("a * b * c"), QStringLiteral("a  b  c")},
      {QStringLiteral("→ [[Plan]]"), QStringLiteral("→ Plan")},
      {QStringLiteral("[[Plan#Steps]] *it*"), QStringLiteral("Plan it")},
      {QStringLiteral("## Head\n- [ ] **a**\n✓ ~~b~~"), QStringLiteral("## Head\n- [ ] a\n✓ b")},
      {QStringLiteral("![[pic.png]] stays"), QStringLiteral("![[pic.png]] stays")},
      {QStringLiteral("plain text, #tag"), QStringLiteral("plain text, #tag")},
      {QStringLiteral("**open\nclose**"), QStringLiteral("**open\nclose**")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainBoard::displayText(c.text), c.shown) << c.text.toStdString();
  }
}

}  // namespace
