#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include "app/look/Theme.h"
#include "core/graph/StarField.h"

class QPainter;

// The night sky behind the whole-vault graph in the universe look: gradient sky, nebula
// clouds and vignette, three tiled parallax star layers, shooting stars, light particles on
// the edges and the big bang's flash and rings. Stateless but for the fixed star layers;
// every picture is a function of size, pan, zoom, time, motion and the current look.
// Canvas coordinates: points, origin top left, y down.
namespace GraphCosmos {

using Star = StarField::Star;
using Layer = StarField::Layer;
inline const std::array<Layer, 3>& layers() { return StarField::layers(); }

// The look's colours of the sky.
QColor starInk(const LookPalette& look);
QColor skyBase(const LookPalette& look);  // light looks only
QColor vignetteEdge(const LookPalette& look);
// `a` and `b` mixed by `t` in OKLab (alpha mixed linearly).
QColor mixPerceptual(const QColor& a, const QColor& b, double t);

// Where a star of the current frame lands, and how it is drawn.
struct StarSpot {
  QPointF point;
  double diameter;
  double opacity;
  QColor color;
  bool square;  // below 1.3 points: a filled square, else a glow and a round core
};
QList<StarSpot> starSpots(QSizeF size, double t, QSizeF offset, double scale, bool motion);

// A shooting star visible at time t: head, tail end and its strength (sin of progress·π).
struct ShootingStar {
  QPointF head;
  QPointF tail;
  double strength;
};
QList<ShootingStar> shootingStars(QSizeF size, double t);

void drawSpace(QPainter& ctx, QSizeF size, QSizeF offset, double scale);
void drawNebula(QPainter& ctx, QSizeF size, QSizeF offset, double scale);
void drawStars(QPainter& ctx, QSizeF size, double t, QSizeF offset, double scale, bool motion);
void drawShootingStars(QPainter& ctx, QSizeF size, double t);
void drawParticle(QPainter& ctx, QPointF from, QPointF to, double worldLength, qint64 index,
                  int count, double t, bool lit, bool dim, const QColor& color, double scale);
// Drawn only while 0 <= elapsed < 1.6 s.
void drawBigBang(QPainter& ctx, QSizeF size, QPointF at, double elapsed, const QColor& accent);

}  // namespace GraphCosmos
