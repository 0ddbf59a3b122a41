#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include "tests/app/look/CutText.h"

namespace {

const QString longText = QStringLiteral("Ein ziemlich langer Titel einer Notiz");

// A label that its layout may squeeze to nothing: what a cut looks like to the check.
QLabel* squeezable(const QString& text, QWidget* parent, const QString& tip = {}) {
  auto* label = new QLabel(text, parent);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setToolTip(tip);
  return label;
}

QWidget* fixedBox(int width, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedSize(width, 20);
  return box;
}

QStringList faultsOf(QWidget& window) {
  window.show();
  QApplication::processEvents();
  return CutText::faults(&window);
}

}  // namespace

// A label squeezed while a stretch beside it holds free space is cut needlessly.
TEST(CutText, FindsATextCutWhileItsRowHasRoom) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  row->addWidget(squeezable(longText, &window, longText), 1);
  row->addStretch(4);
  window.resize(600, 60);
  const QStringList faults = faultsOf(window);
  ASSERT_EQ(faults.size(), 1) << faults.join("\n").toStdString();
  EXPECT_TRUE(faults[0].endsWith("(room)")) << faults[0].toStdString();
}

// Where the space truly is too small, the cut is right, but the whole text must be in the tooltip.
TEST(CutText, AcceptsATextCutForWantOfRoomOnlyWithItsTooltip) {
  for (const QString& tip : {QString(), longText}) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->addWidget(squeezable(longText, &window, tip));
    row->addWidget(fixedBox(100, &window));
    window.setFixedSize(180, 60);
    const QStringList faults = faultsOf(window);
    EXPECT_EQ(faults.size(), tip.isEmpty() ? 1 : 0) << faults.join("\n").toStdString();
    if (tip.isEmpty() && !faults.isEmpty()) {
      EXPECT_TRUE(faults[0].endsWith("(no tooltip)"));
    }
  }
}

// Two texts sharing a row too narrow for both: widening one only cuts the other further,
// so neither has room.
TEST(CutText, DoesNotCountRoomTakenFromAnotherCutText) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  for (int i = 0; i < 2; ++i) {
    QLabel* label = squeezable(longText, &window, longText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    row->addWidget(label);
  }
  window.setFixedSize(300, 60);
  EXPECT_EQ(faultsOf(window), QStringList());
}

// A box whose layout keeps a margin clear (for a panel beside it) gives no room by letting its
// content spill into that margin.
TEST(CutText, DoesNotCountRoomWonByALayoutSpillingOutOfItsBox) {
  QWidget window;
  window.setFixedSize(500, 60);
  auto* box = new QWidget(&window);
  box->setGeometry(0, 0, 500, 60);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 300, 0);
  row->addWidget(squeezable(longText, box, longText));
  row->addWidget(fixedBox(100, box));
  EXPECT_EQ(faultsOf(window), QStringList());
}

// A wrapping label at its full height is still cut when a fixed box around it hides its end.
TEST(CutText, FindsAWrappingTextThatABoxHidesBelow) {
  QWidget window;
  window.setFixedSize(200, 200);
  auto* box = new QWidget(&window);
  box->setGeometry(0, 0, 200, 20);
  auto* label = new QLabel(longText, box);
  label->setWordWrap(true);
  label->setGeometry(0, 0, 80, label->heightForWidth(80));
  ASSERT_GT(label->height(), 40);
  const QStringList faults = faultsOf(window);
  ASSERT_EQ(faults.size(), 1) << faults.join("\n").toStdString();
  EXPECT_TRUE(faults[0].contains("wraps into")) << faults[0].toStdString();
}
