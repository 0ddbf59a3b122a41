#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The soft shadow under the graph views' floating card and panel, painted by their parent
// (an effect on the child would re-render the animated canvas beneath it every frame).
namespace GraphShadow {

// A shadow of the rounded rectangle: black at `opacity`, spread over `blur` points and moved
// `dy` points down.
void paint(QPainter& painter, const QRectF& rect, double radius, double blur, double dy,
           double opacity);

}  // namespace GraphShadow

#include <QMargins>
#include <QPointer>
#include <QWidget>

// A transparent frame around one floating child that paints the child's shadow in its
// margins and follows the child's size. `opacity` (0…1) fades child and shadow together.
class GraphShadowHost : public QWidget {
 public:
  GraphShadowHost(double radius, double blur, double dy, double opacity, QWidget* parent);

  void setChild(QWidget* child);
  QWidget* child() const { return m_child; }
  QMargins margins() const;
  // The host's size for the child's current size.
  QSize hostSize() const;
  void setFade(double fade);
  double fade() const { return m_fade; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> m_child;
  double m_radius, m_blur, m_dy, m_opacity;
  double m_fade = 1;
};
