#include "app/look/PlaceholderTip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

const QString hint = QStringLiteral("Vododi, Seite oder Datei öffnen …   (> Befehle · ? Volltext)");

QString tipAt(QLineEdit& field, int width) {
  field.setFixedWidth(width);
  QApplication::processEvents();
  return field.toolTip();
}

}  // namespace

// The whole placeholder is in the tooltip exactly while the field paints it cut, and never
// once text is typed.
TEST(PlaceholderTip, FollowsWhetherThePlaceholderIsCut) {
  QLineEdit field;
  field.setPlaceholderText(hint);
  PlaceholderTip::install(&field);
  field.show();
  const int whole = int(std::ceil(QFontMetricsF(field.font()).horizontalAdvance(hint))) +
                    field.width() - PlaceholderTip::room(&field);
  EXPECT_EQ(tipAt(field, whole - 20), hint);  // as written: the ">" is no markup
  EXPECT_EQ(tipAt(field, whole), QString());
  EXPECT_EQ(tipAt(field, whole - 20), hint);
  QTest::keyClicks(&field, "x");
  EXPECT_EQ(tipAt(field, whole - 20), QString());
  // A tooltip of the field's own stays.
  field.clear();
  field.setToolTip("Eigener Tipp");
  EXPECT_EQ(tipAt(field, whole - 21), "Eigener Tipp");
}
