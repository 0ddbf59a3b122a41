/*
 * Encodes text as UTF-8 into a QR symbol with libqrencode and paints it, border included, into a
 * greyscale image pixel by pixel.
 */
#include "app/sync/QRCode.h"

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace QRCode {

std::optional<QImage> image(const QString& text, double sideLength) {
  constexpr int kQuietZone = 4;
  const QByteArray bytes = text.toUtf8();
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(bytes.size()),
                        reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) return std::nullopt;
  const int modules = code->width + 2 * kQuietZone;
  const int side = int(std::lround(sideLength));
  if (side < modules) return std::nullopt;

  QImage out(side, side, QImage::Format_Grayscale8);
  for (int y = 0; y < side; ++y) {
    uchar* line = out.scanLine(y);
    // Integer scaling maps a pixel to its module. With 21 modules, 29 including the border, and
    // side 290, pixel 39 gives 3 - 4 = -1 (border) and pixel 40 gives 4 - 4 = 0, the first module.
    const int my = y * modules / side - kQuietZone;
    for (int x = 0; x < side; ++x) {
      const int mx = x * modules / side - kQuietZone;
      const bool inside = mx >= 0 && my >= 0 && mx < code->width && my < code->width;
      const bool dark = inside && (code->data[my * code->width + mx] & 1);
      line[x] = dark ? 0 : 255;
    }
  }
  return out;
}

}  // namespace QRCode
