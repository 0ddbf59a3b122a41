/*
 * Paints an animated sky behind a graph, plus the particles that run along its links and an
 * opening burst. Apart from the star layers and the current palette, everything is computed from
 * the arguments, so a given time, size, offset and scale gives the same picture and nothing is
 * kept between frames. drawSpace fills the whole area and so has to come before the stars, streaks
 * and particles. starSpots and shootingStars only work out positions and strengths, and the
 * matching draw functions put them on the painter. Colours come from the palette through the small
 * helpers at the top.
 */
#include "app/graph/GraphCosmos.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "app/graph/GraphSprites.h"
#include "core/graph/SeededRandom.h"

namespace GraphCosmos {

namespace {

constexpr double pi = std::numbers::pi;

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// The colour with its alpha multiplied by `a`.
QColor at(QColor c, double a) {
  // Alpha is scaled, not replaced: ink at 0.7 passed with 0.9 ends at 0.63.
  c.setAlphaF(float(std::clamp(c.alphaF() * a, 0.0, 1.0)));
  return c;
}

// A circle of radius r around p filled with a radial gradient through the given stops.
void radialCircle(QPainter& ctx, QPointF p, double r, std::initializer_list<QColor> stops) {
  // The negated test also turns away a NaN radius.
  if (!(r > 0)) return;
  QRadialGradient g(p, r);
  const int n = int(stops.size());
  int i = 0;
  // Stops are spread evenly, so three land at 0, 0.5 and 1; a single stop is special-cased to
  // avoid dividing by zero.
  for (const QColor& c : stops) g.setColorAt(n == 1 ? 0 : double(i++) / (n - 1), c);
  // Pen and brush stay changed after the call, so callers that care must save the painter or set
  // them again.
  ctx.setPen(Qt::NoPen);
  ctx.setBrush(g);
  ctx.drawEllipse(p, r, r);
}

double maxSide(QSizeF size) { return std::max(size.width(), size.height()); }

QColor tintColor(int tint, const QColor& ink) {
  // Tints 1 and 2 are fixed opaque colours; any other value takes the ink with its alpha.
  switch (tint) {
    case 1:
      return rgb(0.78, 0.86, 1.0);
    case 2:
      return rgb(1.0, 0.88, 0.74);
    default:
      return ink;
  }
}

// sRGB <-> OKLab.
double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// Negative input stays on the linear branch, which keeps pow away from a negative base and a NaN
// result.
double toGamma(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}
struct Lab {
  double l, a, b;
};
// Alpha is dropped here, so callers carry it separately. Greys come out with a and b practically
// zero.
Lab toOklab(const QColor& c) {
  const double r = toLinear(c.redF()), g = toLinear(c.greenF()), b = toLinear(c.blueF());
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}
QColor fromOklab(Lab lab, double alpha) {
  const double l = std::pow(lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
  const double m = std::pow(lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
  const double s = std::pow(lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
  // A mix can fall outside what sRGB can show, so each channel is clamped before QColor sees it.
  const auto channel = [](double v) { return float(std::clamp(toGamma(v), 0.0, 1.0)); };
  return QColor::fromRgbF(channel(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
                          channel(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
                          channel(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s),
                          float(alpha));
}

}  // namespace

QColor starInk(const LookPalette& look) {
  // Beige is tested first, so a look with both flags set gets brown ink, not black.
  if (look.isBeige) return at(rgb(0.216, 0.169, 0.118), 0.7);
  if (look.isLight) return at(QColor(Qt::black), 0.7);
  return Qt::white;
}

QColor skyBase(const LookPalette& look) {
  // A palette's own surface colour wins; the fallbacks are both pale, which suits the light branch
  // of drawSpace, the caller here.
  if (look.surfaces) return Theme::colorFromHexString(look.surfaces->content);
  return look.isBeige ? rgb(0.941, 0.914, 0.859) : rgb(0.961, 0.961, 0.973);
}

QColor vignetteEdge(const LookPalette& look) {
  if (!look.isLight) return at(QColor(Qt::black), 0.45);
  return at(look.isBeige ? rgb(0.216, 0.169, 0.118) : QColor(Qt::black), 0.05);
}

// Mixes in OKLab so that lightness changes evenly. t is not clamped and should stay within 0 to 1;
// alpha is interpolated linearly beside the colour.
QColor mixPerceptual(const QColor& a, const QColor& b, double t) {
  const Lab x = toOklab(a.toRgb()), y = toOklab(b.toRgb());
  return fromOklab({x.l + (y.l - x.l) * t, x.a + (y.a - x.a) * t, x.b + (y.b - x.b) * t},
                   a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// ---- Sky -------------------------------------------------------------------------------------

void drawSpace(QPainter& ctx, QSizeF size, QSizeF offset, double scale) {
  const LookPalette& look = Theme::palette();
  const double w = size.width(), h = size.height();
  const QRectF rect(0, 0, w, h);
  QLinearGradient sky(QPointF(0, 0), QPointF(0.3 * w, h));
  if (look.isLight) {
    const QColor base = skyBase(look);
    sky.setColorAt(0, base);
    sky.setColorAt(0.5, mixPerceptual(base, look.accentNS, 0.04));
    sky.setColorAt(1, mixPerceptual(base, QColor(Qt::blue), 0.05));
  } else {
    sky.setColorAt(0, rgb(0.027, 0.031, 0.078));
    sky.setColorAt(0.5, rgb(0.051, 0.059, 0.157));
    sky.setColorAt(1, rgb(0.035, 0.031, 0.098));
  }
  ctx.fillRect(rect, sky);

  drawNebula(ctx, size, offset, scale);

  const double m = maxSide(size);
  // The middle stays clear out to 0.35 of the longer side. At 1600x900 that is 560 px of a 1280 px
  // radius, and a corner 918 px out gets about half the edge colour.
  QRadialGradient vignette(QPointF(w / 2, h / 2), 0.8 * m);
  vignette.setColorAt(0, Qt::transparent);
  vignette.setColorAt(0.35 / 0.8, Qt::transparent);
  vignette.setColorAt(1, vignetteEdge(look));
  ctx.fillRect(rect, vignette);
}

void drawNebula(QPainter& ctx, QSizeF size, QSizeF offset, double scale) {
  struct Cloud {
    double fx, fy, fr, r, g, b, a;
  };
  // Each row holds the centre as fractions of the area, the radius as a fraction of the longer
  // side, the colour and the peak alpha.
  constexpr Cloud clouds[] = {{0.22, 0.30, 0.55, 0.45, 0.22, 0.80, 0.26},
                              {0.78, 0.65, 0.60, 0.10, 0.45, 0.75, 0.22},
                              {0.60, 0.18, 0.40, 0.85, 0.20, 0.40, 0.14},
                              {0.30, 0.85, 0.45, 0.15, 0.60, 0.55, 0.12}};
  const bool light = Theme::palette().isLight;
  const double m = maxSide(size);
  for (const Cloud& c : clouds) {
    // Clouds follow only 3% of the pan, and zoom barely touches them (scale 2 enlarges them by
    // about 6%), so they seem far away.
    const QPointF centre(c.fx * size.width() + 0.03 * offset.width(),
                         c.fy * size.height() + 0.03 * offset.height());
    const double radius = c.fr * m * std::pow(scale, 0.08);
    const QColor colour = rgb(c.r, c.g, c.b);
    radialCircle(ctx, centre, radius,
                 {at(colour, c.a * (light ? 0.35 : 1)), at(colour, c.a * (light ? 0.12 : 0.35)),
                  at(colour, 0)});
  }
}

// ---- Stars -----------------------------------------------------------------------------------

QList<StarSpot> starSpots(QSizeF size, double t, QSizeF offset, double scale, bool motion) {
  const QColor ink = starInk(Theme::palette());
  const double w = size.width(), h = size.height();
  QList<StarSpot> spots;
  for (const Layer& layer : layers()) {
    // Depth sets how strongly a layer reacts to zoom and pan; at depth 0 it would not move. Scale
    // must be positive, since the tile side is a divisor below.
    const double z = std::pow(scale, 0.7 * layer.depth);
    const double s = 720 * z;
    const QPointF o(w / 2 + layer.depth * offset.width(), h / 2 + layer.depth * offset.height());
    // Finds the tiles that touch the view. With w 1000, no offset and scale 1, the origin is 500
    // and the side 720, giving tiles -1 to 1. Zooming out shrinks the tiles and raises their
    // number.
    const int i0 = int(std::floor(-o.x() / s)), i1 = int(std::ceil((w - o.x()) / s));
    const int j0 = int(std::floor(-o.y() / s)), j1 = int(std::ceil((h - o.y()) / s));
    // Dots grow less than the gaps between them, so deep zoom does not turn stars into discs.
    const double d0 = std::clamp(z, 0.7, 1.6);
    for (int i = i0; i <= i1; ++i) {
      for (int j = j0; j <= j1; ++j) {
        for (const Star& star : layer.stars) {
          const QPointF p = o + QPointF((i + star.x) * s, (j + star.y) * s);
          // The 4 px margin keeps stars whose dot straddles the border.
          if (!(p.x() > -4 && p.x() < w + 4 && p.y() > -4 && p.y() < h + 4)) continue;
          // The angle modulo a turn first: the sine of seconds since 2001 takes its slow path.
          const double a =
              motion ? layer.brightness *
                           (0.55 + 0.45 * std::sin(std::fmod(star.speed * t, 2 * pi) + star.phase))
                     : 0.8 * layer.brightness;
          const double d = star.size * d0;
          // With motion the opacity swings between 0.1 and 1.0 of the layer's brightness; without
          // it, it rests at 0.8 and t has no effect.
          spots.append({p, d, a, tintColor(star.tint, ink), d < 1.3});
        }
      }
    }
  }
  return spots;
}

void drawStars(QPainter& ctx, QSizeF size, double t, QSizeF offset, double scale, bool motion) {
  ctx.save();
  ctx.setPen(Qt::NoPen);
  for (const StarSpot& spot : starSpots(size, t, offset, scale, motion)) {
    const double d = spot.diameter;
    // Tiny stars are plain filled squares without a halo.
    if (spot.square) {
      ctx.fillRect(QRectF(spot.point - QPointF(d / 2, d / 2), QSizeF(d, d)),
                   at(spot.color, spot.opacity));
      continue;
    }
    // The twinkle is the opacity, so one image serves a star at every brightness.
    GraphSprites::ring(ctx, spot.point, 0, 3 * d, {at(spot.color, 0.35), at(spot.color, 0)},
                       spot.opacity);
    GraphSprites::ring(ctx, spot.point, 0, d / 2, {spot.color}, spot.opacity);
  }
  ctx.restore();
}

// Time is cut into slots of 5.5 s, and each slot's number seeds its own streak, so no list of live
// streaks is needed.
QList<ShootingStar> shootingStars(QSizeF size, double t) {
  QList<ShootingStar> out;
  const double w = size.width(), h = size.height(), m = maxSide(size);
  const qint64 e = qint64(std::floor(t / 5.5));
  for (qint64 k = e - 1; k <= e; ++k) {
    // Unsigned arithmetic wraps by definition, so negative slot numbers also give a valid seed.
    SeededRandom random(std::uint64_t(k) * 0x9E3779B97F4A7C15ull + 17);
    double u[7];
    // All draws are taken up front in a fixed order; changing it would change every streak.
    for (double& v : u) v = random.unit();
    if (!(u[0] < 0.65)) continue;
    // For draws from 0 to 1 a streak starts at most 3.3 s into its slot and lasts 0.7 to 1.3 s, so
    // it is over by 4.6 s.
    const double start = 5.5 * double(k) + 3.3 * u[1];
    const double duration = 0.7 + 0.6 * u[2];
    const double q = (t - start) / duration;
    if (!(q >= 0 && q <= 1)) continue;
    const double dir = u[3] < 0.5 ? 1 : -1;
    // Streaks going right start at 5% to 55% of the width, those going left at 45% to 95%, which
    // leaves them room to travel.
    const double b = u[3] < 0.5 ? 0.05 : 0.45;
    const double angle = 0.25 + 0.35 * u[4];
    const QPointF origin(w * (b + 0.5 * u[5]), 0.45 * h * u[6]);
    const double travel = 0.4 * m;
    // Fast at first, then slowing: halfway through its life the head has covered 75% of the path.
    const double ease = 1 - (1 - q) * (1 - q);
    const QPointF head =
        origin + QPointF(dir * std::cos(angle) * travel * ease, std::sin(angle) * travel * ease);
    // The tail grows from 10 to 150 px and shrinks again, in step with the strength.
    const double len = 10 + 140 * std::sin(pi * q);
    const QPointF tail = head - QPointF(dir * std::cos(angle) * len, std::sin(angle) * len);
    out.append({head, tail, std::sin(pi * q)});
  }
  return out;
}

void drawShootingStars(QPainter& ctx, QSizeF size, double t) {
  const QColor ink = starInk(Theme::palette());
  ctx.save();
  for (const ShootingStar& star : shootingStars(size, t)) {
    QLinearGradient trail(star.tail, star.head);
    trail.setColorAt(0, at(ink, 0));
    trail.setColorAt(1, at(ink, 0.9 * star.strength));
    QPen pen(QBrush(trail), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    ctx.setPen(pen);
    ctx.drawLine(star.tail, star.head);
    radialCircle(ctx, star.head, 6, {at(ink, 0.8 * star.strength), at(ink, 0)});
  }
  ctx.restore();
}

// ---- Particles and the big bang ----------------------------------------------------------

void drawParticle(QPainter& ctx, QPointF from, QPointF to, double worldLength, qint64 index,
                  int count, double t, bool lit, bool dim, const QColor& color, double scale) {
  // Also guards the division by count below.
  if (count <= 0) return;
  const QColor ink = starInk(Theme::palette());
  // Travel time follows the world length, so zoom does not alter it. A lit link 260 long takes 2
  // s; short ones are held at 1.2 s.
  const double travel = std::max(1.2, worldLength / (lit ? 130.0 : 70.0));
  // A fixed offset per index keeps links from pulsing together: index 1 gives 0.761.
  const double phase = double((std::uint64_t(index) * 2654435761ull) % 1000) / 1000;
  const double s = std::clamp(scale, 0.6, 1.6) * (lit ? 2.0 : 1.4);
  ctx.save();
  for (int m = 0; m < count; ++m) {
    // Particles are spaced evenly, half a link apart for a count of 2. fmod keeps the sign, so t
    // must not be negative.
    const double f = std::fmod(double(m) / count + t / travel + phase, 1.0);
    // Brightness is zero at both ends, which hides the jump when a particle wraps back to the
    // start.
    double b = (lit ? 1.0 : 0.6) * std::sin(pi * f);
    if (dim) b *= 0.15;
    const QPointF p = from + (to - from) * f;
    GraphSprites::ring(ctx, p, 0, 3 * s, {at(color, 0.6), at(color, 0)}, b);
    ctx.setPen(Qt::NoPen);
    ctx.setBrush(at(ink, 0.95 * b));
    ctx.drawEllipse(p, s / 2, s / 2);
  }
  ctx.restore();
}

void drawBigBang(QPainter& ctx, QSizeF size, QPointF centre, double elapsed, const QColor& accent) {
  // Outside its 1.6 s nothing is drawn, and the pow below never gets a negative base.
  if (!(elapsed >= 0 && elapsed < 1.6)) return;
  const QColor ink = starInk(Theme::palette());
  const double m = maxSide(size);
  const double q = elapsed / 1.6;
  const double fade = std::pow(1 - q, 2.2);
  ctx.save();
  radialCircle(ctx, centre, 30 + 0.35 * m * q,
               {at(ink, 0.95 * fade), at(accent, 0.45 * fade), at(accent, 0)});
  struct Ring {
    double start, width;
  };
  // The second ring starts 0.12 s later, yet both end at 1.6 s.
  for (const Ring ring : {Ring{0, 2.5}, Ring{0.12, 1.2}}) {
    const double u = (elapsed - ring.start) / (1.6 - ring.start);
    if (!(u > 0 && u < 1)) continue;
    // Growth slows towards the end: at u 0.5 the radius is already 87.5% of its final size.
    const double r = 0.75 * m * (1 - std::pow(1 - u, 3));
    // radialCircle left its gradient brush set, which would otherwise fill the ring.
    ctx.setBrush(Qt::NoBrush);
    // The added 0.3 keeps the width above zero, which Qt would draw as a one-pixel cosmetic line.
    ctx.setPen(QPen(at(ink, 0.55 * (1 - u)), 0.3 + ring.width * (1 - u)));
    ctx.drawEllipse(centre, r, r);
  }
  ctx.restore();
}

}  // namespace GraphCosmos
