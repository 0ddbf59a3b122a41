#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <initializer_list>
#include <memory>

#include "app/graph/GraphEdgeRaster.h"

class QPainter;

// Soft round lights (node glows and halos, star glows, particles) painted once into small
// images and copied unscaled onto the canvas: filling a radial gradient through the path
// rasterizer for every node and star of every frame costs far more than blending pixels.
// Radii are kept in steps of 2.5 % and the centre on whole device pixels, which the soft
// edges hide. Main thread only.
namespace GraphSprites {

// A disc of radius `outer` less a hole of radius `inner`, filled with a radial gradient that
// runs from the inner circle to the outer one through evenly spaced colour stops (at most
// three), drawn at the painter's opacity times `opacity`.
void ring(QPainter& ctx, QPointF centre, double inner, double outer,
          std::initializer_list<QColor> stops, double opacity = 1);

// Lights of one pass over a painter whose state stays as it is while the pass lives: where
// the painter writes a 32-bit premultiplied image at full opacity with a rectangle for its
// clip, each light at full opacity is blended into the pixels directly, exactly as the
// painter blends an image (drawing thousands of small images costs the painter more in
// setting up each one than in the pixels); otherwise, and for lights at other opacities,
// through `ring` above.
class Pass {
 public:
  explicit Pass(QPainter& ctx);
  ~Pass();
  void ring(QPointF centre, double inner, double outer, std::initializer_list<QColor> stops,
            double opacity = 1);
  // A thin line in the ramp's colours from `a` to `b`, written into the pixels as the
  // painter's aliased one-pixel pen would; only where the pass is direct (false otherwise,
  // and the caller strokes it). A gradient pen takes the painter's slow path a pixel at a time.
  bool line(QPointF a, QPointF b, const GraphEdgeRaster::Ramp& ramp);
  // Whether the pixels are written directly; for tests.
  bool direct() const;

 private:
  QPainter& m_ctx;
  struct Target;
  std::unique_ptr<Target> m_target;
  GraphEdgeRaster m_lines;
};

// The same shape painted directly, exactly: the sprites' source, and the way taken where the
// painter turns or shears.
void paintRing(QPainter& ctx, QPointF centre, double inner, double outer,
               std::initializer_list<QColor> stops);

// A small solid disc, antialiased, as `QPainter::drawEllipse` fills it: copied from images of
// the disc at 1/32 device pixel steps of its centre, once the same disc (colour and radius)
// has been asked for often enough to be worth them; else, and where the painter turns or
// shears or the disc is large, filled in place.
void disc(QPainter& ctx, QPointF centre, double radius, const QColor& fill);

// Sprites made since the start (each made once until the cache is emptied); for tests.
qint64 made();

}  // namespace GraphSprites
