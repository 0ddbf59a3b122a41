#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <variant>

class QWidget;

// The image side of the screenshot run: finding the windows it captures, drawing a window's
// client area into an image, cutting parts out, centring a panel on a canvas and writing
// PNG files. Every failure is a ShotError that ends the run.
struct ShotError {
  enum class Kind {
    noWindow,  // text: the window looked for ("main", "file", "capture", …)
    render,    // text: the step that gave no image ("bitmapImageRep", "png", "crop", …)
    write,     // text: the file system's message for a PNG that could not be written
  };
  Kind kind = Kind::render;
  QString text;

  // The run's error line: noWindow("file"), render("crop"), or the write's own message.
  QString describe() const;
  bool operator==(const ShotError&) const = default;
};

template <class T>
using ShotResult = std::variant<T, ShotError>;

namespace ShotsImage {

// ---- Lookups over the visible top-level windows; each must find exactly one ------------
// The window whose object name contains "main".
ShotResult<QWidget*> mainWindow();
// The window whose object name is "tamblo-file".
ShotResult<QWidget*> fileWindow();
// The quick-capture panel: the visible stay-on-top tool window.
ShotResult<QWidget*> capturePanel();
// What a window's client area is: its central widget when it has one, else itself.
QWidget* clientArea(QWidget* window);

// ---- Images --------------------------------------------------------------------------------
// The widget drawn into an image at the screen's pixel density (windows in front of it do
// not show). render "bitmapImageRep" when it gives none or is empty.
ShotResult<QImage> capture(QWidget* widget);
// Pixels per point of a capture of a widget `pointWidth` wide, whole; render
// "bitmapImageRep" for a zero width.
ShotResult<int> scale(const QImage& image, int pointWidth);
// The part of the image inside the rectangle (points times the scale), clipped to the image;
// render "crop" when nothing is left, "cgImage" for no image.
ShotResult<QImage> crop(const QImage& image, const QRectF& points, int scale);
// The image centred at its own pixel size on a canvas (points times the scale) filled with
// `base`, at the unrounded offset; render "canvas", "ctx" or "cgImage".
ShotResult<QImage> composite(const QImage& image, const QSizeF& canvas, int scale,
                             const QColor& base);
// Writes the image as a PNG file into the folder (atomically, replacing an older one);
// render "png" when no PNG can be made, write with the message when the file fails.
std::optional<ShotError> save(const QImage& image, const QString& folder, const QString& name);

}  // namespace ShotsImage
