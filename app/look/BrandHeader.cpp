/*
 * Paints the mascot and the title as one block, without child widgets. In the full layout the
 * block hangs on the right edge: titleRect() ends at the trailing padding and markRect() is
 * measured back from it, so surplus width falls to the left of the mark. In icon mode the mark
 * alone is centred. paintEvent() tints the image from mascot() with the current accent, or draws a
 * symbol when there is none.
 */
#include "app/look/BrandHeader.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/look/AppResources.h"

namespace Look {
namespace {

const QString& title() {
  static const QString text = QStringLiteral("Tamblix!");
  return text;
}

QFont titleFont() { return Font::adhd(13, QFont::Bold); }

// The symbol stands in at 13 points when the image is missing.
qreal markSide() { return BrandHeader::mascot() ? BrandHeader::mascotSide : 13; }

}  // namespace

BrandHeader::BrandHeader(bool iconMode, double trailingPadding, QWidget* parent)
    : QWidget(parent), m_iconMode(iconMode), m_trailingPadding(trailingPadding) {
  setObjectName(QStringLiteral("brandHeader"));
  setAccessibleName(title());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void BrandHeader::setIconMode(bool iconMode) {
  if (iconMode == m_iconMode) return;
  m_iconMode = iconMode;
  // sizeHint() depends on the mode, so the layout has to ask for it again.
  updateGeometry();
  update();
}

const std::optional<QImage>& BrandHeader::mascot() {
  // A function-local static: made once, on first use, safely across threads.
  static const std::optional<QImage> image = []() -> std::optional<QImage> {
    const std::optional<QString> url =
        AppResources::url(QStringLiteral("MenuBarIcon"), QStringLiteral("png"));
    // The empty result is kept like a loaded image, so a missing or unreadable file is not tried
    // again and the symbol stays for the whole run.
    if (!url) return std::nullopt;
    const QImage loaded(*url);
    if (loaded.isNull()) return std::nullopt;
    return loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }();
  return image;
}

QSize BrandHeader::sizeHint() const {
  const QFontMetricsF metrics(titleFont());
  const qreal height = std::max(mascotSide, metrics.height());
  if (m_iconMode) return QSize(qCeil(mascotSide), qCeil(height));
  return QSize(qCeil(mascotSide + spacing + metrics.horizontalAdvance(title()) + m_trailingPadding),
               qCeil(height));
}

QSize BrandHeader::minimumSizeHint() const { return sizeHint(); }

QRectF BrandHeader::titleRect() const {
  if (m_iconMode) return {};
  const QFontMetricsF metrics(titleFont());
  const qreal width = metrics.horizontalAdvance(title());
  const qreal right = this->width() - m_trailingPadding;
  return QRectF(right - width, (height() - metrics.height()) / 2, width, metrics.height());
}

QRectF BrandHeader::markRect() const {
  const qreal side = markSide();
  const qreal top = (height() - side) / 2;
  if (m_iconMode) return QRectF((width() - side) / 2, top, side, side);
  return QRectF(titleRect().left() - spacing - side, top, side, side);
}

void BrandHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF mark = markRect();
  if (const auto& image = mascot()) {
    // A template image: only its shape counts, filled with the accent.
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels, rounded up, to stay sharp on dense screens: a side of 15 at a ratio
    // of 1.5 gives 23 pixels.
    QImage tinted(QSize(qCeil(mark.width() * dpr), qCeil(mark.height() * dpr)),
                  QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
      QPainter t(&tinted);
      t.setRenderHint(QPainter::SmoothPixmapTransform);
      // A 40 × 20 image in a 30 × 30 target becomes 30 × 15 and is centred with 7.5 pixels above
      // and below.
      const QSizeF fit = QSizeF(image->size()).scaled(QSizeF(tinted.size()), Qt::KeepAspectRatio);
      t.drawImage(
          QRectF(QPointF((tinted.width() - fit.width()) / 2, (tinted.height() - fit.height()) / 2),
                 fit),
          *image);
      // SourceIn scales the accent by the alpha already there, so it shows only where the image
      // left pixels. Done straight on the widget, it would also colour the background, hence the
      // separate transparent image.
      t.setCompositionMode(QPainter::CompositionMode_SourceIn);
      t.fillRect(tinted.rect(), Theme::accent());
    }
    // Set only after the tinting, because the inner painter places the image in raw pixels; from
    // here on its size counts in points.
    tinted.setDevicePixelRatio(dpr);
    p.drawImage(mark.topLeft(), tinted);
  } else {
    Icons::paint(p, Icons::glyphRect(mark.center(), 13), QStringLiteral("bird.fill"),
                 Theme::accent());
  }
  if (m_iconMode) return;
  p.setFont(titleFont());
  p.setPen(Theme::inkNS(0.92));
  p.drawText(titleRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title());
}

}  // namespace Look
