/*
 * Decodes HEIC files into QImages and encodes QImages as HEIC through libheif's C API. Both
 * directions work on a context: reading loads the file into it and takes out the primary image,
 * writing encodes into it and then saves it. Each object libheif hands out goes into an owning
 * pointer as soon as its call has succeeded, so an early return releases what was made so far. The
 * functions share no state and report failure only by a null image or false.
 */
#include "app/editor/HeifImage.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace HeifImage {

namespace {

// The release function is a template argument, so one deleter serves all four libheif types and
// the pointers carry no function pointer of their own.
template <auto Free>
struct Releaser {
  template <typename T>
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
using Context = std::unique_ptr<heif_context, Releaser<heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle, Releaser<heif_image_handle_release>>;
using Image = std::unique_ptr<heif_image, Releaser<heif_image_release>>;
using Encoder = std::unique_ptr<heif_encoder, Releaser<heif_encoder_release>>;

}  // namespace

bool isHeifName(const QString& name) {
  const QString lower = name.toLower();
  return lower.endsWith(QStringLiteral(".heic")) || lower.endsWith(QStringLiteral(".heif"));
}

QImage read(const QString& path, QSize maxSize) {
  Context context(heif_context_alloc());
  if (!context) return {};
  const QByteArray file = path.toLocal8Bit();
  if (heif_context_read_from_file(context.get(), file.constData(), nullptr).code != heif_error_Ok)
    return {};
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
    return {};
  Handle handle(rawHandle);
  heif_image* rawImage = nullptr;
  // Asks for a single plane of four bytes per pixel, the layout Format_RGBA8888 expects below.
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                        nullptr)
          .code != heif_error_Ok)
    return {};
  Image image(rawImage);
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const uint8_t* data =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!data || width <= 0 || height <= 0) return {};
  // This QImage constructor only wraps libheif's memory; without copy() the pixels would dangle
  // once `image` is released on return.
  QImage decoded = QImage(data, width, height, stride, QImage::Format_RGBA8888).copy();
  // With a limit of 1000 x 1000, a 4000 x 3000 photo becomes 1000 x 750, while one of 800 x 600
  // stays as it is.
  if (maxSize.isValid() && !maxSize.isEmpty() &&
      (width > maxSize.width() || height > maxSize.height())) {
    decoded = decoded.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return decoded;
}

bool write(const QImage& source, const QString& path) {
  if (source.isNull()) return false;
  // Three bytes per pixel, matching the interleaved RGB image created below; transparency is lost
  // here.
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  Context context(heif_context_alloc());
  heif_encoder* rawEncoder = nullptr;
  if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code !=
      heif_error_Ok)
    return false;
  Encoder encoder(rawEncoder);
  heif_encoder_set_lossy_quality(encoder.get(), 90);
  heif_image* rawImage = nullptr;
  if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                        &rawImage)
          .code != heif_error_Ok)
    return false;
  Image image(rawImage);
  if (heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8)
          .code != heif_error_Ok)
    return false;
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  // Row by row, since both sides may pad their lines differently: at width 5 a QImage line takes
  // 16 bytes, of which 15 are pixels.
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(plane + y * stride, rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 3);
  if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr).code !=
      heif_error_Ok)
    return false;
  const QByteArray file = path.toLocal8Bit();
  return heif_context_write_to_file(context.get(), file.constData()).code == heif_error_Ok;
}

}  // namespace HeifImage
