#include "app/board/WelcomeCard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>

#include "app/look/Theme.h"
#include "tests/app/look/CutText.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::local;

TEST(WelcomeCardTest, GreetsByTheHourAndByName) {
  struct Case {
    int hour, minute;
    QString greetingName, account, greeting;
  };
  const QList<Case> cases{
      {4, 59, "", "", "Gute Nacht"},  // no name at all: no trailing space
      {5, 0, "", "Ada Lovelace", "Guten Morgen Ada"},
      {10, 59, "Käpt'n Blaubär", "Ada Lovelace", "Guten Morgen Käpt'n Blaubär"},
      {11, 0, " \t ", "Ada  Lovelace", "Hallo Ada"},  // blank setting: the account's first word
      {17, 59, "\tBo ", "Ada", "Hallo Bo"},
      {18, 0, "", "  Ada Byron", "Guten Abend Ada"},
      {23, 59, "", " ", "Guten Abend"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        WelcomeContent::greeting(local(2025, 3, 10, c.hour, c.minute), c.greetingName, c.account),
        c.greeting)
        << c.hour << ":" << c.minute;
}

TEST(WelcomeCardTest, SummaryDateAndHeadline) {
  EXPECT_EQ(WelcomeContent::summary(3, 0), "3 offen · 0 erledigt");
  EXPECT_EQ(WelcomeContent::summary(1, 4), "1 offen · 4 erledigt");
  EXPECT_EQ(WelcomeContent::summary(0, 2), "Alles erledigt · 2 abgehakt");
  EXPECT_EQ(WelcomeContent::summary(0, 0), "Noch nichts auf dem Vododi.");
  EXPECT_EQ(WelcomeContent::dateText(local(2026, 12, 15, 9)), "Dienstag, 15. Dezember");

  WelcomeContent::Input in;
  in.now = local(2026, 12, 15, 9);
  in.openCount = 3;
  in.widget = WidgetInstance::make("welcome", WidgetKind::welcome);
  in.accountName = "Ada Lovelace";
  WelcomeContent card(in);
  EXPECT_EQ(card.headline(), "Guten Morgen Ada");
  EXPECT_EQ(card.line(), "Dienstag, 15. Dezember · 3 offen · 0 erledigt");
  EXPECT_EQ(card.headlineLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));

  in.widget.style.title = "";  // a title, even empty, replaces the greeting
  in.widget.options.insert("counts", "0");
  in.widget.options.insert("bg", "plain");
  card.setInput(in);
  EXPECT_EQ(card.headline(), "");
  EXPECT_EQ(card.line(), "Dienstag, 15. Dezember");
  EXPECT_EQ(card.headlineLabel()->palette().color(QPalette::WindowText), Theme::inkNS(0.92));
  EXPECT_EQ(card.lineLabel()->palette().color(QPalette::WindowText), Theme::inkNS(0.55));
}

// A card narrower than one word of its greeting breaks the word instead of cutting it, and
// grows to the lines the text then takes.
TEST(WelcomeCardTest, ANarrowCardBreaksAWordTooLongForIt) {
  WelcomeContent::Input in;
  in.now = local(2026, 12, 18, 8);
  in.widget = WidgetInstance::make("welcome", WidgetKind::welcome);
  in.greetingName = "Donaudampfschifffahrt";
  // Placed by its card frame, as on the board: the frame decides the width.
  QWidget frame;
  frame.resize(130, 700);
  WelcomeContent card(in, &frame);
  ASSERT_EQ(card.headline(), "Guten Morgen Donaudampfschifffahrt");
  card.setGeometry(0, 0, 130, 700);
  frame.show();
  QCoreApplication::processEvents();
  const int wordWidth = QFontMetrics(card.headlineLabel()->font()).horizontalAdvance("Morgen");
  ASSERT_GT(wordWidth, card.headlineLabel()->width());  // the case this is about
  EXPECT_EQ(CutText::faults(&frame), QStringList());
  const int lineHeight = QFontMetrics(card.headlineLabel()->font()).lineSpacing();
  EXPECT_GE(card.headlineLabel()->height(), 4 * lineHeight);
}

}  // namespace
