#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <optional>

namespace Look {

// The product's brand row: the mascot (the menu-bar image as a template, tinted with the
// accent; the "bird.fill" symbol without it) and, in full mode, "Tamblix!" against the
// trailing edge, inset by the trailing padding. In icon mode the mark alone, centred.
class BrandHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal mascotSide = 16;
  static constexpr qreal spacing = 6;

  explicit BrandHeader(bool iconMode, double trailingPadding = 0, QWidget* parent = nullptr);

  void setIconMode(bool iconMode);
  bool iconMode() const { return m_iconMode; }
  double trailingPadding() const { return m_trailingPadding; }

  // The mascot image, loaded once per process and shared; none without the resource.
  static const std::optional<QImage>& mascot();
  // Where the mark and the title are drawn (the title's rectangle is empty in icon mode).
  QRectF markRect() const;
  QRectF titleRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_iconMode;
  double m_trailingPadding;
};

}  // namespace Look
