#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "app/board/PileAccessory.h"
#include "tests/app/look/ScopedLook.h"

// The pill takes the day from the clock when it is drawn: at midnight it turns overdue, in
// the accent, and its text follows, without a new pile.
TEST(DuePillTest, TurnsOverdueAtMidnightWithoutANewPile) {
  const ScopedLook look(ScopedLook::beige());
  QDateTime now(QDate(2025, 12, 31), QTime(23, 59));
  QWidget host;
  QPalette white = host.palette();
  white.setColor(QPalette::Window, Qt::white);
  host.setPalette(white);
  host.setAutoFillBackground(true);
  PileAccessory accessory([&now] { return now; }, &host);
  Pile pile;
  pile.due = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
  accessory.setPile(pile);
  host.resize(200, 40);
  host.show();
  QApplication::processEvents();
  DuePill* pill = accessory.pill();
  ASSERT_TRUE(pill->isVisible());
  const QPoint inside = pill->mapTo(&host, QPoint(4, pill->height() / 2));
  // The accent at 12 % over white is clearly red; faint ink is grey.
  auto red = [&] {
    const QColor c = host.grab().toImage().pixelColor(inside);
    return c.red() - c.blue();
  };
  EXPECT_FALSE(pill->overdue());
  EXPECT_LT(red(), 8);
  const QString before = pill->text();

  now = QDateTime(QDate(2026, 1, 1), QTime(0, 1));  // a new year: the date gains its year
  EXPECT_TRUE(pill->overdue());
  EXPECT_GT(red(), 12);
  EXPECT_NE(pill->text(), before);
}
