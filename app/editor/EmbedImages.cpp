/*
 * Finds, decodes and caches the pictures of embeds and works out how large to draw them. A name
 * must pass the name check, the folder check and the file check before the cache is searched or
 * anything is decoded. Decoding shrinks large pictures but records their original size in the
 * device pixel ratio, which displaySize later reads back.
 */
#include "app/editor/EmbedImages.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "app/editor/HeifImage.h"
#include "core/notes/Embeds.h"
#include "core/text/CanonicalPath.h"

namespace EmbedImages {

namespace {

// No image is drawn larger than this, so none is decoded larger (times the screen's scale).
constexpr double maxWidth = 560;
constexpr double maxHeight = 420;

QSize decodeSize(QSize original, qreal devicePixelRatio) {
  // Both sides are divisors, so callers rule out empty sizes first. At ratio 1, 2000 × 1000 gives
  // min(1, 0.28, 0.42) = 0.28 and so 560 × 280; a very flat picture still keeps one pixel of
  // height.
  const double scale = std::min({1.0, maxWidth * devicePixelRatio / original.width(),
                                 maxHeight * devicePixelRatio / original.height()});
  return QSize(std::max(1, static_cast<int>(std::lround(original.width() * scale))),
               std::max(1, static_cast<int>(std::lround(original.height() * scale))));
}

// The image decoded no larger than it is ever drawn, remembering its own size as its
// device-independent size.
QImage load(const QString& path, const QString& name) {
  const qreal ratio = qGuiApp ? std::max<qreal>(1, qGuiApp->devicePixelRatio()) : 1;
  QImage image;
  QSize original;
  if (HeifImage::isHeifName(name)) {
    image = HeifImage::read(path);
    original = image.size();
    if (!image.isNull() && image.size() != decodeSize(original, ratio))
      image = image.scaled(decodeSize(original, ratio), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
  } else {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    original = reader.size();
    if (original.isValid() && !original.isEmpty()) {
      // reader.size() is the size before rotation. This bit is set for each quarter turn, mirrored
      // or not, so the sides are swapped to match the picture as shown.
      if (reader.transformation() & QImageIOHandler::TransformationRotate90) original.transpose();
      const QSize target = decodeSize(original, ratio);
      if (target != original) {
        // The reader scales before it rotates.
        reader.setScaledSize(reader.transformation() & QImageIOHandler::TransformationRotate90
                                 ? target.transposed()
                                 : target);
      }
    }
    image = reader.read();
    // A format that cannot tell its size in advance is decoded whole, and its own size is taken
    // afterwards.
    if (!original.isValid() || original.isEmpty()) original = image.size();
  }
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
  // 2000 pixels decoded to 560 give a ratio of 0.28, so deviceIndependentSize() is 2000 wide
  // again.
  image.setDevicePixelRatio(static_cast<qreal>(image.width()) / original.width());
  return image;
}

}  // namespace

std::optional<QImage> image(const QString& attachmentsDirectory, const QString& name) {
  if (attachmentsDirectory.isEmpty() || !Embeds::isSafeName(name)) return std::nullopt;
  const QString path = attachmentsDirectory + u'/' + name;
  // A link inside the folder never leads out of it.
  if (!CanonicalPath::isInside(path, attachmentsDirectory)) return std::nullopt;
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  static QHash<QString, QImage> cache;
  // A changed file gets a new key, so its old picture is no longer found; the old entry stays
  // until the cache is cleared.
  const QString key = path + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch());
  if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
  const QImage loaded = load(path, name);
  // Failures are not cached, so the next call tries the file again.
  if (loaded.isNull()) return std::nullopt;
  if (cache.size() > 40) cache.clear();
  cache.insert(key, loaded);
  return loaded;
}

QSize displaySize(const QImage& image, double columnWidth) {
  // The column less the line padding on both sides and a margin.
  const QSizeF own = image.deviceIndependentSize();
  // A column of 400 leaves 378, so a 1000 × 500 picture is drawn 378 × 189. Columns under 102
  // still get 80.
  const double widest = std::clamp(columnWidth - 2 * 5 - 12, 80.0, maxWidth);
  const double scale = std::min({widest / own.width(), maxHeight / own.height(), 1.0});
  return QSize(static_cast<int>(std::lround(own.width() * scale)),
               static_cast<int>(std::lround(own.height() * scale)));
}

}  // namespace EmbedImages
