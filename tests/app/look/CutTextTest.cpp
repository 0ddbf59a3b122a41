#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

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

// An empty field's placeholder counts as cut exactly where the field paints it elided: each
// width around the edge is compared with the same field drawn wide.
TEST(CutText, FindsAPlaceholderCutWhereTheFieldElidesIt) {
  const QString placeholder = QStringLiteral("hinzufügen");
  for (const bool frame : {false, true}) {
    const auto fieldIn = [&](QWidget& window, int width) {
      auto* row = new QHBoxLayout(&window);
      auto* field = new QLineEdit(&window);
      field->setFrame(frame);
      field->setFocusPolicy(Qt::NoFocus);  // no blinking cursor in the pictures
      field->setPlaceholderText(placeholder);
      field->setFixedWidth(width);
      row->addWidget(field);
      row->addStretch(1);
      window.resize(400, 60);
      return field;
    };
    QWidget wide;
    QLineEdit* reference = fieldIn(wide, 300);
    EXPECT_EQ(faultsOf(wide), QStringList());
    const int text = QFontMetrics(reference->font()).horizontalAdvance(placeholder);
    int cut = 0, whole = 0;
    for (int width = text - 4; width <= text + 16; ++width) {
      QWidget window;
      QLineEdit* field = fieldIn(window, width);
      const QStringList faults = faultsOf(window);
      // Left of the frame's right edge, the two paint alike unless the text was elided.
      const QRect left(0, 0, width - 6, field->height());
      const bool elided = field->grab(left).toImage() != reference->grab(left).toImage();
      EXPECT_EQ(!faults.isEmpty(), elided)
          << "frame " << frame << ", " << width << " px: " << faults.join("\n").toStdString();
      if (!faults.isEmpty()) {
        EXPECT_TRUE(faults[0].endsWith("(room)")) << faults[0].toStdString();
      }
      ++(elided ? cut : whole);
    }
    EXPECT_GT(cut, 0);  // the widths span the edge
    EXPECT_GT(whole, 0);
  }
}

// Wrapping breaks between words only: a word wider than its label runs out of it.
TEST(CutText, FindsAWrappingLabelWithAWordWiderThanItself) {
  const struct {
    QString text;
    bool cut;
  } cases[] = {{QStringLiteral("Ein Wort nach dem anderen passt in jede Zeile"), false},
               {QStringLiteral("Die Donaudampfschifffahrtsgesellschaft"), true}};
  for (const auto& c : cases) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* label = new QLabel(c.text, &window);
    label->setWordWrap(true);
    label->setFixedWidth(90);
    label->setMinimumHeight(label->heightForWidth(90));
    row->addWidget(label);
    row->addStretch(1);
    window.resize(500, 200);
    const QStringList faults = faultsOf(window);
    ASSERT_EQ(faults.size(), c.cut ? 1 : 0) << faults.join("\n").toStdString();
    if (c.cut) {
      EXPECT_TRUE(faults[0].contains("„Donaudampfschifffahrtsgesellschaft“"))
          << faults[0].toStdString();
      EXPECT_TRUE(faults[0].endsWith("(room)")) << faults[0].toStdString();
    }
  }
}
