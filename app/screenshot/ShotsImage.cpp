/*
 * Turns live widgets into PNG files in separate steps. A lookup yields one visible top-level
 * window, capture grabs a widget's pixels, crop and composite rework them, and save encodes and
 * writes the result. Nothing is kept between calls, so the caller carries the image and the scale
 * from one step to the next. Rectangles and canvas sizes arrive in points and are multiplied by
 * that scale, while images count in their own pixels.
 */
#include "app/screenshot/ShotsImage.h"

#include <QApplication>
#include <QBuffer>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "core/text/Files.h"

QString ShotError::describe() const {
  switch (kind) {
    case Kind::noWindow:
      return QStringLiteral("noWindow(\"%1\")").arg(text);
    case Kind::render:
      return QStringLiteral("render(\"%1\")").arg(text);
    case Kind::write:
      return text;
  }
  return text;
}

namespace ShotsImage {
namespace {

ShotError render(const char* what) { return {ShotError::Kind::render, QString::fromLatin1(what)}; }

// topLevelWidgets() has no order, so a match must be the only one.
ShotResult<QWidget*> only(const QString& name, const std::function<bool(QWidget*)>& matches) {
  // A second match gives the same noWindow error as no match, so a caller never receives a window
  // picked by chance.
  QWidget* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !matches(w)) continue;
    if (found) return ShotError{ShotError::Kind::noWindow, name};
    found = w;
  }
  if (!found) return ShotError{ShotError::Kind::noWindow, name};
  return found;
}

}  // namespace

ShotResult<QWidget*> mainWindow() {
  return only(QStringLiteral("main"),
              [](QWidget* w) { return w->objectName().contains(QStringLiteral("main")); });
}

ShotResult<QWidget*> fileWindow() {
  return only(QStringLiteral("file"),
              [](QWidget* w) { return w->objectName() == QStringLiteral("tamblo-file"); });
}

ShotResult<QWidget*> capturePanel() {
  return only(QStringLiteral("capture"), [](QWidget* w) {
    // Window types share bits, so the type is compared as a whole: testing Qt::Tool as a flag
    // would also match a splash screen.
    return w->windowType() == Qt::Tool && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  });
}

QWidget* clientArea(QWidget* window) {
  if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
    return main->centralWidget();
  return window;
}

ShotResult<QImage> capture(QWidget* widget) {
  if (!widget || widget->width() <= 0 || widget->height() <= 0) return render("bitmapImageRep");
  const QPixmap pixmap = widget->grab();
  if (pixmap.isNull()) return render("bitmapImageRep");
  QImage image = pixmap.toImage();
  // Pixels count from here on: crops and the canvas work on the image's own pixels.
  image.setDevicePixelRatio(1);
  return image;
}

ShotResult<int> scale(const QImage& image, int pointWidth) {
  if (pointWidth <= 0 || image.width() < pointWidth) return render("bitmapImageRep");
  // Integer division drops a fraction: 1920 pixels for 960 points give 2, and so do 2400.
  return image.width() / pointWidth;
}

ShotResult<QImage> crop(const QImage& image, const QRectF& points, int scale) {
  if (image.isNull()) return render("cgImage");
  // At scale 2 the points (231, 0, 729, 364) become the pixels (462, 0, 1458, 728); toAlignedRect
  // then rounds fractional edges outward.
  const QRectF pixels(points.x() * scale, points.y() * scale, points.width() * scale,
                      points.height() * scale);
  // QImage::copy pads a rectangle reaching outside with blank pixels: clip it first.
  const QRect inside = pixels.toAlignedRect() & image.rect();
  if (inside.isEmpty()) return render("crop");
  QImage part = image.copy(inside);
  if (part.isNull()) return render("crop");
  return part;
}

ShotResult<QImage> composite(const QImage& image, const QSizeF& canvas, int scale,
                             const QColor& base) {
  const int width = int(canvas.width()) * scale;
  const int height = int(canvas.height()) * scale;
  if (width <= 0 || height <= 0) return render("canvas");
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return render("canvas");
  // Declared after the image it paints on, so an early return destroys the painter first.
  QPainter painter;
  if (!painter.begin(&out)) return render("ctx");
  painter.fillRect(out.rect(), base);
  if (image.isNull()) return render("cgImage");
  QImage source = image;
  // With another ratio drawImage would shrink the source, and the offset below, computed from raw
  // pixels, would no longer centre it.
  source.setDevicePixelRatio(1);
  // A source larger than the canvas gets a negative offset and loses its edges evenly on both
  // sides.
  painter.drawImage(QPointF((width - source.width()) / 2.0, (height - source.height()) / 2.0),
                    source);
  painter.end();
  return out;
}

std::optional<ShotError> save(const QImage& image, const QString& folder, const QString& name) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Encoding goes to memory first, so a failed PNG leaves an existing file untouched.
  if (image.isNull() || !image.save(&buffer, "PNG")) return render("png");
  const QString path = folder + u'/' + name;
  const Files::WriteResult written = Files::writeAtomic(path, png, /*createParents=*/false);
  if (!written)
    return ShotError{ShotError::Kind::write, path + QStringLiteral(": ") + written.error};
  return std::nullopt;
}

}  // namespace ShotsImage
