/*
 * Draws QR codes with QRCode::image and reads them back with zbar, an independent decoder. A
 * pairing URI must survive the round trip at a whole and at a fractional side length, and input
 * that cannot be drawn must give no image.
 */
#include <gtest/gtest.h>
#include <zbar.h>

#include <QImage>

#include "app/sync/QRCode.h"
#include "core/sync/SyncPairQR.h"
#include "tests/support/TestSupport.h"

using namespace zbar;

namespace {

// The texts of every QR symbol zbar finds in a grey image.
QStringList decoded(const QImage& image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  QByteArray pixels;
  // Rows are copied one by one because QImage pads each scan line to a multiple of four bytes,
  // while zbar expects width times height bytes without gaps.
  for (int y = 0; y < grey.height(); ++y) {
    pixels.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
  }
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  // Switches every symbology off first, so that the next line leaves QR as the only one.
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* zimage = zbar_image_create();
  zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(zimage, unsigned(grey.width()), unsigned(grey.height()));
  // Without a cleanup handler zbar does not own the data, so pixels must outlive zimage.
  zbar_image_set_data(zimage, pixels.constData(), unsigned(pixels.size()), nullptr);
  QStringList out;
  if (zbar_scan_image(scanner, zimage) > 0) {
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage); s; s = zbar_symbol_next(s)) {
      out << QString::fromUtf8(zbar_symbol_get_data(s));
    }
  }
  zbar_image_destroy(zimage);
  zbar_image_scanner_destroy(scanner);
  return out;
}

}  // namespace

TEST(QRCode, APairingUriReadsBackFromItsImage) {
  const QString uri = SyncPairQR::encode(
      {"042001", 8787, QString::fromUtf8("Büro-Rechner"), {"192.168.1.20", "10.0.0.5"}});
  const auto image = QRCode::image(uri, 280);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(280, 280));
  // The quiet zone keeps the edges white; the modules are pure black or white.
  EXPECT_EQ(qGray(image->pixel(0, 0)), 255);
  EXPECT_EQ(qGray(image->pixel(279, 279)), 255);
  EXPECT_EQ(decoded(*image), QStringList{uri});
  // The side is cut to whole pixels: 173.4 gives 173.
  const auto odd = QRCode::image(uri, 173.4);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->width(), 173);
  EXPECT_EQ(decoded(*odd), QStringList{uri});
}

TEST(QRCode, TooSmallOrTooMuchGivesNothing) {
  EXPECT_FALSE(QRCode::image("tamblo://pair?v=1", 10));
  EXPECT_FALSE(QRCode::image(QString(8000, 'x'), 4000));
}
