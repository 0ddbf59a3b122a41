#include "app/shell/StatusLine.h"

#include <QLabel>
#include <QTextDocument>

#include "tests/app/state/AppStateFixture.h"

using StatusLineTest = AppStateFixture;

// A message wider than the line ends in "…" and stays whole in the tooltip, with its own
// "&" and "<" as written; given room again, the line shows all of it.
TEST_F(StatusLineTest, LongTextsEndInAnEllipsisAndShowWholeAsTooltip) {
  AppState& s = start();
  StatusLine line(s);
  line.resize(320, 32);
  line.show();
  const QString message = QStringLiteral(
      "Der Ordner „Notizen & <Entwürfe>“ ist nicht erreichbar: bitte prüfe die Freigabe und "
      "wähle ihn in den Einstellungen neu aus.");
  s.setStatusMessage(message + "\nZweite Zeile");
  ASSERT_TRUE(line.isVisible());
  EXPECT_EQ(line.text(), message);
  const QString shown = line.shownText();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
  EXPECT_TRUE(message.startsWith(shown.chopped(1))) << shown.toStdString();
  auto* label = line.findChild<QLabel*>();
  EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
  QTextDocument tip;
  tip.setHtml(label->toolTip());
  EXPECT_EQ(tip.toPlainText(), message + "\nZweite Zeile");

  line.resize(2000, 32);
  EXPECT_EQ(line.shownText(), message);
  s.setStatusMessage(QStringLiteral("Kurz"));
  line.resize(320, 32);
  EXPECT_EQ(line.shownText(), "Kurz");
}
