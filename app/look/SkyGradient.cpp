/*
 * Paints a card backdrop from a clock time. colors() blends between the two keyframes around the
 * local hour, and paint() layers the picture from back to front: gradient, then sun or stars
 * clipped to the rounded card, then a dark shade from the left, then a thin border. SkyBackground
 * holds one moment and a radius and repaints when either is set to a new value; it has no timer,
 * so the sky stands still until setNow() is called.
 */
#include "app/look/SkyGradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>

namespace SkyGradient {
namespace {

struct Keyframe {
  double hour;
  double top[3];
  double bottom[3];
};

// Hours must rise and span 0 to 24, since colors() looks for the pair of neighbours around the
// hour. The first and last rows are equal, so nothing jumps at midnight. Channels run from 0 to 1.
constexpr std::array<Keyframe, 9> kKeyframes = {{
    {0, {0.05, 0.08, 0.2}, {0.11, 0.15, 0.3}},     // night
    {5, {0.16, 0.17, 0.36}, {0.72, 0.36, 0.28}},   // first light
    {7, {0.85, 0.44, 0.25}, {0.93, 0.63, 0.38}},   // sunrise
    {10, {0.25, 0.56, 0.88}, {0.5, 0.72, 0.94}},   // morning blue
    {13, {0.18, 0.5, 0.85}, {0.44, 0.69, 0.93}},   // midday
    {17, {0.88, 0.56, 0.24}, {0.94, 0.71, 0.42}},  // golden hour
    {19, {0.79, 0.33, 0.23}, {0.36, 0.23, 0.48}},  // sunset
    {21, {0.1, 0.13, 0.26}, {0.22, 0.18, 0.38}},   // dusk
    {24, {0.05, 0.08, 0.2}, {0.11, 0.15, 0.3}},    // night again
}};

struct Star {
  double x, y;
};
constexpr std::array<Star, 9> kStars = {{{0.6, 0.18},
                                         {0.71, 0.32},
                                         {0.8, 0.14},
                                         {0.88, 0.4},
                                         {0.67, 0.58},
                                         {0.94, 0.26},
                                         {0.76, 0.66},
                                         {0.84, 0.78},
                                         {0.57, 0.74}}};

QColor mix(const double a[3], const double b[3], double t) {
  return QColor::fromRgbF(float(a[0] + (b[0] - a[0]) * t), float(a[1] + (b[1] - a[1]) * t),
                          float(a[2] + (b[2] - a[2]) * t));
}

QPainterPath cardShape(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

}  // namespace

double hour(const QDateTime& moment) {
  // An invalid moment has hour and minute -1, about -1.02 in all, which lies in no keyframe span
  // and counts as night.
  const QTime t = moment.toLocalTime().time();
  return t.hour() + t.minute() / 60.0;
}

std::pair<QColor, QColor> colors(const QDateTime& moment) {
  const double h = hour(moment);
  for (size_t k = 0; k + 1 < kKeyframes.size(); ++k) {
    const Keyframe& a = kKeyframes[k];
    const Keyframe& b = kKeyframes[k + 1];
    if (a.hour <= h && h <= b.hour) {
      // At 6:00, between rows 5 and 7, t is 0.5 and the top red is 0.16 + 0.69 × 0.5 = 0.505. The
      // 0.001 keeps two rows with the same hour from dividing by zero.
      const double t = std::clamp((h - a.hour) / std::max(0.001, b.hour - a.hour), 0.0, 1.0);
      return {mix(a.top, b.top, t), mix(a.bottom, b.bottom, t)};
    }
  }
  // Only an invalid moment gets here; show the night sky.
  const Keyframe& night = kKeyframes.front();
  return {mix(night.top, night.top, 0), mix(night.bottom, night.bottom, 0)};
}

bool isDaytime(double h) { return h >= 6 && h <= 19; }

QPointF sunPosition(double h) {
  // The sun crosses in 13 hours on a sine arc: at 6:00 it is at (0.08, 0.95), low on the left, at
  // 12:30 at (0.5, 0.1), its highest, and at 19:00 at (0.92, 0.95).
  const double p = (h - 6) / 13;
  return {0.08 + 0.84 * p, 0.95 - 0.85 * std::sin(M_PI * p)};
}

void paint(QPainter& painter, const QRectF& rect, const QDateTime& moment, qreal radius) {
  if (rect.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = cardShape(rect, radius);
  const auto [top, bottom] = colors(moment);

  QLinearGradient sky(rect.topLeft(), rect.bottomLeft());
  sky.setColorAt(0, top);
  sky.setColorAt(1, bottom);
  painter.fillPath(shape, sky);

  // A second save, so that the clip ends with the sun or stars and the shade and border are drawn
  // without it.
  painter.save();
  painter.setClipPath(shape);
  const double h = hour(moment);
  if (isDaytime(h)) {
    const QPointF f = sunPosition(h);
    const QPointF centre(rect.left() + f.x() * rect.width(), rect.top() + f.y() * rect.height());
    const qreal d = 1.1 * std::max(rect.width(), rect.height());
    QRadialGradient glow(centre, d / 2);
    glow.setColorAt(0, QColor::fromRgbF(1.0f, 0.95f, 0.78f, 0.85f));
    glow.setColorAt(1, QColor::fromRgbF(1.0f, 0.88f, 0.6f, 0.0f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, d / 2, d / 2);
  } else {
    painter.setPen(Qt::NoPen);
    for (size_t i = 0; i < kStars.size(); ++i) {
      const qreal diameter = i % 3 == 0 ? 2.5 : 1.5;
      const float opacity = i % 2 == 0 ? 0.7f : 0.4f;
      painter.setBrush(QColor::fromRgbF(1, 1, 1, opacity));
      const QPointF c(rect.left() + kStars[i].x * rect.width(),
                      rect.top() + kStars[i].y * rect.height());
      painter.drawEllipse(c, diameter / 2, diameter / 2);
    }
  }
  painter.restore();

  // Darkens the leading side so text on it stays readable.
  const qreal midY = rect.center().y();
  QLinearGradient shade(QPointF(rect.left(), midY),
                        QPointF(rect.left() + 0.7 * rect.width(), midY));
  shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.3f));
  shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
  painter.fillPath(shape, shade);

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.18f), 1));
  // A pen of width 1 straddles its path by half on each side; pulled in by 0.5, the border lies
  // wholly inside rect.
  painter.drawPath(
      cardShape(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5)));
  painter.restore();
}

}  // namespace SkyGradient

SkyBackground::SkyBackground(QDateTime now, qreal radius, QWidget* parent)
    : QWidget(parent), m_now(std::move(now)), m_radius(radius) {
  // paint() leaves the corners outside the rounded shape untouched, so what is behind the widget
  // must show through there.
  setAttribute(Qt::WA_TranslucentBackground);
}

void SkyBackground::setNow(const QDateTime& now) {
  if (now == m_now) return;
  m_now = now;
  update();
}

void SkyBackground::setRadius(qreal radius) {
  if (radius == m_radius) return;
  m_radius = radius;
  update();
}

void SkyBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  SkyGradient::paint(painter, QRectF(rect()), m_now, m_radius);
}
