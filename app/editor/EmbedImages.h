#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Images of "![[name]]" embeds, read from the note's attachments folder through one
// process-wide cache keyed by path and modification time (emptied past 40 images).
namespace EmbedImages {

// None for an unsafe name, no folder, a missing file or one that is no image.
std::optional<QImage> image(const QString& attachmentsDirectory, const QString& name);
// The drawn size: at most the column's width less 12 (80 to 560) and 420 high, never
// enlarged, each side rounded.
QSize displaySize(const QImage& image, double columnWidth);

}  // namespace EmbedImages
