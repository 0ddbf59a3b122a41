#include <gtest/gtest.h>

#include "app/shell/MainWindow.h"

TEST(MainWindow, IsTitledTamblix) {
  MainWindow w;
  w.show();
  EXPECT_EQ(w.windowTitle(), "Tamblix!");
  EXPECT_EQ(w.objectName(), "main");
  w.close();
}
