#pragma once

#include <QImage>
#include <QString>
#include <optional>

// A text as a square QR code (error correction M, quiet zone of four modules), drawn with
// sharp module edges (nearest neighbour) at exactly the side length asked for.
namespace QRCode {

// Nothing when the text does not fit a QR code or the side is below one pixel per module.
std::optional<QImage> image(const QString& text, double sideLength);

}  // namespace QRCode
