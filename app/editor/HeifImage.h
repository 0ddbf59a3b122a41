#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// HEIC and HEIF photos (what phones take) through libheif, which Qt's image plugins lack.
namespace HeifImage {

// Whether the name's extension says HEIC or HEIF.
bool isHeifName(const QString& name);
// The primary image of the file, no larger than `maxSize` (kept in proportion, never
// enlarged; an empty size means no limit); a null image when it cannot be decoded.
QImage read(const QString& path, QSize maxSize = QSize());
// The image encoded as HEIC into the file (tests make their samples with it).
bool write(const QImage& image, const QString& path);

}  // namespace HeifImage
