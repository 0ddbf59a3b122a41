#include "app/editor/EmbedImages.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>

#include "core/notes/Embeds.h"

namespace EmbedImages {

std::optional<QImage> image(const QString& attachmentsDirectory, const QString& name) {
  if (attachmentsDirectory.isEmpty() || !Embeds::isSafeName(name)) return std::nullopt;
  const QString path = attachmentsDirectory + u'/' + name;
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  static QHash<QString, QImage> cache;
  const QString key = path + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch());
  if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
  QImage loaded(path);
  if (loaded.isNull() || loaded.width() <= 0 || loaded.height() <= 0) return std::nullopt;
  if (cache.size() > 40) cache.clear();
  cache.insert(key, loaded);
  return loaded;
}

QSize displaySize(const QImage& image, double columnWidth) {
  // The column less the line padding on both sides and a margin.
  const double widest = std::clamp(columnWidth - 2 * 5 - 12, 80.0, 560.0);
  const double scale = std::min({widest / image.width(), 420.0 / image.height(), 1.0});
  return QSize(static_cast<int>(std::lround(image.width() * scale)),
               static_cast<int>(std::lround(image.height() * scale)));
}

}  // namespace EmbedImages
