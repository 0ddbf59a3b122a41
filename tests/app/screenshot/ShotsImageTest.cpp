/*
 * Checks the picture functions of the screenshot mode, from finding and capturing a window to
 * cropping, centring on a canvas and saving, and then two texts of its run. Crop and composite
 * work on generated gradients whose pixel colours give away their position, so a shift by one
 * pixel is noticed. Most picture functions return either a result or a ShotError, and the tests
 * compare the error's text.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include "app/screenshot/ShotsImage.h"
#include "app/screenshot/ShotsRun.h"
#include "tests/support/TestSupport.h"

namespace {

// A picture whose pixel at (x, y) tells where it came from.
QImage gradient(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  // Red and green repeat every 256 pixels; blue rises by 16 with each repeat in x. So x = 88 and x
  // = 600 share red 88 but differ in blue, 0 against 32. Rows 256 apart look alike.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16));
  return image;
}

// Gives an empty string when there is a picture, so comparing with an error text also fails if the
// call succeeded.
QString error(const ShotResult<QImage>& r) {
  const ShotError* e = std::get_if<ShotError>(&r);
  return e ? e->describe() : QString();
}

}  // namespace

TEST(ShotsImage, CropsInPointsTimesTheScaleAndClipsToTheImage) {
  const struct {
    int scale;
    QRectF points;
    QRect pixels;  // the part of the capture expected; empty: render("crop")
  } cases[] = {
      {1, {231, 0, 729, 364}, {231, 0, 729, 364}},
      {2, {231, 0, 729, 364}, {462, 0, 1458, 728}},
      {1, {0, 0, 600, 300}, {0, 0, 600, 300}},
      {2, {0, 0, 600, 300}, {0, 0, 1200, 600}},
      {1, {900, 500, 200, 200}, {900, 500, 60, 100}},  // reaches past the edge: the part inside
      {2, {900, 500, 200, 200}, {1800, 1000, 120, 200}},
      {1, {0.5, 0, 10, 10}, {0, 0, 11, 10}},  // rounded out to whole pixels
      {1, {960, 0, 10, 10}, {}},              // wholly outside
      {2, {-50, -50, 20, 20}, {}},
  };
  for (const auto& c : cases) {
    // The capture covers 960 × 600 points at either scale. At scale 2 the rectangle at (900, 500)
    // becomes 400 × 400 pixels from (1800, 1000), of which the 1920 × 1200 image holds only 120 ×
    // 200.
    const QImage capture = gradient(960 * c.scale, 600 * c.scale);
    const auto result = ShotsImage::crop(capture, c.points, c.scale);
    if (c.pixels.isEmpty()) {
      EXPECT_EQ(error(result), "render(\"crop\")");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<QImage>(result)) << error(result).toStdString();
    const QImage part = std::get<QImage>(result);
    EXPECT_EQ(part.size(), c.pixels.size());
    // The size alone would not reveal a shifted cut, so the first and the last pixel are compared
    // too. QRect::bottomRight() is the last pixel inside.
    EXPECT_EQ(part.pixel(0, 0), capture.pixel(c.pixels.topLeft()));
    EXPECT_EQ(part.pixel(part.width() - 1, part.height() - 1),
              capture.pixel(c.pixels.bottomRight()));
  }
  // A null capture is reported with an error of its own, even though the rectangle is valid.
  EXPECT_EQ(error(ShotsImage::crop(QImage(), {0, 0, 1, 1}, 1)), "render(\"cgImage\")");
}

TEST(ShotsImage, CompositeCentresOnTheBaseColour) {
  const QColor base(14, 15, 18);
  const struct {
    int scale;
    QSize panel;
    QSize canvas;   // pixels
    QPoint offset;  // where the panel's top-left pixel lands
  } cases[] = {
      {1, {500, 200}, {600, 300}, {50, 50}},
      {2, {1000, 400}, {1200, 600}, {100, 100}},
      {1, {700, 100}, {600, 300}, {-50, 100}},  // wider than the canvas: cut on both sides
  };
  for (const auto& c : cases) {
    const QImage panel = gradient(c.panel.width(), c.panel.height());
    // The canvas is given in points and loses its fraction before scaling: 600.7 at scale 2 gives
    // 1200 pixels, not 1201. The panel is already in pixels, so the first one lands at (600 - 500)
    // / 2 = 50.
    const auto result = ShotsImage::composite(panel, QSizeF(600.7, 300.2), c.scale, base);
    ASSERT_TRUE(std::holds_alternative<QImage>(result)) << error(result).toStdString();
    const QImage canvas = std::get<QImage>(result);
    EXPECT_EQ(canvas.size(), c.canvas);
    // A pixel inside both shows the panel pixel it lies over, edges show the base colour.
    const QPoint inside(std::max(c.offset.x(), 0) + 5, c.offset.y() + 5);
    EXPECT_EQ(canvas.pixel(inside), panel.pixel(inside - c.offset)) << c.scale;
    EXPECT_EQ(QColor(canvas.pixel(0, c.offset.y() - 1)), base);
    EXPECT_EQ(QColor(canvas.pixel(canvas.width() - 1, canvas.height() - 1)), base);
    // Only a panel narrower than the canvas leaves a margin of base colour at its left.
    if (c.offset.x() > 0) {
      EXPECT_EQ(QColor(canvas.pixel(c.offset.x() - 1, c.offset.y())), base);
    }
  }
  // 0.9 points are cut to a width of 0, and scaling by 2 does not bring it back.
  EXPECT_EQ(error(ShotsImage::composite(gradient(4, 4), QSizeF(0.9, 300), 2, base)),
            "render(\"canvas\")");
  EXPECT_EQ(error(ShotsImage::composite(QImage(), QSizeF(10, 10), 1, base)), "render(\"cgImage\")");
}

TEST(ShotsImage, CapturesTheClientAreaAndSavesOverAnOlderFile) {
  QMainWindow window;
  window.setObjectName("main-test");
  auto* content = new QLabel("Inhalt");
  content->setStyleSheet("background: rgb(200, 10, 10)");
  window.setCentralWidget(content);
  window.resize(320, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The window is found by object name, which need not be exactly "main": both "main-test" and,
  // further down, "mainly" count.
  const auto found = ShotsImage::mainWindow();
  ASSERT_TRUE(std::holds_alternative<QWidget*>(found));
  EXPECT_EQ(ShotsImage::clientArea(std::get<QWidget*>(found)), content);
  const auto shot = ShotsImage::capture(content);
  ASSERT_TRUE(std::holds_alternative<QImage>(shot));
  const QImage image = std::get<QImage>(shot);
  EXPECT_EQ(image.size(), content->size());
  EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(200, 10, 10));
  // The scale is the picture's width over the width in points. A width of 0 has to end in an error
  // and not in a division.
  EXPECT_EQ(std::get<int>(ShotsImage::scale(image, content->width())), 1);
  EXPECT_EQ(std::get<ShotError>(ShotsImage::scale(image, 0)).describe(),
            "render(\"bitmapImageRep\")");

  QTemporaryDir out;
  // A false result means no error. The small picture is saved first, so the size read back proves
  // that the second save replaced it.
  EXPECT_FALSE(ShotsImage::save(QImage(4, 4, QImage::Format_RGB32), out.path(), "x.png"));
  EXPECT_FALSE(ShotsImage::save(image, out.path(), "x.png"));
  EXPECT_EQ(QImage(out.path() + "/x.png").size(), image.size());
  // The target folder is not created on the way; a missing one makes the save fail.
  const auto failed = ShotsImage::save(image, out.path() + "/fehlt", "x.png");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, ShotError::Kind::write);

  // A second visible match makes the lookup fail: topLevelWidgets() has no order.
  QWidget other;
  other.setObjectName("mainly");
  other.show();
  EXPECT_EQ(std::get<ShotError>(ShotsImage::mainWindow()).describe(), "noWindow(\"main\")");
  // The file window's name must match exactly.
  other.setObjectName("tamblo-file-2");
  EXPECT_EQ(std::get<ShotError>(ShotsImage::fileWindow()).describe(), "noWindow(\"file\")");
}

TEST(ShotsRun, MigrationLine) {
  LibraryMigration::Result done;
  done.moved = 3;
  done.renamed = 3;
  done.archived = 1;
  LibraryMigration::Result rolledBack;
  rolledBack.failed = {"Kundenportal: Zugriff verweigert"};
  // An outcome holds the result, the backup path and a message, in that order. A message takes the
  // place of "ok", with "-" for a missing backup. An entry in failed turns the line into a failure
  // that leaves the backup out, and an outcome with nothing set counts as a failure too.
  const struct {
    AppState::LibraryMigrationOutcome outcome;
    QString line;
  } cases[] = {
      {{std::nullopt, std::nullopt, "Schon umgestellt."},
       "ShotsMode: Umzug Schon umgestellt. kein Ergebnis Backup -"},
      {{done, "/aus/state/Backups/b.zip", std::nullopt},
       "ShotsMode: Umzug ok Ergebnis(verschoben 3, umbenannt 3, archiviert 1, übersprungen [], "
       "fehlgeschlagen [], Pfade 0) Backup /aus/state/Backups/b.zip"},
      {{rolledBack, "/aus/b.zip", std::nullopt},
       "ShotsMode: Umzug fehlgeschlagen: Kundenportal: Zugriff verweigert"},
      {{std::nullopt, std::nullopt, std::nullopt},
       "ShotsMode: Umzug fehlgeschlagen: kein Ergebnis"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShotsRun::migrationLine(c.outcome), c.line);
}

TEST(ShotsRun, TheTerminalDemoSplicesNoPath) {
  const QString script = ShotsRun::terminalScript();
  // The shell fills in the folder itself, and the quotes keep a path with spaces in one piece.
  EXPECT_TRUE(script.contains("\"$PWD\""));
  EXPECT_FALSE(script.contains("/home"));
  // The closing sleep keeps the script running for ten minutes, so the terminal session does not
  // end before its picture is taken.
  EXPECT_TRUE(script.trimmed().endsWith("sleep 600"));
}
